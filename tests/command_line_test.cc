/*
 * Runs argument lists through parse_command_line and compares what it leaves behind: the run
 * context, the text on standard output and the exit status, or the warnings on standard error. Two
 * tables hold the rows for options and for warnings, and a loop over each parses every row into a
 * fresh RunContext, so no setting carries over to the next row. The call is wrapped in capture,
 * which hands back the output and a status even when the options end the run. Separate tests cover
 * help and version, and the options for scripts and comment marks.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "expected_texts.h"
#include "test_util.h"

namespace {

struct OptionCase {
  std::vector<std::string> args;
  const char* output;
  int status;  // -1: the options were read to the end
  // The names as the context holds them afterwards, extension included: /Dball gives ball.dat. The
  // output name comes from the first D value unless an O option sets it, so /Dfirst /Dsecond
  // leaves first, while /Oout before or after /Dd leaves out.
  std::string data_name;
  std::string array_name;
  std::string output_name;
  int scene_count;
  // Characters in the count as printed, minus sign included: 1 for 3, 2 for -2, 11 for
  // -2147483648. It stays 0 when no count was accepted.
  int digit_width;
  // 0 without an N option, 2 when A or a follows the N, otherwise 1. The last N option decides, so
  // /NA then /Nx ends at 1 although the message for 2 was already printed.
  int add_null;
};

// The first character need not be '/', so xDball reads like /Dball, and a name runs to the end of
// its argument, so /D1/C3 is a single D option. A count stops at the first byte after its digits:
// /C12x is 12. A refused count ends the run at once: after /Dd /C0 /Oignored the output name is
// still d. The lowest count is written as -2147483647 - 1 because 2147483648 alone does not fit a
// 32-bit int.
const OptionCase kOptions[] = {
    {{"/Dball", "/Aball", "/C3", "/Oball", "/IDKB"},
     "Data-name:ball.dat\nArrayfile:ball.arr\nNumber of scenes requested:3\n"
     "Output-name:ball\nUsing DKB comment marks...\n",
     -1, "ball.dat", "ball.arr", "ball", 3, 1, 0},
    {{"/dball"}, "Data-name:ball.dat\n", -1, "ball.dat", "", "ball", 0, 0, 0},
    {{"-Dball"}, "Data-name:ball.dat\n", -1, "ball.dat", "", "ball", 0, 0, 0},
    {{"xDball"}, "Data-name:ball.dat\n", -1, "ball.dat", "", "ball", 0, 0, 0},
    {{"/D"}, "Data-name:.dat\n", -1, ".dat", "", "", 0, 0, 0},
    {{"/D1/C3"}, "Data-name:1/C3.dat\n", -1, "1/C3.dat", "", "1/C3", 0, 0, 0},
    {{"/Dfirst", "/Dsecond"}, "Data-name:first.dat\nData-name:second.dat\n",
     -1, "second.dat", "", "first", 0, 0, 0},
    {{"/Dd", "/Oout", "/Dlater"},
     "Data-name:d.dat\nOutput-name:out\nData-name:later.dat\n", -1,
     "later.dat", "", "out", 0, 0, 0},
    {{"/Oout", "/Dd"}, "Output-name:out\nData-name:d.dat\n", -1, "d.dat", "",
     "out", 0, 0, 0},
    {{"/Dd", "/O"}, "Data-name:d.dat\nOutput-name:\n", -1, "d.dat", "", "", 0,
     0, 0},
    {{"/A"}, "", -1, "", "", "", 0, 0, 0},
    {{"/Aa", "/A"}, "Arrayfile:a.arr\n", -1, "", "a.arr", "", 0, 0, 0},
    {{"/C12x"}, "Number of scenes requested:12\n", -1, "", "", "", 12, 2, 0},
    {{"/C100"}, "Number of scenes requested:100\n", -1, "", "", "", 100, 3,
     0},
    {{"/C \t+7"}, "Number of scenes requested:7\n", -1, "", "", "", 7, 1, 0},
    {{"/C-2"}, "Number of scenes requested:-2\n", -1, "", "", "", -2, 2, 0},
    {{"/C2147483647"}, "Number of scenes requested:2147483647\n", -1, "", "",
     "", 2147483647, 10, 0},
    {{"/C-2147483648"}, "Number of scenes requested:-2147483648\n", -1, "",
     "", "", -2147483647 - 1, 11, 0},
    {{"/NA"}, "add_null = 2\n", -1, "", "", "", 0, 0, 2},
    {{"/Na"}, "add_null = 2\n", -1, "", "", "", 0, 0, 2},
    {{"/NAx"}, "add_null = 2\n", -1, "", "", "", 0, 0, 2},
    {{"/N"}, "", -1, "", "", "", 0, 0, 1},
    {{"/NN"}, "", -1, "", "", "", 0, 0, 1},
    {{"/NA", "/Nx"}, "add_null = 2\n", -1, "", "", "", 0, 0, 1},
    {{"x", "/X", "", "/"}, "", -1, "", "", "", 0, 0, 0},
    {{"/Dd", "/C0", "/Oignored"},
     "Data-name:d.dat\nNumber of scenes cannot be 0 ! Terminating...\n", 1,
     "d.dat", "", "d", 0, 0, 0},
    {{"/C"}, "Number of scenes cannot be 0 ! Terminating...\n", 1, "", "", "",
     0, 0, 0},
    {{"/Cx"}, "Number of scenes cannot be 0 ! Terminating...\n", 1, "", "",
     "", 0, 0, 0},
    {{"/C2147483648"}, "Number of scenes out of range ! Terminating...\n", 1,
     "", "", "", 0, 0, 0},
    {{"/C-99999999999999999999999"},
     "Number of scenes out of range ! Terminating...\n", 1, "", "", "", 0, 0,
     0},
};

TEST(ParseCommandLineTest, OptionsSetTheRunContextAndPrintTheirMessages) {
  for (const OptionCase& c : kOptions) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunContext ctx;
    // Needed by the call but not compared here; the rows of kWarnings check that stream.
    std::ostringstream err;
    Outcome got = capture(
        [&](std::ostream& out) { parse_command_line(c.args, ctx, out, err); });
    EXPECT_EQ(c.status, got.status);
    EXPECT_EQ(c.output, got.output);
    // The context is compared for rows with status 1 too, which pins down what was set before the
    // run stopped.
    EXPECT_EQ(c.data_name, ctx.data_name);
    EXPECT_EQ(c.array_name, ctx.array_name);
    EXPECT_EQ(c.output_name, ctx.naming.output_name);
    EXPECT_EQ(c.scene_count, ctx.scene_count);
    EXPECT_EQ(c.digit_width, ctx.naming.digit_width);
    EXPECT_EQ(c.add_null, ctx.naming.add_null);
  }
}

// The warnings that arguments give on standard error.
struct WarningCase {
  std::vector<std::string> args;
  std::string error;  // all of standard error
  int status = -1;    // -1: the options were read to the end
};

// These shared texts stand above kWarnings because its initialiser copies them, and objects at
// namespace scope in one file are initialised in the order of their definitions.
const std::string kIgnoredAdvice =
    "; an option is a first character such as '/', the option letter, then "
    "the value (/Dbounce)\n";
// The 'b' of bounce is taken as the leading character and the 'o' as the option letter, which
// leaves 'unce' as the value.
const std::string kBounceAsO =
    "korvel: warning: 'bounce' read as the O option with the value 'unce': "
    "an option begins with a character such as '/' or '-' before its "
    "letter\n";

// A repeated option warns only if its value changes: /Atwo after /atwo and /C03 after /C3 are
// silent, and /c4 then names /C03, the latest spelling, as the one replaced. Repeated D and N
// options give no such warning. An empty /A is reported as having no value, while an empty /S does
// replace /Sjob. The warnings for a missing count or data name come after those of the arguments,
// and not at all when the run ends early, as at the bare -C, where 24 is never read.
const WarningCase kWarnings[] = {
    {{"/Dp", "/Ap", "/C3", "/Oout", "/NA", "/IDKB", "/Sjob", "-dp", "+Ap"}, ""},
    {{"x"},
     "korvel: warning: 'x' ignored: too short for an option, which is a first "
     "character such as '/', the option letter, then the value (/Dbounce)\n" +
         kNoCountWarning + kNoDataWarning},
    {{"", "/Dp", "/C3"},
     "korvel: warning: '' ignored: too short for an option, which is a first "
     "character such as '/', the option letter, then the value "
     "(/Dbounce)\n"},
    {{"--data=bounce", "/X", "/Dp", "/C3"},
     "korvel: warning: '--data=bounce' ignored: '-' is no option letter (one "
     "of ACDINOS)" +
         kIgnoredAdvice +
         "korvel: warning: '/X' ignored: 'X' is no option letter (one of "
         "ACDINOS)" +
         kIgnoredAdvice},
    {{"--help", "-h", "/?", "--version", "--Help", "/Dp", "/C3"},
     "korvel: warning: '--help' ignored: the help is printed only when it is "
     "the one argument\n"
     "korvel: warning: '-h' ignored: the help is printed only when it is the "
     "one argument\n"
     "korvel: warning: '/?' ignored: the help is printed only when it is the "
     "one argument\n"
     "korvel: warning: '--version' ignored: the version is printed only when "
     "it is the one argument\n"
     "korvel: warning: '--Help' ignored: '-' is no option letter (one of "
     "ACDINOS)" +
         kIgnoredAdvice},
    {{"-D", "bounce", "-A", "bounce", "-C", "24"},
     "korvel: warning: '-D' has no value; write it right after the letter, "
     "as in -Dname\n" +
         kBounceAsO +
         "korvel: warning: '-A' has no value; write it right after the "
         "letter, as in -Aname\n" +
         kBounceAsO +
         "korvel: warning: '-C' has no value; write it right after the "
         "letter, as in -C24\n",
     1},
    {{"xDball", "/C3", "/O", "2C3"},
     "korvel: warning: 'xDball' read as the D option with the value 'ball': "
     "an option begins with a character such as '/' or '-' before its "
     "letter\n"
     "korvel: warning: '/O' has no value; write it right after the letter, "
     "as in /Oname\n"
     "korvel: warning: '2C3' read as the C option with the value '3': an "
     "option begins with a character such as '/' or '-' before its "
     "letter\n"},
    {{"/Aone", "/atwo", "/Atwo", "/A", "/Dp", "/C3", "/C03", "/c4", "/Oa",
      "/Dq", "/Ob", "/Sjob", "/S", "/S", "/NA", "/NN"},
     "korvel: warning: '/atwo' replaces the earlier '/Aone': only the last A "
     "option counts\n"
     "korvel: warning: '/A' has no value; write it right after the letter, "
     "as in /Aname\n"
     "korvel: warning: '/c4' replaces the earlier '/C03': only the last C "
     "option counts\n"
     "korvel: warning: '/Ob' replaces the earlier '/Oa': only the last O "
     "option counts\n"
     "korvel: warning: '/S' replaces the earlier '/Sjob': only the last S "
     "option counts\n"},
    {{"/Oone", "/Dp", "/C3"}, ""},
    {{"/Ap", "/C3"}, kNoDataWarning},
    {{"/Dp"}, kNoCountWarning},
};

TEST(ParseCommandLineTest, WarningsAsEachArgumentIsRead) {
  for (const WarningCase& c : kWarnings) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunContext ctx;
    std::ostringstream err;
    Outcome got = capture(
        [&](std::ostream& out) { parse_command_line(c.args, ctx, out, err); });
    EXPECT_EQ(c.status, got.status);
    // Compares the whole stream, so an extra, missing or reordered warning fails the row.
    EXPECT_EQ(c.error, err.str());
  }
}

TEST(ParseCommandLineTest, HelpAndVersionAsTheOneArgument) {
  const std::pair<const char*, const std::string*> cases[] = {
      {"--help", &kHelp},
      {"-h", &kHelp},
      {"/?", &kHelp},
      {"--version", &kVersion}};
  for (const auto& [arg, text] : cases) {
    SCOPED_TRACE(arg);
    RunContext ctx;
    std::ostringstream err;
    Outcome got = capture(
        [&](std::ostream& out) { parse_command_line({arg}, ctx, out, err); });
    // 0 rather than -1 shows that the run was ended, not that parsing returned to its caller.
    EXPECT_EQ(0, got.status);
    EXPECT_EQ(*text, got.output);
    // No warning about the absent count or data name may appear here.
    EXPECT_EQ("", err.str());
  }
  EXPECT_EQ(kHelp, help_text());
}

TEST(ParseCommandLineTest, ScriptAndCommentOptions) {
  RunContext ctx;
  Outcome got = capture([&](std::ostream& out) {
    std::ostringstream err;
    parse_command_line({"/Sold", "/S", "/I", "/Ix"}, ctx, out, err);
  });
  // Four arguments give three messages, as /Ix prints nothing.
  EXPECT_EQ(
      "Script-name:old.bat\nNo script-name, using STDIN...\n"
      "Using default comment marks...\n",
      got.output);
  // The bare /S clears the name that /Sold set, yet a script is still wanted.
  EXPECT_TRUE(ctx.script_wanted);
  EXPECT_EQ("", ctx.script_name);
  EXPECT_TRUE(ctx.syntax.skip_comments);
  // The mark set by /I survives the later /Ix.
  EXPECT_EQ("{", ctx.syntax.marks.comment_start);

  // A second context without an earlier /I shows that /Ix alone turns comment skipping on but
  // leaves the start mark empty.
  RunContext plain;
  capture([&](std::ostream& out) {
    std::ostringstream err;
    parse_command_line({"/Ix"}, plain, out, err);
  });
  EXPECT_TRUE(plain.syntax.skip_comments);
  EXPECT_EQ("", plain.syntax.marks.comment_start);
}

}  // namespace
