/*
 * Checks how comment marks are chosen from an option value, how comments are measured in the data,
 * and how the data file is loaded. The marks and the switch for skipping comments are put straight
 * into a RunContext, so no command line is involved. comment_length_at measures a comment at a
 * given position, and next_mark_or_comment finds the next position worth looking at. Failures that
 * end the run are run through capture, which gives back the status and the message.
 */
#include "data_buffer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>

#include "test_util.h"

namespace {

// An option value with the two marks and the message it must give to marks that start out empty.
struct MarksCase {
  const char* value;
  const char* comment_start;
  const char* comment_end;
  const char* message;
};

// Presets go by the first three or four letters in either case, so "Vortex" is VORT. Other values
// are cut in half and print nothing; an odd last character is dropped, so "abcde" gives "ab" and
// "cd". "DK" is too short for the preset and is halved as well.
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

// The same marks pass through the three calls, so each result depends on the one before.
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
  // A std::string and not a char pointer, so that the data can hold a NUL byte.
  std::string data;
  std::size_t position;
  // Counts both marks: in "a{b#c#}d" the comment at 1 is "{b#c#}", 6 long.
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
    RunContext ctx;
    ctx.skip_comments = true;
    ctx.marks = {c.start, c.end};
    EXPECT_EQ(c.length, comment_length_at(ctx, c.data, c.position));
  }
}

// The switch and the marks are both needed. An empty mark must match nothing, not even a NUL byte.
TEST(CommentLengthAtTest, NoCommentWithoutTheIOptionOrWithEmptyMarks) {
  RunContext ctx;
  ctx.marks = {"{", "}"};
  EXPECT_EQ(0u, comment_length_at(ctx, "{#x#}", 0));
  ctx.skip_comments = true;
  ctx.marks = {"", ""};
  EXPECT_EQ(0u, comment_length_at(ctx, std::string("\0x", 2), 0));
}

TEST(CommentLengthAtTest, UnclosedCommentEndsTheRunWithStatus5) {
  RunContext ctx;
  ctx.skip_comments = true;
  ctx.marks = {"{", "}"};
  for (std::string data : {"{ no end", "{ a */", "{"}) {
    SCOPED_TRACE(data);
    Outcome got = capture(
        [&](std::ostream&) { comment_length_at(ctx, data, 0); });
    EXPECT_EQ(5, got.status);
    EXPECT_EQ(
        "Unexpected end of file! Cannot found comment_end mark. "
        "Terminating...\n",
        got.output);
  }
}

// With comments off only the '#' at 3 stops the search; with them on the '{' at 2 comes first.
// Starting at the end of the data returns its length, 4.
TEST(NextMarkOrCommentTest, StopsAtMarksAndPossibleCommentStarts) {
  RunContext ctx;
  EXPECT_EQ(3u, next_mark_or_comment(ctx, "ab{#", 0));
  ctx.skip_comments = true;
  ctx.marks = {"{", "}"};
  EXPECT_EQ(2u, next_mark_or_comment(ctx, "ab{#", 0));
  EXPECT_EQ(4u, next_mark_or_comment(ctx, "ab{#", 4));
}

TEST(LoadDataFileTest, LoadsBytesUnchanged) {
  ScopedTempDir dir;
  // The length is given because the bytes include a NUL, which would otherwise end the string
  // early. The carriage return, 0x1A and 0xFF would show any text translation.
  const std::string bytes("a\r\nb\x1a\xff\0c", 8);
  write_file("scene.dat", bytes);
  write_file("empty.dat", "");
  RunContext ctx;
  ctx.data_name = "scene.dat";
  EXPECT_EQ(bytes, load_data_file(ctx).bytes);
  ctx.data_name = "empty.dat";
  DataBuffer empty = load_data_file(ctx);
  // Tells an empty file that was read from a buffer that was never filled.
  EXPECT_TRUE(empty.loaded);
  EXPECT_EQ("", empty.bytes);
}

TEST(LoadDataFileTest, MissingFileOrFolderEndsTheRunWithStatus10) {
  ScopedTempDir dir;
  // An ASSERT, because without the folder the second name would only repeat the missing-file case.
  // POSIX systems can open a folder for reading, so it needs a case of its own.
  ASSERT_EQ(0, ::mkdir("folder.dat", 0755));
  for (const char* name : {"missing.dat", "folder.dat"}) {
    SCOPED_TRACE(name);
    RunContext ctx;
    ctx.data_name = name;
    Outcome got = capture([&](std::ostream&) { load_data_file(ctx); });
    EXPECT_EQ(10, got.status);
    EXPECT_EQ(std::string("Cannot open data-file (") + name +
                  ").\nTerminating...\n",
              got.output);
  }
}

}  // namespace
