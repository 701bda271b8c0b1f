/*
 * Checks how references, names between a pair of marks, are found in scene text, stored and looked
 * up. Table rows run the quick scan and then the collecting scan over the same data with one
 * output stream, so the expected text shows both messages in order and where a run stopped. The
 * lookup and the walk over references are tested directly, on a small table and by byte offsets.
 */
#include "variables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

// Both settings go together: a default RunContext reads comment text like any other, so marks in
// it count.
RunContext with_marks(const char* start, const char* end) {
  RunContext ctx;
  ctx.skip_comments = true;
  ctx.marks = {start, end};
  return ctx;
}

// The first count in the output is half the marks met, the second the distinct names stored. In
// the worked example 8 marks make 4 references, and #X# repeats #x#, which leaves 3.
struct ScanCase {
  const char* what;
  RunContext ctx;
  std::string data;
  std::vector<std::string> names;  // stored, in order
  const char* output;              // both scans' messages
};

// The two scans can disagree. For "#a{# #b# } #c#" the quick scan takes the brace as a comment
// start and meets 3 marks, giving 1, while the collecting scan reads a{ as a name and goes on to
// store b and c. The row with a NUL byte gives its length, 9, because a string built from the
// literal alone would end at that byte.
const ScanCase kScans[] = {
    {"the worked example", RunContext(),
     "translate <#x#, #Y#, 0> rotate <0, #angle#, 0> scale #X#",
     {"x", "Y", "angle"},
     "4 Variables found from data-file after quick scan...\n"
     "3 real variables found from data-file (duplicates not included)\n"},
    {"one reference", RunContext(), "#x#", {"x"},
     "1 Variables found from data-file after quick scan...\n"
     "1 real variables found from data-file (duplicates not included)\n"},
    {"prefix names differ", RunContext(), "#abc# and #ab#", {"abc", "ab"},
     "2 Variables found from data-file after quick scan...\n"
     "2 real variables found from data-file (duplicates not included)\n"},
    {"case folds, first spelling kept", RunContext(), "#Radius# #RADIUS#",
     {"Radius"},
     "2 Variables found from data-file after quick scan...\n"
     "1 real variables found from data-file (duplicates not included)\n"},
    {"names cut to 19 bytes", RunContext(),
     "#abcdefghijklmnopqrstuvwxy# #abcdefghijklmnopqrsXYZ# #z#",
     {"abcdefghijklmnopqrs", "z"},
     "3 Variables found from data-file after quick scan...\n"
     "2 real variables found from data-file (duplicates not included)\n"},
    {"blanks and line ends in names", RunContext(), "#my var# #a\nb#",
     {"my var", "a\nb"},
     "2 Variables found from data-file after quick scan...\n"
     "2 real variables found from data-file (duplicates not included)\n"},
    {"marks right after each other", RunContext(), "#a##b#", {"a", "b"},
     "2 Variables found from data-file after quick scan...\n"
     "2 real variables found from data-file (duplicates not included)\n"},
    {"comments hide marks", with_marks("{", "}"), "{ #old# } #new#", {"new"},
     "1 Variables found from data-file after quick scan...\n"
     "1 real variables found from data-file (duplicates not included)\n"},
    {"marks count without the I option", RunContext(), "{ #old# } #new#",
     {"old", "new"},
     "2 Variables found from data-file after quick scan...\n"
     "2 real variables found from data-file (duplicates not included)\n"},
    {"mark right after a comment", with_marks("{", "}"), "{c}#v#", {"v"},
     "1 Variables found from data-file after quick scan...\n"
     "1 real variables found from data-file (duplicates not included)\n"},
    {"slash alone is text", with_marks("/*", "*/"), "a /#x# b", {"x"},
     "1 Variables found from data-file after quick scan...\n"
     "1 real variables found from data-file (duplicates not included)\n"},
    {"comment start inside a name belongs to it", with_marks("{", "}"),
     "#a{# #b# } #c#", {"a{", "b", "c"},
     "1 Variables found from data-file after quick scan...\n"
     "3 real variables found from data-file (duplicates not included)\n"},
    {"NUL and 0xFF in names", RunContext(), std::string("#a\0b# #\xff#", 9),
     {std::string("a\0b", 3), "\xff"},
     "2 Variables found from data-file after quick scan...\n"
     "2 real variables found from data-file (duplicates not included)\n"},
};

TEST(VariablesTest, ScansStoreEachDistinctNameOnce) {
  for (const ScanCase& c : kScans) {
    SCOPED_TRACE(c.what);
    VariableTable variables;
    Outcome got = capture([&](std::ostream& out) {
      quick_scan(c.ctx, c.data, out);
      collect_variables(c.ctx, c.data, variables, out);
    });
    EXPECT_EQ(-1, got.status);
    EXPECT_EQ(c.output, got.output);
    EXPECT_EQ(c.names, variables.names);
  }
}

// The output tells which scan ended the run: a row without the line on variables found stopped in
// the quick scan, before collecting began.
struct StopCase {
  const char* what;
  RunContext ctx;
  std::string data;
  int status;
  const char* output;
};

// Half the marks, rounded down, is the count: one mark gives 0 and ends the run with status 0,
// while the five of "#a# #b# #c" give 2 and pass the quick scan, leaving the odd mark for the
// collecting scan to report.
const StopCase kStops[] = {
    {"no data", RunContext(), "", 0,
     "No variables or one REPLACE MARK found from data-file...Terminating...\n"},
    {"one mark", RunContext(), "size #", 0,
     "No variables or one REPLACE MARK found from data-file...Terminating...\n"},
    {"marks only inside comments", with_marks("{", "}"), "{#a#} #", 0,
     "No variables or one REPLACE MARK found from data-file...Terminating...\n"},
    {"reference without a name", RunContext(), "size = ##;", 8,
     "1 Variables found from data-file after quick scan...\n"
     "Variables must have name! Terminating...\n"},
    {"last mark without a partner", RunContext(), "#a# #b# #c", 8,
     "2 Variables found from data-file after quick scan...\n"
     "REPLACE MARK without a partner! Terminating...\n"},
    {"mark without a partner at the very end", RunContext(), "#a# #b# #", 8,
     "2 Variables found from data-file after quick scan...\n"
     "REPLACE MARK without a partner! Terminating...\n"},
    {"unclosed comment", with_marks("{", "}"), "#a# { #b#", 5,
     "Unexpected end of file! Cannot found comment_end mark. "
     "Terminating...\n"},
    {"0xFF does not close a comment", with_marks("{", "}"), "#a# {\xff #b#", 5,
     "Unexpected end of file! Cannot found comment_end mark. "
     "Terminating...\n"},
};

TEST(VariablesTest, ScansStopTheRun) {
  for (const StopCase& c : kStops) {
    SCOPED_TRACE(c.what);
    VariableTable variables;
    Outcome got = capture([&](std::ostream& out) {
      quick_scan(c.ctx, c.data, out);
      // Not reached when the quick scan ends the run, as the RunEnd leaves the whole lambda.
      collect_variables(c.ctx, c.data, variables, out);
    });
    EXPECT_EQ(c.status, got.status);
    EXPECT_EQ(c.output, got.output);
  }
}

// The bytes 0xC4 and 0xE4, like '[' and '{', differ by 0x20, just as 'A' and 'a' do, so folding
// that bit in every byte would match names that must stay apart. Results are positions in the
// table, from 0.
TEST(FindVariableTest, WholeNamesWithOnlyAToZFolded) {
  VariableTable variables =
      variable_table({"x", "Y", "angle", "\xc4r", "a["});
  EXPECT_EQ(0u, find_variable(variables, "X"));
  EXPECT_EQ(1u, find_variable(variables, "y"));
  EXPECT_EQ(2u, find_variable(variables, "ANGLE"));
  EXPECT_EQ(3u, find_variable(variables, "\xc4R"));
  EXPECT_FALSE(find_variable(variables, "\xe4r"));  // only A-Z fold
  EXPECT_FALSE(find_variable(variables, "angle "));
  EXPECT_FALSE(find_variable(variables, "ang"));
  EXPECT_FALSE(find_variable(variables, ""));
  EXPECT_FALSE(find_variable(variables, "a{"));  // '[' and '{' differ
}

TEST(ForEachReferenceTest, GivesBothMarksOfEachReference) {
  RunContext ctx = with_marks("/*", "*/");
  const std::string data = "/* #no# */#a#/**/#bb#";
  std::vector<std::pair<std::size_t, std::size_t>> got;
  for_each_reference(ctx, data, [&](std::size_t open, std::size_t close) {
    got.emplace_back(open, close);
  });
  // The leading comment fills bytes 0 to 9, so #a# has its marks at 10 and 12; the empty comment
  // takes 13 to 16, which puts those of #bb# at 17 and 20.
  std::vector<std::pair<std::size_t, std::size_t>> want = {{10, 12},
                                                           {17, 20}};
  EXPECT_EQ(want, got);
  EXPECT_EQ("bb", reference_name(data, 17, 20));
}

}  // namespace
