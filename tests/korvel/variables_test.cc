// variables: the scans of the data's references, and finding a variable.
#include "korvel/variables.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "test_util.h"

namespace korvel {

namespace {

// Checks the scans of scene data on strings in memory: quick_scan counts the marks, then
// collect_variables stores the names and the places of the references. Both write to one captured
// stream, so they must run in that order for the expected messages to match. One table holds data
// that both scans accept, the other data that ends the run. The later tests query a VariableTable
// directly for its case folding, its refusal of duplicates and the numbering of its names.
struct ScanCase {
  const char* what;
  SceneSyntax syntax;
  // A std::string because one case holds a NUL byte: its literal is passed with the length 9,
  // without which the data would end after "#a".
  std::string data;
  // Compared byte for byte, so the list also fixes which spelling is kept: "#Radius# #RADIUS#"
  // must leave "Radius".
  std::vector<std::string> names;  // stored, in order
  std::string output;              // both scans' messages
};

// The first number given to scans() is half the marks that the quick scan sees, rounded down, the
// second the count of distinct names. They can part: in "#a{# #b# } #c#" the quick scan takes "{#
// #b# }" for a comment and is left with three marks, so 1, while the collection reads a{, b and c,
// so 3.
const ScanCase kScans[] = {
    {"the worked example",
     SceneSyntax(),
     "translate <#x#, #Y#, 0> rotate <0, #angle#, 0> scale #X#",
     {"x", "Y", "angle"},
     scans(4, 3)},
    {"one reference", SceneSyntax(), "#x#", {"x"}, scans(1, 1)},
    {"prefix names differ",
     SceneSyntax(),
     "#abc# and #ab#",
     {"abc", "ab"},
     scans(2, 2)},
    {"case folds, first spelling kept",
     SceneSyntax(),
     "#Radius# #RADIUS#",
     {"Radius"},
     scans(2, 1)},
    {"names cut to 19 bytes",
     SceneSyntax(),
     "#abcdefghijklmnopqrstuvwxy# #abcdefghijklmnopqrsXYZ# #z#",
     {"abcdefghijklmnopqrs", "z"},
     scans(3, 2)},
    {"blanks and line ends in names",
     SceneSyntax(),
     "#my var# #a\nb#",
     {"my var", "a\nb"},
     scans(2, 2)},
    {"marks right after each other",
     SceneSyntax(),
     "#a##b#",
     {"a", "b"},
     scans(2, 2)},
    {"comments hide marks",
     with_marks("{", "}"),
     "{ #old# } #new#",
     {"new"},
     scans(1, 1)},
    {"marks count without the I option",
     SceneSyntax(),
     "{ #old# } #new#",
     {"old", "new"},
     scans(2, 2)},
    {"mark right after a comment",
     with_marks("{", "}"),
     "{c}#v#",
     {"v"},
     scans(1, 1)},
    {"slash alone is text",
     with_marks("/*", "*/"),
     "a /#x# b",
     {"x"},
     scans(1, 1)},
    {"comment start inside a name belongs to it",
     with_marks("{", "}"),
     "#a{# #b# } #c#",
     {"a{", "b", "c"},
     scans(1, 3)},
    {"NUL and 0xFF in names",
     SceneSyntax(),
     std::string("#a\0b# #\xff#", 9),
     {std::string("a\0b", 3), "\xff"},
     scans(2, 2)},
    {"another mark: names cut to 19 bytes, case folded, '#' in names",
     plain_syntax('@'),
     "#version @abcdefghijklmnopqrsXYZ@ @ABCDEFGHIJKLMNOPQRS@ @#z#@",
     {"abcdefghijklmnopqrs", "#z#"},
     scans(3, 2)},
    {"POV-Ray rules: a directive, comments and a string",
     povray_syntax('@'),
     "#declare R = @r@; // @old@\n/* /* @x@ */ @y@ */ #debug \"@r@ //\"",
     {"r"},
     scans(2, 1)},
    // With P the quick scan reads each name as the collection does.
    {"P: a '/' mark, and '/*' right after a name",
     povray_syntax('/'),
     "y = /a/*2;",
     {"a"},
     scans(1, 1)},
    {"P: a name that holds a quote, in a string",
     povray_syntax('#'),
     "\"#a\"b# /* in a string\"",
     {"a\"b"},
     scans(1, 1)},
    {"P: a name that holds a quote, then a line comment",
     povray_syntax('#'),
     "#a\"b# x // #c#",
     {"a\"b"},
     scans(1, 1)},
};

TEST(VariablesTest, ScansStoreEachDistinctNameOnce) {
  for (const ScanCase& c : kScans) {
    SCOPED_TRACE(c.what);
    // Declared outside the lambda so that the names can be read after the capture; it stays empty
    // when a scan ends the run.
    VariableTable variables;
    Outcome got = capture([&](std::ostream& out) {
      quick_scan(c.syntax, c.data, out);
      variables = collect_variables(c.syntax, c.data, out);
    });
    // Here -1 means that both scans returned. 0 could not mean that, since kStops has runs that
    // end with status 0.
    EXPECT_EQ(-1, got.status);
    EXPECT_EQ(c.output, got.output);
    std::vector<std::string> names;
    for (std::size_t v = 0; v < variables.var_count(); ++v) {
      names.push_back(variables.name(v));
    }
    EXPECT_EQ(c.names, names);
  }
}

// The letter's case is the caller's choice: numbered('v', 12) and numbered('V', 12) are one name
// to the table but two spellings.
std::string numbered(char letter, int k) {
  std::string name(1, letter);
  name += std::to_string(k);
  return name;
}

TEST(VariablesTest, EveryReferenceIsRecordedWithItsVariable) {
  // 200 references to 37 names, some in capitals, so that first and later
  // references to a name fall in one batch of look-ups and across them.
  std::string data;
  std::vector<Reference> want;
  std::map<std::string, std::size_t> first_seen;
  std::vector<std::string> want_names;
  for (int k = 0; k < 200; ++k) {
    // 13 and 37 share no factor, so any 37 steps in a row give each number once, out of order: 0,
    // 13, 26, 2 and so on. In 200 steps each name comes five or six times.
    const int n = k * 13 % 37;
    const std::string name = numbered(k % 3 == 0 ? 'N' : 'n', n);
    // The key is the small-letter form, so "N0" and "n0" meet in one entry. The 0 is a
    // placeholder, replaced below when the name is new; otherwise emplace returns the entry
    // already there with its index.
    auto [at, added] = first_seen.emplace(numbered('n', n), 0);
    if (added) {
      at->second = want_names.size();
      // Keeps the spelling of the first reference: number 0 comes first at k = 0 as "N0", and the
      // "n0" of k = 37 must not replace it.
      want_names.push_back(name);
    }
    data += "x ";
    // Must come before the reference is appended, while data.size() is still the offset of its
    // opening mark. For k = 0 the data is "x " and the name "N0", so open is 2 and close is 2 + 2
    // + 1 = 5.
    want.push_back({data.size(), data.size() + name.size() + 1, at->second});
    data += "#" + name + "#";
  }
  std::ostringstream out;
  const VariableTable variables = collect_variables(SceneSyntax(), data, out);
  std::vector<std::string> names;
  for (std::size_t v = 0; v < variables.var_count(); ++v) {
    names.push_back(variables.name(v));
  }
  EXPECT_EQ(want_names, names);
  // An ASSERT, because the loop below indexes both lists by the same r.
  ASSERT_EQ(want.size(), variables.references().size());
  for (std::size_t r = 0; r < want.size(); ++r) {
    const Reference& got = variables.references()[r];
    EXPECT_EQ(want[r].open, got.open) << r;
    EXPECT_EQ(want[r].close, got.close) << r;
    EXPECT_EQ(want[r].variable, got.variable) << r;
  }
}

struct StopCase {
  const char* what;
  SceneSyntax syntax;
  std::string data;
  int status;
  const char* output;
};

// The output shows which scan stopped. A count line before the error means that the quick scan
// passed and the collection found the fault, as with "#a# #b# #c": five marks, 2 references, then
// the mark without a partner. An unclosed comment gives status 5 with no count line, so the quick
// scan stops there.
const StopCase kStops[] = {
    {"no data", SceneSyntax(), "", 0,
     "No variables or one REPLACE MARK found from "
     "data-file...Terminating...\n"},
    {"one mark", SceneSyntax(), "size #", 0,
     "No variables or one REPLACE MARK found from "
     "data-file...Terminating...\n"},
    {"marks only inside comments", with_marks("{", "}"), "{#a#} #", 0,
     "No variables or one REPLACE MARK found from "
     "data-file...Terminating...\n"},
    {"reference without a name", SceneSyntax(), "size = ##;", 8,
     "1 Variables found from data-file after quick scan...\n"
     "Variables must have name! Terminating...\n"},
    {"last mark without a partner", SceneSyntax(), "#a# #b# #c", 8,
     "2 Variables found from data-file after quick scan...\n"
     "REPLACE MARK without a partner! Terminating...\n"},
    {"mark without a partner at the very end", SceneSyntax(), "#a# #b# #", 8,
     "2 Variables found from data-file after quick scan...\n"
     "REPLACE MARK without a partner! Terminating...\n"},
    {"unclosed comment", with_marks("{", "}"), "#a# { #b#", 5,
     "Unexpected end of file! Cannot found comment_end mark. "
     "Terminating...\n"},
    {"0xFF does not close a comment", with_marks("{", "}"), "#a# {\xff #b#", 5,
     "Unexpected end of file! Cannot found comment_end mark. "
     "Terminating...\n"},
    {"another mark: one mark, '#' is text", plain_syntax('@'), "#a# @", 0,
     "No variables or one REPLACE MARK found from "
     "data-file...Terminating...\n"},
    {"another mark: no name", plain_syntax('@'), "@a@ @@ #", 8,
     "2 Variables found from data-file after quick scan...\n"
     "Variables must have name! Terminating...\n"},
    {"POV-Ray rules: marks only in comments", povray_syntax('@'),
     "// @a@\n/* @b@ */", 0,
     "No variables or one REPLACE MARK found from "
     "data-file...Terminating...\n"},
    {"POV-Ray rules: an unclosed comment", povray_syntax('@'),
     "@a@ /* /* */ @b@", 5,
     "Unexpected end of file! Cannot found comment_end mark. "
     "Terminating...\n"},
};

TEST(VariablesTest, ScansStopTheRun) {
  for (const StopCase& c : kStops) {
    SCOPED_TRACE(c.what);
    Outcome got = capture([&](std::ostream& out) {
      // When this call ends the run, the next one must not add to the output, so the expected text
      // holds one stop message.
      quick_scan(c.syntax, c.data, out);
      collect_variables(c.syntax, c.data, out);
    });
    EXPECT_EQ(c.status, got.status);
    EXPECT_EQ(c.output, got.output);
  }
}

// The expected indexes are the positions in the list given here. '[' and '{' differ by the same
// 0x20 as 'A' and 'a', so folding by that bit alone would wrongly make "a[" and "a{" equal.
TEST(FindVariableTest, WholeNamesWithOnlyAToZFolded) {
  VariableTable variables = variable_table({"x", "Y", "angle", "\xc4r", "a["});
  EXPECT_EQ(0u, variables.find_variable("X"));
  EXPECT_EQ(1u, variables.find_variable("y"));
  EXPECT_EQ(2u, variables.find_variable("ANGLE"));
  EXPECT_EQ(3u, variables.find_variable("\xc4R"));
  EXPECT_FALSE(variables.find_variable("\xe4r"));  // only A-Z fold
  EXPECT_FALSE(variables.find_variable("angle "));
  EXPECT_FALSE(variables.find_variable("ang"));
  EXPECT_FALSE(variables.find_variable(""));
  EXPECT_FALSE(variables.find_variable("a{"));  // '[' and '{' differ
}

TEST(FindVariableTest, FoldsOnlyAToZInEveryByte) {
  VariableTable variables =
      variable_table({"radius", "a_long_name_19bytes", "a_long_name_19bytEs",
                      "\xC4ngle", "x@[`{"});
  struct Lookup {
    const char* name;
    int found;  // the index, or -1
  };
  // '@' and '[' stand just before 'A' and just after 'Z', and '`' and '{' lie 0x20 above them.
  // "x`{@[" swaps each with its partner, so a fold range one byte too wide would find it.
  const Lookup lookups[] = {
      {"RADIUS", 0},
      {"radiu", -1},
      {"radiuss", -1},
      {"A_LONG_NAME_19BYTES", 1},  // the first stored of two equal names
      {"a_long_name_19bytex", -1},
      {"\xC4NGLE", 2},
      {"\xE4ngle", -1},  // no folding beyond A-Z
      {"X@[`{", 3},
      {"x`{@[", -1},  // the neighbours of A-Z stay as they are
      {"", -1},
  };
  // Five names went in, but "a_long_name_19bytEs" folds to the one before it and takes no index,
  // which is why "\xC4ngle" is 2 and not 3.
  EXPECT_EQ(4u, variables.var_count());  // the two long names are equal
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(l.name);
    std::optional<std::size_t> hit = variables.find_variable(l.name);
    if (l.found < 0) {
      EXPECT_FALSE(hit);
    } else {
      // Stops the test before an empty optional is dereferenced below.
      ASSERT_TRUE(hit);
      EXPECT_EQ(static_cast<std::size_t>(l.found), *hit);
    }
  }
}

TEST(FindVariableTest, ManyNamesAllFound) {
  VariableTable variables;
  for (int k = 0; k < 5000; ++k) {
    ASSERT_TRUE(variables.add_variable(numbered('v', k)));
  }
  for (int k = 0; k < 5000; ++k) {
    // The capital spelling is a duplicate and must be refused without disturbing the indexes,
    // which the look-up after it confirms.
    EXPECT_FALSE(variables.add_variable(numbered('V', k)));
    std::optional<std::size_t> hit = variables.find_variable(numbered('V', k));
    ASSERT_TRUE(hit);
    EXPECT_EQ(static_cast<std::size_t>(k), *hit);
  }
  // One past the last name added, "v4999".
  EXPECT_FALSE(variables.find_variable("v5000"));
}

}  // namespace

}  // namespace korvel
