// scene_syntax: comment rules and marks, and how the passes read the data.
#include "korvel/scene_syntax.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "korvel/variables.h"
#include "plain_scene_reader.h"
#include "test_util.h"

namespace korvel {

namespace {

struct MarksCase {
  const char* value;
  const char* comment_start;
  const char* comment_end;
  const char* message;
};

// Preset words are matched without regard to case and by their beginning, so DKB5 and Vortex still
// pick one. The other values that are not empty are cut in half, the first half for the start mark
// and the second for the end mark, and an odd last character is dropped: abcde gives ab and cd. DK
// is too short for a preset and becomes D and K. Half of x is 0 characters, so no mark is set and
// nothing is printed.
const MarksCase kMarks[] = {
    {"DKB", "{", "}", "Using DKB comment marks...\n"},
    {"dkb", "{", "}", "Using DKB comment marks...\n"},
    {"DKB5", "{", "}", "Using DKB comment marks...\n"},
    {"QrT", "{", "}", "Using DKB comment marks...\n"},
    {"vort", "/*", "*/", "Using VORT comment marks...\n"},
    {"Vortex", "/*", "*/", "Using VORT comment marks...\n"},
    {"", "{", "}", "Using default comment marks...\n"},
    {"{}", "{", "}", ""},
    {"/**/", "/*", "*/", ""},
    {"{x}", "{", "x", ""},
    {"abcde", "ab", "cd", ""},
    {"DK", "D", "K", ""},
    {"''", "'", "'", ""},
    {"<!--<-->", "<!--", "<-->", ""},
    {"x", "", "", ""},
};

TEST(SelectCommentMarksTest, PresetsAndHalves) {
  for (const MarksCase& c : kMarks) {
    SCOPED_TRACE(c.value);
    CommentMarks marks;
    std::ostringstream out;
    select_comment_marks(c.value, marks, out);
    EXPECT_EQ(c.comment_start, marks.comment_start);
    EXPECT_EQ(c.comment_end, marks.comment_end);
    EXPECT_EQ(c.message, out.str());
  }
}

TEST(SelectCommentMarksTest, LaterValuesReplaceOrKeepEarlierMarks) {
  CommentMarks marks;
  std::ostringstream out;
  select_comment_marks("VORT", marks, out);
  select_comment_marks("x", marks, out);  // one character: marks unchanged
  EXPECT_EQ("/*", marks.comment_start);
  select_comment_marks("()", marks, out);  // replaces both marks whole
  EXPECT_EQ("(", marks.comment_start);
  EXPECT_EQ(")", marks.comment_end);
}

struct CommentCase {
  const char* what;
  const char* start;
  const char* end;
  std::string data;
  std::size_t position;
  std::size_t length;  // 0: no comment begins there
};

const CommentCase kComments[] = {
    {"braces", "{", "}", "a{b#c#}d", 1, 6},
    {"not at a start mark", "{", "}", "a{b#c#}d", 0, 0},
    {"second comment right after the first", "{", "}", "{a}{b}", 3, 3},
    {"two-character marks", "/*", "*/", "/* a */ b", 0, 7},
    {"slash alone is text", "/*", "*/", "/x", 0, 0},
    {"end mark searched from the start", "/*", "*/", "/*/", 0, 3},
    {"slash last in the data", "/*", "*/", "a/", 1, 0},
    {"equal marks make one-character comments", "'", "'", "a'b'", 1, 1},
    {"0xFF inside a comment is text", "{", "}", "{\xff}", 0, 3},
    {"NUL is no mark", "{", "}", std::string("\0{}", 3), 0, 0},
    {"long marks", "<!--", "-->", "<!-- x -->y", 0, 10},
};

TEST(CommentLengthAtTest, FindsCommentsAndTheirEnds) {
  for (const CommentCase& c : kComments) {
    SCOPED_TRACE(c.what);
    SceneSyntax syntax;
    syntax.comment_rule = CommentRule::marks;
    syntax.marks = {c.start, c.end};
    EXPECT_EQ(c.length, comment_length_at(syntax, c.data, c.position));
  }
}

TEST(CommentLengthAtTest, NoCommentWithoutTheIOptionOrWithEmptyMarks) {
  SceneSyntax syntax;
  syntax.marks = {"{", "}"};
  // The marks are set but the rule is not, and marks alone must not make comments.
  EXPECT_EQ(0u, comment_length_at(syntax, "{#x#}", 0));
  syntax.comment_rule = CommentRule::marks;
  syntax.marks = {"", ""};
  // The length 2 keeps the NUL in the string; a plain literal would stop before it. An empty start
  // mark must not be taken to match there.
  EXPECT_EQ(0u, comment_length_at(syntax, std::string("\0x", 2), 0));
}

TEST(CommentLengthAtTest, UnclosedCommentEndsTheRunWithStatus5) {
  SceneSyntax syntax;
  syntax.comment_rule = CommentRule::marks;
  syntax.marks = {"{", "}"};
  for (std::string data : {"{ no end", "{ a */", "{"}) {
    SCOPED_TRACE(data);
    Outcome got =
        capture([&](std::ostream&) { comment_length_at(syntax, data, 0); });
    EXPECT_EQ(5, got.status);
    EXPECT_EQ(
        "Unexpected end of file! Cannot found comment_end mark. "
        "Terminating...\n",
        got.output);
  }
}

TEST(ForEachReferenceTest, GivesBothMarksOfEachReference) {
  SceneSyntax syntax;
  syntax.comment_rule = CommentRule::marks;
  syntax.marks = {"/*", "*/"};
  const std::string data = "/* #no# */#a#/**/#bb#";
  std::vector<std::pair<std::size_t, std::size_t>> got;
  for_each_reference(syntax, data, [&](std::size_t open, std::size_t close) {
    got.emplace_back(open, close);
  });
  std::vector<std::pair<std::size_t, std::size_t>> want = {{10, 12}, {17, 20}};
  EXPECT_EQ(want, got);
  EXPECT_EQ("bb", reference_name(data, 17, 20));
}

struct PovrayCommentCase {
  const char* what;
  std::string data;
  std::size_t position;
  std::size_t length;  // 0: no comment begins there
};

const PovrayCommentCase kPovrayComments[] = {
    {"line comment up to the line end", "// a #x#\nb", 0, 8},
    {"line comment at the end of the data", "a // #x#", 2, 6},
    {"line comment up to CR LF", "// a\r\nb", 0, 4},
    {"a lone CR ends a line comment", "// a\rb", 0, 4},
    {"empty line comment", "//\n", 0, 2},
    {"block comment", "/* a */ b", 0, 7},
    {"shortest block comment", "/**/", 0, 4},
    {"nested two deep", "/* a /* b */ c */ d", 0, 17},
    {"nested three deep", "/* 1 /* 2 /* 3 */ 2 */ 1 */x", 0, 27},
    {"'/*/' opens only", "/*/ a */b", 0, 8},
    {"'//' means nothing in a block comment", "/* // */ b", 0, 8},
    {"'\"' means nothing in a block comment", "/* \" */ \"", 0, 7},
    {"stars before the end", "/***/", 0, 5},
    {"slash alone is text", "/x", 0, 0},
    {"slash last in the data", "a/", 1, 0},
    {"end mark alone is text", "*/", 0, 0},
};

TEST(CommentLengthAtTest, PovrayComments) {
  for (const PovrayCommentCase& c : kPovrayComments) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.length, comment_length_at(povray_syntax(), c.data, c.position));
  }
}

TEST(CommentLengthAtTest, UnclosedPovrayCommentEndsTheRunWithStatus5) {
  for (std::string data :
       {"/*", "/* a", "/*/", "/* /* a */", "/* /* /* */ */"}) {
    SCOPED_TRACE(data);
    Outcome got = capture(
        [&](std::ostream&) { comment_length_at(povray_syntax(), data, 0); });
    EXPECT_EQ(5, got.status);
    EXPECT_EQ(
        "Unexpected end of file! Cannot found comment_end mark. "
        "Terminating...\n",
        got.output);
  }
}

// What the two passes read: the quick scan's count of marks and the names
// of the references, with how each pass ends.
struct ReadingCase {
  const char* what;
  SceneSyntax syntax;
  std::string data;
  long long marks;  // -1: the quick scan ends the run with status 5
  std::vector<std::string> names;
  // 8 comes of an empty name or a mark without a partner, 5 of an unclosed comment. The names
  // found before that are still expected.
  int status;  // how the reading of references ends; -1: it reads to the end
};

const ReadingCase kReadings[] = {
    // The R option: another REPLACE MARK for every rule.
    {"another mark; '#' is text",
     plain_syntax('@'),
     "#version @a@ # @b@",
     4,
     {"a", "b"},
     -1},
    {"another mark, no name", plain_syntax('@'), "@a@ @@", 4, {"a"}, 8},
    {"another mark without a partner",
     plain_syntax('@'),
     "@a@ @b",
     3,
     {"a"},
     8},
    {"another mark in DKB comments",
     with_marks("{", "}", '@'),
     "{ @x@ } @a@",
     2,
     {"a"},
     -1},
    {"another mark in VORT comments",
     with_marks("/*", "*/", '@'),
     "/* @x@ */ @a@",
     2,
     {"a"},
     -1},
    {"another mark in a line comment",
     povray_syntax('@'),
     "// @x@\n@a@",
     2,
     {"a"},
     -1},
    {"another mark in nested comments",
     povray_syntax('@'),
     "/* /* @x@ */ @y@ */@a@",
     2,
     {"a"},
     -1},
    {"another mark in a string",
     povray_syntax('@'),
     "\"@a@\" @b@",
     4,
     {"a", "b"},
     -1},
    {"the comment rule before the mark: '/' with P",
     povray_syntax('/'),
     "//x\n/v/ / a /",
     4,
     {"v", " a "},
     -1},
    {"the comment rule before the mark: '*' with P",
     povray_syntax('*'),
     "/* * */ *v*",
     2,
     {"v"},
     -1},
    {"the mark before the string: '\"' with P",
     povray_syntax('"'),
     "\"v\" // \"x\"",
     2,
     {"v"},
     -1},
    {"a mark that is a comment's start is never a mark",
     with_marks("{", "}", '{'),
     "{v} a",
     0,
     {},
     -1},
    {"a mark that is a comment's end",
     with_marks("{", "}", '}'),
     "}v} { } }",
     3,
     {"v"},
     8},
    {"a backslash mark escapes nothing",
     povray_syntax('\\'),
     "\"\\v\\\" // x",
     2,
     {"v"},
     -1},
    // POV-Ray's rules.
    {"'#' stays the mark with P",
     povray_syntax(),
     "#a# // #x#\n#b#",
     4,
     {"a", "b"},
     -1},
    {"line comment at the end without a line end",
     povray_syntax(),
     "#a# // #b#",
     2,
     {"a"},
     -1},
    {"CR LF line ends",
     povray_syntax(),
     "#a# // #x#\r\n#b#\r\n",
     4,
     {"a", "b"},
     -1},
    {"a lone CR ends a line comment",
     povray_syntax(),
     "// #x#\r#a#",
     2,
     {"a"},
     -1},
    {"nested three deep",
     povray_syntax(),
     "/* 1 /* 2 /* 3 #x# */ #y# */ #z# */ #a#",
     2,
     {"a"},
     -1},
    {"'/*/' opens only", povray_syntax(), "/*/ #x# */ #a#", 2, {"a"}, -1},
    {"'*/' inside a string is text",
     povray_syntax(),
     "\" */ \" #a#",
     2,
     {"a"},
     -1},
    {"a string does not protect '*/' in a comment",
     povray_syntax(),
     "/* \" */ #a# \" */",
     2,
     {"a"},
     -1},
    {"'//' and '/*' in a string begin no comment",
     povray_syntax(),
     "\"// #a#\" \"/*\" #b#",
     4,
     {"a", "b"},
     -1},
    {"an escaped quote ends no string",
     povray_syntax(),
     "\"a\\\" // #x#\" #b#",
     4,
     {"x", "b"},
     -1},
    {"an escaped backslash escapes nothing",
     povray_syntax(),
     "\"a\\\\\" // #x#",
     0,
     {},
     -1},
    {"a string ends at the line end",
     povray_syntax(),
     "\"open\n// #x#\n#a#",
     2,
     {"a"},
     -1},
    {"a string ends at a CR",
     povray_syntax(),
     "\"open\r// #x#\r\n#a#",
     2,
     {"a"},
     -1},
    {"a string goes on after a reference in it",
     povray_syntax(),
     "\"#a# // #b#\" // #x#",
     4,
     {"a", "b"},
     -1},
    {"a quote in a name is part of the name",
     povray_syntax(),
     "\"#a\"# // #x#",
     4,
     {"a\"", "x"},
     -1},
    // With P the quick scan reads the names as the references are read.
    {"a mark that may begin a comment: the name between",
     povray_syntax('/'),
     "y = /a/*2;",
     2,
     {"a"},
     -1},
    {"a quote in a name that stands in a string",
     povray_syntax(),
     "\"#a\"b# /* in a string\"",
     2,
     {"a\"b"},
     -1},
    {"a quote in a name outside strings",
     povray_syntax(),
     "#a\"b# x // #c#",
     2,
     {"a\"b"},
     -1},
    {"an empty name counts two marks with P",
     povray_syntax(),
     "## #a#",
     4,
     {},
     8},
    {"a last mark without a partner takes the rest with P",
     povray_syntax(),
     "#a# #x /* ",
     3,
     {"a"},
     8},
    {"without P the quick scan does not pair",
     with_marks("{", "}"),
     "#a{#}b#",
     2,
     {"a{"},
     8},
    {"slash alone is text", povray_syntax(), "1 / #b# / 2", 2, {"b"}, -1},
    {"an unclosed comment", povray_syntax(), "#a# /* #b#", -1, {"a"}, 5},
    {"an unclosed nested comment",
     povray_syntax(),
     "#a# /* /* */ #b#",
     -1,
     {"a"},
     5},
    {"no strings without P",
     with_marks("/*", "*/"),
     "\" /* \" #x# */ #a#",
     2,
     {"a"},
     -1},
};

// The two passes are captured apart because they may end differently: an empty name ends only the
// reading of references, while an unclosed comment ends both.
TEST(SceneReadingTest, QuickScanAndReferences) {
  for (const ReadingCase& c : kReadings) {
    SCOPED_TRACE(c.what);
    // Stays -1 when count_marks ends the run before the assignment, and -1 is what the table holds
    // for such data.
    long long marks = -1;
    Outcome scan =
        capture([&](std::ostream&) { marks = count_marks(c.syntax, c.data); });
    EXPECT_EQ(c.marks, marks);
    EXPECT_EQ(c.marks < 0 ? 5 : -1, scan.status);
    std::vector<std::string> names;
    Outcome read = capture([&](std::ostream&) {
      for_each_reference(
          c.syntax, c.data, [&](std::size_t open, std::size_t close) {
            names.push_back(c.data.substr(open + 1, close - open - 1));
          });
    });
    EXPECT_EQ(c.names, names);
    EXPECT_EQ(c.status, read.status);
  }
}

// Reads `data` with one pass of scene_syntax, as plain_read gives it.
PlainReading passes_read(const SceneSyntax& syntax, const std::string& data,
                         bool pair) {
  // Marks gathered before a RunEnd stay in the result, so a reading that ends early is compared up
  // to that point as well as by its status.
  PlainReading reading;
  try {
    if (pair) {
      for_each_reference(syntax, data,
                         [&](std::size_t open, std::size_t close) {
                           reading.marks.emplace_back(open, close);
                         });
    } else {
      long long count = count_marks(syntax, data);
      // The quick scan gives no positions, so each mark counted becomes a pair of zeros, and
      // comparing the vectors compares the counts. When count_marks throws, no pair is added.
      for (long long k = 0; k < count; ++k) reading.marks.emplace_back(0, 0);
    }
  } catch (const RunEnd& end) {
    reading.status = static_cast<int>(end.status);
  }
  return reading;
}

TEST(SceneReadingTest, AgreesWithAPlainReadingOfEveryShortData) {
  const SceneSyntax syntaxes[] = {
      plain_syntax(),
      with_marks("{", "}"),
      with_marks("/*", "*/"),
      with_marks("/*", "*/", '*'),
      with_marks("{", "}", '}'),
      povray_syntax(),
      povray_syntax('/'),
      povray_syntax('*'),
      povray_syntax('"'),
      povray_syntax('\\'),
  };
  const std::string alphabet = "/*\"\\#\n\ra{}";
  // Every data of up to four bytes of the alphabet, then longer ones drawn
  // from it.
  std::vector<std::string> datas = {""};
  // Each round appends every byte of the alphabet to the texts of the round before, which gives
  // 10, 100, 1000 and 10000 new ones, 11111 with the empty text. The loop ends once the last text
  // has 4 bytes.
  for (std::size_t from = 0; datas.back().size() < 4;) {
    // Fixed before the inner loop, as datas grows while it is read; otherwise the new texts would
    // be extended in the same round and the loop would not end.
    const std::size_t to = datas.size();
    for (std::size_t k = from; k < to; ++k) {
      for (char c : alphabet) datas.push_back(datas[k] + c);
    }
    from = to;
  }
  std::uint64_t state = 5;
  for (int k = 0; k < 6000; ++k) {
    std::string data;
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top 5 bits give 0 to 31, so the lengths run from 5 to 36, starting just past the texts
    // made above.
    const std::size_t length = 5 + (state >> 59);
    for (std::size_t i = 0; i < length; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // High bits are used because the low bits of such a generator repeat after short periods.
      data += alphabet[(state >> 33) % alphabet.size()];
    }
    datas.push_back(data);
  }
  for (const SceneSyntax& syntax : syntaxes) {
    for (const std::string& data : datas) {
      for (bool pair : {false, true}) {
        PlainReading want = plain_read(syntax, data, pair);
        PlainReading got = passes_read(syntax, data, pair);
        if (!pair) {
          // The quick scan gives a count, and none when it ends the run.
          for (auto& m : want.marks) m = {0, 0};
          // passes_read adds no mark when count_marks ends the run, so any the plain reading met
          // before the unclosed comment must go too.
          if (want.status == 5) want.marks.clear();
        }
        // ASSERT stops at the first difference; otherwise one fault could be reported for many of
        // the 17111 texts, each read two ways under 10 syntaxes.
        ASSERT_EQ(want.marks, got.marks)
            << "data \"" << data << "\", mark " << syntax.replace_mark
            << (pair ? ", references" : ", quick scan");
        ASSERT_EQ(want.status, got.status)
            << "data \"" << data << "\", mark " << syntax.replace_mark;
      }
    }
  }
}

// Marks thousands of bytes long, over data that nearly holds them at every
// position: the passes, which search for the marks with memmem, read it as
// the plain reader does.
TEST(SceneReadingTest, LongAndNearlyMatchingMarksAgreeWithAPlainReading) {
  const std::string a(3000, 'a');
  // In a long run of a's this mark matches 2999 bytes at each position before its last byte fails,
  // the worst case for a search that starts over at every position.
  const std::string ab = std::string(2999, 'a') + "b";
  std::string b_a = a;
  b_a[0] = 'b';
  std::string c_a = a;
  c_a[0] = 'c';
  const std::string abab = [] {
    std::string text;
    while (text.size() < 2000) text += "ab";
    return text;
  }();
  struct LongCase {
    const char* what;
    std::string start, end, data;
  };
  // With the overlapping marks the end is found at offset 1 of the start mark, so the comment is
  // 2001 bytes long, not 4000. Where both marks are the same text, a comment is just that one mark
  // of 3000 bytes. When such a mark stands in a name the passes differ: the quick scan skips it as
  // a comment, while the reading of references keeps it as part of the name.
  const LongCase cases[] = {
      {"a start mark never found", ab, ab, a + a + "#x#" + a + "#y#"},
      {"an end mark never found", a, ab, "#x#" + a + a},
      {"comments between references", ab, a,
       "#x#" + ab + "#no#" + a + "#y#" + ab + a + ab + "b#z#"},
      {"overlapping starts", abab, abab.substr(1) + "a",
       "#x#" + abab + abab + "#no#" + abab + "a #y#" + abab + "#"},
      {"a mark inside the start mark", "#" + ab, ab + "#",
       "#x##" + ab + "#no#" + ab + "##y#"},
      {"marks found after many near matches", b_a, c_a,
       a + a + "#x#" + b_a + "#no#" + c_a + "a#y#"},
      {"a start mark in a name", ab, ab, "#x" + ab + "#" + a + "#y#"},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.what);
    SceneSyntax syntax = with_marks(c.start.c_str(), c.end.c_str());
    for (bool pair : {false, true}) {
      PlainReading want = plain_read(syntax, c.data, pair);
      PlainReading got = passes_read(syntax, c.data, pair);
      if (!pair) {
        for (auto& m : want.marks) m = {0, 0};
        if (want.status == 5) want.marks.clear();
      }
      EXPECT_EQ(want.marks, got.marks) << (pair ? "references" : "quick scan");
      EXPECT_EQ(want.status, got.status);
    }
  }
}

}  // namespace

namespace {

// A directive counts only as a whole word outside comments, with nothing but blanks before it on
// its line: #declared and #version_x are passed over, and #for is found. The result runs from # to
// the end of the word, with the blanks between them kept. An unclosed comment gives an empty
// result here and does not end the run with status 5.
TEST(FirstPovrayDirectiveTest, FindsTheFirstDirectiveAsWritten) {
  const struct {
    const char* what;
    const char* data;
    const char* directive;  // "" for none
  } cases[] = {
      {"at the start", "#version 3.7;\n#declare A = 1;", "#version"},
      {"blanks before and after '#'", "x\n \t#  declare A", "#  declare"},
      {"after a CR line end", "x\r#if (A)", "#if"},
      {"every word", "#warning \"w\"", "#warning"},
      {"the first of two", "#ifndef A\n#include \"a\"", "#ifndef"},
      {"a word that only begins like one", "#declared\n#version_x\n#for",
       "#for"},
      {"inside a line", "x = 1; #if (A)\n", ""},
      {"in a line comment", "// #version 3.7\n", ""},
      {"in nested comments", "/* /* */\n#version */\n#local L", "#local"},
      {"after a comment start in a string", "\"/*\"\n#while (1)", "#while"},
      {"after an unclosed comment", "/* never closed\n#version 3.7", ""},
      {"an unknown word", "#end\n#else\n# \n#", ""},
      {"case counts", "#Version 3.7", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.directive, first_povray_directive(c.data));
  }
}

}  // namespace

}  // namespace korvel
