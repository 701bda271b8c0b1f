/*
 * Checks the scene syntax from the choice of comment marks to the references found between
 * comments. select_comment_marks fills a CommentMarks and reports presets on a stream; the later
 * tests put marks straight into a SceneSyntax and turn on skip_comments, without which the marks
 * have no effect. Positions and lengths are byte counts into the data.
 */
#include "scene_syntax.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>

#include "test_util.h"
#include "variables.h"

namespace {

struct MarksCase {
  const char* value;
  const char* comment_start;
  const char* comment_end;
  const char* message;
};

// Presets match by their first letters in either case, so DKB5 and Vortex count. Other values are
// split in half without a message, an odd last character being dropped: abcde gives ab and cd. A
// single character has no halves and leaves the marks as they were, here empty.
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

// The data is a std::string, not a C string, so that a case can hold a NUL byte.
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
    syntax.skip_comments = true;
    syntax.marks = {c.start, c.end};
    EXPECT_EQ(c.length, comment_length_at(syntax, c.data, c.position));
  }
}

TEST(CommentLengthAtTest, NoCommentWithoutTheIOptionOrWithEmptyMarks) {
  SceneSyntax syntax;
  syntax.marks = {"{", "}"};
  EXPECT_EQ(0u, comment_length_at(syntax, "{#x#}", 0));
  syntax.skip_comments = true;
  syntax.marks = {"", ""};
  EXPECT_EQ(0u, comment_length_at(syntax, std::string("\0x", 2), 0));
}

// The call is expected to end the run, so capture is used to get the status and message. The
// second text shows that another pair's end mark closes nothing.
TEST(CommentLengthAtTest, UnclosedCommentEndsTheRunWithStatus5) {
  SceneSyntax syntax;
  syntax.skip_comments = true;
  syntax.marks = {"{", "}"};
  for (std::string data : {"{ no end", "{ a */", "{"}) {
    SCOPED_TRACE(data);
    Outcome got = capture(
        [&](std::ostream&) { comment_length_at(syntax, data, 0); });
    EXPECT_EQ(5, got.status);
    EXPECT_EQ(
        "Unexpected end of file! Cannot found comment_end mark. "
        "Terminating...\n",
        got.output);
  }
}

TEST(ForEachReferenceTest, GivesBothMarksOfEachReference) {
  SceneSyntax syntax;
  syntax.skip_comments = true;
  syntax.marks = {"/*", "*/"};
  const std::string data = "/* #no# */#a#/**/#bb#";
  std::vector<std::pair<std::size_t, std::size_t>> got;
  for_each_reference(syntax, data, [&](std::size_t open, std::size_t close) {
    got.emplace_back(open, close);
  });
  // The first comment fills bytes 0 to 9 and hides its own marks; the empty comment at 13 to 16
  // separates the two references without joining them.
  std::vector<std::pair<std::size_t, std::size_t>> want = {{10, 12},
                                                           {17, 20}};
  EXPECT_EQ(want, got);
  EXPECT_EQ("bb", reference_name(data, 17, 20));
}

}  // namespace
