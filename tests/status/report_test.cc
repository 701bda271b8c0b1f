// What korvel-status prints: frame lists with ranges, the summary with its
// reasons, the long table's lines, the list of frames to render, and names
// escaped for make.
#include "status/report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_util.h"

namespace korvel {
namespace {

TEST(StatusReportTest, AFrameListJoinsConsecutiveFrames) {
  struct Case {
    std::vector<std::int64_t> frames;
    const char* text;
  };
  // Two neighbours already make a range, so 19 and 20 give 19-20. A gap of one frame ends it:
  // 1,2,3,5 gives 1-3,5.
  const Case cases[] = {
      {{}, ""},
      {{7}, "7"},
      {{19, 20}, "19-20"},
      {{1, 2, 3, 5, 7, 8, 9, 12}, "1-3,5,7-9,12"},
      {{1, 3, 5}, "1,3,5"},
      {{2147483646, 2147483647}, "2147483646-2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, frame_list_text(c.frames));
  }
}

// Short names for the states, so that the tables below read like the report.
const FrameState done = FrameState::done;
const FrameState stale = FrameState::stale;
const FrameState broken = FrameState::broken;
const FrameState started = FrameState::started;
const FrameState missing = FrameState::missing;

TEST(StatusReportTest, TheSummaryListsEachStateThatOccursInItsOrder) {
  // Neither states nor frames are in the order of the output: 20 stands before 19, and missing
  // before done. Lines with an empty reason add to the count and the list but get no line of their
  // own.
  const std::vector<FrameLine> lines = {
      {20, stale, "older than stones.inc"},
      {24, missing, ""},
      {1, done, ""},
      {23, broken, "frames/0023.png is cut short (12288 bytes, no IEND)"},
      {19, stale, "older than stones.inc"},
      {2, done, ""},
      {21, started, "'Parse Error: x'"},
      {22, missing, ""},
  };
  EXPECT_EQ(
      "done 2: 1-2\n"
      "stale 2: 19-20\n"
      "  19: older than stones.inc\n"
      "  20: older than stones.inc\n"
      "broken 1: 23\n"
      "  23: frames/0023.png is cut short (12288 bytes, no IEND)\n"
      "started 1: 21\n"
      "  21: 'Parse Error: x'\n"
      "missing 2: 22,24\n",
      summary_text(lines));
}

TEST(StatusReportTest, TheSummaryListsTwentyReasonsAState) {
  std::vector<FrameLine> lines;
  // Goes down from 25, so the test fails if the first twenty lines are taken before sorting:
  // frames 1 to 20 must be the ones listed.
  for (int frame = 25; frame >= 1; --frame) {
    lines.push_back({frame, stale, numbered("older than f", frame)});
  }
  // The limit holds for each state by itself; after the 20 stale reasons this one is still listed.
  lines.push_back({30, broken, "b"});
  std::string want = "stale 25: 1-25\n";
  for (int frame = 1; frame <= 20; ++frame) {
    want +=
        numbered("  ", frame) + ": older than f" + std::to_string(frame) + "\n";
  }
  // 25 reasons less the 20 listed leave 5.
  want += "  ... and 5 more\nbroken 1: 30\n  30: b\n";
  EXPECT_EQ(want, summary_text(lines));
}

// The limit itself: with exactly 20 reasons there must be no "... and 0 more" line.
TEST(StatusReportTest, TwentyReasonsAreAllListed) {
  std::vector<FrameLine> lines;
  for (int frame = 1; frame <= 20; ++frame)
    lines.push_back({frame, started, "r"});
  std::string want = "started 20: 1-20\n";
  for (int frame = 1; frame <= 20; ++frame) {
    want += numbered("  ", frame) + ": r\n";
  }
  EXPECT_EQ(want, summary_text(lines));
}

TEST(StatusReportTest, NoFramesNoSummary) { EXPECT_EQ("", summary_text({})); }

// A line has four fields with a TAB between them, and an empty reason still leaves its TAB, so the
// number of fields is constant. TAB, LF and backslash inside a field are written as escapes, which
// keeps one frame to one line.
TEST(StatusReportTest, ALongLineEscapesItsFields) {
  EXPECT_EQ("3\tdone\tf/3.png\t\n", long_line({3, done, ""}, "f/3.png"));
  EXPECT_EQ("12\tstarted\ta\\tb.png\t'x'\\\\y\n",
            long_line({12, started, "'x'\\y"}, "a\tb.png"));
  EXPECT_EQ("1\tbroken\t1\\n.png\t'1\\n.png' is empty\n",
            long_line({1, broken, "'1\n.png' is empty"}, "1\n.png"));
}

TEST(StatusReportTest, TheTodoListHoldsEveryFrameNotDone) {
  EXPECT_EQ("", todo_text({}));
  EXPECT_EQ("", todo_text({{1, done, ""}, {2, done, ""}}));
  // Frames of different states join into one range: 2 is stale, 3 broken and 4 started, giving
  // 2-4. Without any frame to list the text is empty, with no line end.
  EXPECT_EQ("2-4,9\n", todo_text({{9, missing, ""},
                                  {1, done, ""},
                                  {3, broken, "b"},
                                  {2, stale, "s"},
                                  {4, started, "t"},
                                  {5, done, ""}}));
}

TEST(StatusReportTest, NamesAreEscapedForMake) {
  struct Case {
    const char* name;
    std::optional<std::string> escaped;
  };
  // A dollar is doubled, while blank, # and : get a backslash; a plain backslash stays as it is.
  // Names with TAB, LF or CR give no value, so a caller must handle a name that can't be written.
  const Case cases[] = {
      {"frames/0001.png", "frames/0001.png"},
      {"my frame.png", "my\\ frame.png"},
      {"a$b", "a$$b"},
      {"take#2.pov", "take\\#2.pov"},
      {"C:frame.png", "C\\:frame.png"},
      {"a\\b", "a\\b"},
      {"a\tb", std::nullopt},
      {"a\nb", std::nullopt},
      {"a\rb", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.escaped, make_name(c.name));
  }
}

}  // namespace
}  // namespace korvel
