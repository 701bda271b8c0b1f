// command_line: each option's effect, message and warnings.
#include "korvel/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "expected_texts.h"
#include "test_util.h"

namespace korvel {

namespace {

// What reading `args` into a fresh RunContext gave: how it ended and what it
// printed on standard output, the context, and what it printed on standard
// error.
struct Parsed {
  int status;  // -1: the options were read to the end
  std::string output;
  RunContext ctx;
  std::string error;
};

// Options are written straight into parsed.ctx, so what was set before an option ended the run can
// still be checked: after /Dd /C0 the status is 1 and data_name is "d.dat".
Parsed parse(const std::vector<std::string>& args) {
  Parsed parsed{};
  std::ostringstream err;
  // Only `out` goes through capture(); `err` is a stream of its own, so messages and warnings can
  // be compared apart.
  const Outcome end = capture([&](std::ostream& out) {
    parse_command_line(args, parsed.ctx, out, err);
  });
  parsed.status = end.status;
  parsed.output = end.output;
  parsed.error = err.str();
  return parsed;
}

// Warnings are not part of this table, though many of its rows give some; kWarnings checks those.
struct OptionCase {
  std::vector<std::string> args;
  const char* output;
  int status;  // -1: the options were read to the end
  std::string data_name;
  std::string array_name;
  // The first /D also sets this name, without ".dat", unless /O has set it. Later /D options leave
  // it alone: /Dfirst /Dsecond gives "first". An empty /O still counts and clears it.
  std::string output_name;
  int scene_count;
  // The number of characters in the scene count as printed, sign included: 12 gives 2, -2 gives 2
  // and -2147483648 gives 11. It stays 0 when no count was accepted.
  int digit_width;
  // 0 without /N, 2 for /N followed by A or a, and 1 for any other /N here. The last one decides,
  // so /NA /Nx ends at 1 although "add_null = 2" was printed.
  int add_null;
};

// The first character of an argument is not looked at, so "/D", "-D" and "xD" read the same; the
// second picks the option and the rest is its value, even "1/C3". /C reads a leading number and
// drops what follows, as in "12x". It ends the run on 0 or on a number that does not fit an int.
const OptionCase kOptions[] = {
    {{"/Dball", "/Aball", "/C3", "/Oball", "/IDKB"},
     "Data-name:ball.dat\nArrayfile:ball.arr\nNumber of scenes requested:3\n"
     "Output-name:ball\nUsing DKB comment marks...\n",
     -1,
     "ball.dat",
     "ball.arr",
     "ball",
     3,
     1,
     0},
    {{"/dball"}, "Data-name:ball.dat\n", -1, "ball.dat", "", "ball", 0, 0, 0},
    {{"-Dball"}, "Data-name:ball.dat\n", -1, "ball.dat", "", "ball", 0, 0, 0},
    {{"xDball"}, "Data-name:ball.dat\n", -1, "ball.dat", "", "ball", 0, 0, 0},
    {{"/D"}, "Data-name:.dat\n", -1, ".dat", "", "", 0, 0, 0},
    {{"/D1/C3"}, "Data-name:1/C3.dat\n", -1, "1/C3.dat", "", "1/C3", 0, 0, 0},
    {{"/Dfirst", "/Dsecond"},
     "Data-name:first.dat\nData-name:second.dat\n",
     -1,
     "second.dat",
     "",
     "first",
     0,
     0,
     0},
    {{"/Dd", "/Oout", "/Dlater"},
     "Data-name:d.dat\nOutput-name:out\nData-name:later.dat\n",
     -1,
     "later.dat",
     "",
     "out",
     0,
     0,
     0},
    {{"/Oout", "/Dd"},
     "Output-name:out\nData-name:d.dat\n",
     -1,
     "d.dat",
     "",
     "out",
     0,
     0,
     0},
    {{"/Dd", "/O"},
     "Data-name:d.dat\nOutput-name:\n",
     -1,
     "d.dat",
     "",
     "",
     0,
     0,
     0},
    {{"/A"}, "", -1, "", "", "", 0, 0, 0},
    {{"/Aa", "/A"}, "Arrayfile:a.arr\n", -1, "", "a.arr", "", 0, 0, 0},
    {{"/C12x"}, "Number of scenes requested:12\n", -1, "", "", "", 12, 2, 0},
    {{"/C100"}, "Number of scenes requested:100\n", -1, "", "", "", 100, 3, 0},
    {{"/C \t+7"}, "Number of scenes requested:7\n", -1, "", "", "", 7, 1, 0},
    {{"/C-2"}, "Number of scenes requested:-2\n", -1, "", "", "", -2, 2, 0},
    {{"/C2147483647"},
     "Number of scenes requested:2147483647\n",
     -1,
     "",
     "",
     "",
     2147483647,
     10,
     0},
    {{"/C-2147483648"},
     "Number of scenes requested:-2147483648\n",
     -1,
     "",
     "",
     "",
     -2147483647 - 1,
     11,
     0},
    {{"/NA"}, "add_null = 2\n", -1, "", "", "", 0, 0, 2},
    {{"/Na"}, "add_null = 2\n", -1, "", "", "", 0, 0, 2},
    {{"/NAx"}, "add_null = 2\n", -1, "", "", "", 0, 0, 2},
    {{"/N"}, "", -1, "", "", "", 0, 0, 1},
    {{"/NN"}, "", -1, "", "", "", 0, 0, 1},
    {{"/NA", "/Nx"}, "add_null = 2\n", -1, "", "", "", 0, 0, 1},
    {{"x", "/X", "", "/"}, "", -1, "", "", "", 0, 0, 0},
    {{"/Dd", "/C0", "/Oignored"},
     "Data-name:d.dat\nNumber of scenes cannot be 0 ! Terminating...\n",
     1,
     "d.dat",
     "",
     "d",
     0,
     0,
     0},
    {{"/C"},
     "Number of scenes cannot be 0 ! Terminating...\n",
     1,
     "",
     "",
     "",
     0,
     0,
     0},
    {{"/Cx"},
     "Number of scenes cannot be 0 ! Terminating...\n",
     1,
     "",
     "",
     "",
     0,
     0,
     0},
    {{"/C2147483648"},
     "Number of scenes out of range ! Terminating...\n",
     1,
     "",
     "",
     "",
     0,
     0,
     0},
    {{"/C-99999999999999999999999"},
     "Number of scenes out of range ! Terminating...\n",
     1,
     "",
     "",
     "",
     0,
     0,
     0},
};

TEST(ParseCommandLineTest, OptionsSetTheRunContextAndPrintTheirMessages) {
  for (const OptionCase& c : kOptions) {
    // Names the arguments in a failure message, as the table's rows have no titles.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed got = parse(c.args);
    EXPECT_EQ(c.status, got.status);
    EXPECT_EQ(c.output, got.output);
    EXPECT_EQ(c.data_name, got.ctx.data_name);
    EXPECT_EQ(c.array_name, got.ctx.array_name);
    EXPECT_EQ(c.output_name, got.ctx.naming.output_name);
    EXPECT_EQ(c.scene_count, got.ctx.scene_count);
    EXPECT_EQ(c.digit_width, got.ctx.naming.digit_width);
    EXPECT_EQ(c.add_null, got.ctx.naming.add_null);
  }
}

// --text takes no value: the next argument is an argument of its own, and
// --text=VALUE is ignored. It prints nothing on standard output.
TEST(ParseCommandLineTest, TextTakesNoValue) {
  struct Case {
    std::vector<std::string> args;
    bool texts;
    std::string output;
    std::string error;
  };
  // Options read to the end without /C and /D give both warnings, the one about the count first.
  const std::string no_c_no_d = kNoCountWarning + kNoDataWarning;
  // In the second case the scene count message proves that "/C2" was read as an option and not
  // taken as the value of --text. Only the warning about the data file is then left.
  const Case cases[] = {
      {{"--text"}, true, "", no_c_no_d},
      {{"--text", "/C2"},
       true,
       "Number of scenes requested:2\n",
       kNoDataWarning},
      {{"--text=yes"},
       false,
       "",
       "korvel: warning: '--text=yes' ignored: --text takes no value\n" +
           no_c_no_d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed got = parse(c.args);
    EXPECT_EQ(-1, got.status);
    EXPECT_EQ(c.texts, got.ctx.texts);
    EXPECT_EQ(c.output, got.output);
    EXPECT_EQ(c.error, got.error);
  }
}

// --vectors, as --text, takes no value and prints nothing on standard
// output.
TEST(ParseCommandLineTest, VectorsTakesNoValue) {
  struct Case {
    std::vector<std::string> args;
    bool vectors;
    std::string output;
    std::string error;
  };
  const std::string no_c_no_d = kNoCountWarning + kNoDataWarning;
  // A near miss such as "--vector" is not taken for the option: it gets a warning that suggests
  // the right name, and the flag stays false.
  const Case cases[] = {
      {{"--vectors"}, true, "", no_c_no_d},
      {{"--vectors", "/C2"},
       true,
       "Number of scenes requested:2\n",
       kNoDataWarning},
      {{"--vectors=yes"},
       false,
       "",
       "korvel: warning: '--vectors=yes' ignored: --vectors takes no value\n" +
           no_c_no_d},
      {{"--vector"},
       false,
       "",
       near_long_warning("--vector", "vector", "vectors") + no_c_no_d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed got = parse(c.args);
    EXPECT_EQ(-1, got.status);
    EXPECT_EQ(c.vectors, got.ctx.vectors);
    // The two flags are separate, so --vectors must not turn on texts as well.
    EXPECT_FALSE(got.ctx.texts);
    EXPECT_EQ(c.output, got.output);
    EXPECT_EQ(c.error, got.error);
  }
}

// The warnings that arguments give on standard error.
struct WarningCase {
  std::vector<std::string> args;
  std::string error;  // all of standard error
  // The default lets a row leave the status out; only the row whose "-C" has no number sets it.
  int status = -1;    // -1: the options were read to the end
};

// Warnings come in the order of the arguments, and those for a missing /C or /D come last. The row
// with "-D", "bounce" lacks these two because "-C" ended the run first. Its "bounce" is read as
// option O with the value "unce", as the second letter picks the option.
const WarningCase kWarnings[] = {
    {{"/Dp", "/Ap", "/C3", "/Oout", "/NA", "/IDKB", "/Sjob", "-dp", "+Ap"}, ""},
    {{"x"}, too_short_warning("x") + kNoCountWarning + kNoDataWarning},
    {{"", "/Dp", "/C3"}, too_short_warning("")},
    {{"--dat=bounce", "/X", "/Dp", "/C3"},
     near_long_warning("--dat=bounce", "dat", "data") +
         no_letter_warning("/X", 'X')},
    {{"--comemnts=povray", "--manfest=m", "--frams=1", "--xyzzy", "/Dp", "/C3"},
     near_long_warning("--comemnts=povray", "comemnts", "comments") +
         near_long_warning("--manfest=m", "manfest", "manifest") +
         near_long_warning("--frams=1", "frams", "frames") +
         unknown_long_warning("--xyzzy", "xyzzy")},
    {{"--help", "-h", "/?", "--version", "--Help", "/Dp", "/C3"},
     only_alone_warning("--help", "help") + only_alone_warning("-h", "help") +
         only_alone_warning("/?", "help") +
         only_alone_warning("--version", "version") +
         near_long_warning("--Help", "Help", "help")},
    {{"-D", "bounce", "-A", "bounce", "-C", "24"},
     no_value_warning("-D", "-Dname") + word_warning("bounce", 'O', "unce") +
         no_value_warning("-A", "-Aname") +
         word_warning("bounce", 'O', "unce") + no_value_warning("-C", "-C24"),
     1},
    {{"xDball", "/C3", "/O", "2C3"},
     word_warning("xDball", 'D', "ball") + no_value_warning("/O", "/Oname") +
         word_warning("2C3", 'C', "3")},
    {{"/Aone", "/atwo", "/Atwo", "/A", "/Dp", "/C3", "/C03", "/c4", "/Oa",
      "/Dq", "/Ob", "/Sjob", "/S", "/S", "/NA", "/NN"},
     replaces_warning("/atwo", "/Aone", 'A') +
         no_value_warning("/A", "/Aname") +
         replaces_warning("/c4", "/C03", 'C') +
         replaces_warning("/Ob", "/Oa", 'O') +
         replaces_warning("/S", "/Sjob", 'S')},
    {{"/Oone", "/Dp", "/C3"}, ""},
    {{"/Dp", "/C3", "/R@", "/P", "/F6", "-rx", "+pVORT", "/f0"}, ""},
    {{"/Ap", "/C3"}, kNoDataWarning},
    {{"/Dp"}, kNoCountWarning},
};

// A repeated option is warned about when its value changes, not when it is merely typed again:
// /Atwo after /atwo and /C03 after /C3 are silent, while /c4 is said to replace /C03, the latest
// spelling. The same row expects no warning for /Dq after /Dp, nor for /NN after /NA.
TEST(ParseCommandLineTest, WarningsAsEachArgumentIsRead) {
  for (const WarningCase& c : kWarnings) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed got = parse(c.args);
    EXPECT_EQ(c.status, got.status);
    EXPECT_EQ(c.error, got.error);
  }
}

// Each option letter, with a value that it reads without ending the run,
// reads the same in lower case as in upper case: the same message, warnings
// and status.
TEST(ParseCommandLineTest, EachLetterReadsTheSameInEitherCase) {
  // The values are chosen so that each option prints a message, which the test needs to see that
  // it was read. "A" and "DKB" matter here: /N alone and /Ix print nothing.
  const std::pair<char, const char*> letters[] = {
      {'A', "a"}, {'C', "2"},   {'D', "d"}, {'F', "2"}, {'I', "DKB"},
      {'N', "A"}, {'O', "out"}, {'P', ""},  {'R', "@"}, {'S', "job"}};
  for (const auto& [letter, value] : letters) {
    SCOPED_TRACE(letter);
    Outcome got[2];
    std::string errors[2];
    // Index 0 holds the upper case result and index 1 the lower case one. Each pass has its own
    // context, so the first cannot affect the second.
    for (int lower = 0; lower < 2; ++lower) {
      // Moves the letter by its distance from 'A': 'D' - 'A' + 'a' is 'd'.
      const char typed = static_cast<char>(lower ? letter - 'A' + 'a' : letter);
      const std::vector<std::string> args = {std::string("/") + typed + value};
      RunContext ctx;
      std::ostringstream err;
      got[lower] = capture(
          [&](std::ostream& out) { parse_command_line(args, ctx, out, err); });
      errors[lower] = err.str();
    }
    EXPECT_EQ(-1, got[0].status);
    EXPECT_NE("", got[0].output);  // read, as its message says
    EXPECT_EQ(got[0].status, got[1].status);
    EXPECT_EQ(got[0].output, got[1].output);
    // These are not empty, as a single option leaves out /C or /D or both. They can be equal only
    // if no warning quotes the letter as typed.
    EXPECT_EQ(errors[0], errors[1]);
    // Two letters ignored in the same way would also compare equal, so this checks that neither
    // was.
    EXPECT_EQ(std::string::npos, errors[0].find("ignored"));
  }
}
TEST(ParseCommandLineTest, NotesWhetherALongOptionWasRead) {
  // The flag tells of options accepted, not of arguments that begin with "--". "--mark" takes the
  // next argument as its value, so it counts when followed by "@" but not when it comes last.
  const struct {
    std::vector<std::string> args;
    bool long_option_used;
  } cases[] = {
      {{"/Dd", "/C1", "/R@", "/P"}, false},
      {{"/Dd", "--count=1"}, true},
      {{"--mark", "@", "/C1"}, true},
      {{"/C1", "--nosuch=1"}, false},  // ignored, not read
      {{"/C1", "--mark"}, false},      // no value: ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(c.long_option_used, parse(c.args).ctx.long_option_used);
  }
}

// Each of these ends the run with status 0 and without the warnings for a missing /C or /D. Next
// to other arguments they are only warned about, as a row of kWarnings shows.
TEST(ParseCommandLineTest, HelpAndVersionAsTheOneArgument) {
  const std::pair<const char*, const std::string*> cases[] = {
      {"--help", &kHelp},
      {"-h", &kHelp},
      {"/?", &kHelp},
      {"--version", &kVersion}};
  for (const auto& [arg, text] : cases) {
    SCOPED_TRACE(arg);
    const Parsed got = parse({arg});
    EXPECT_EQ(0, got.status);
    EXPECT_EQ(*text, got.output);
    EXPECT_EQ("", got.error);
  }
  EXPECT_EQ(kHelp, help_text());
}

TEST(ParseCommandLineTest, ScriptAndCommentOptions) {
  // Each second option meets what the first one set: /S takes back the name given by /Sold, while
  // /Ix neither prints anything nor changes the marks chosen by /I.
  const Parsed got = parse({"/Sold", "/S", "/I", "/Ix"});
  EXPECT_EQ(
      "Script-name:old.bat\nNo script-name, using STDIN...\n"
      "Using default comment marks...\n",
      got.output);
  EXPECT_TRUE(got.ctx.script_wanted);
  // An empty name with script_wanted set means that the name is to come from standard input, so
  // both fields are needed to tell this from a run without /S.
  EXPECT_EQ("", got.ctx.script_name);
  EXPECT_EQ(CommentRule::marks, got.ctx.syntax.comment_rule);
  EXPECT_EQ("{", got.ctx.syntax.marks.comment_start);

  // With no earlier /I, /Ix still selects the rule that uses marks but leaves the marks empty. The
  // "{" above therefore came from /I.
  const RunContext plain = parse({"/Ix"}).ctx;
  EXPECT_EQ(CommentRule::marks, plain.syntax.comment_rule);
  EXPECT_EQ("", plain.syntax.marks.comment_start);
}

// The fields after the status are the settings left at the end, also when a bad value ended the
// run. An option that fails keeps the earlier value: /F6 followed by "/F 6" leaves 6 decimals.
struct SyntaxOptionCase {
  std::vector<std::string> args;
  const char* output;
  int status;  // -1: the options were read to the end
  char replace_mark;
  CommentRule comment_rule;
  const char* comment_start;
  int decimals;
};

// The first row, with no arguments, gives the defaults that the other rows start from. /F takes a
// single digit with nothing around it, so "10", "-1" and " 6" are refused, unlike /C, which skips
// leading blanks. /R refuses a space, tab, carriage return or line feed although each is one
// character.
const SyntaxOptionCase kSyntaxOptions[] = {
    {{}, "", -1, '#', CommentRule::none, "", 3},
    {{"/R@", "/P", "/F6"},
     "Replace-mark:@\nUsing POV-Ray comment rules...\nDecimals:6\n",
     -1,
     '@',
     CommentRule::povray,
     "",
     6},
    {{"-r%", "+pVORT", "xf0"},
     "Replace-mark:%\nUsing POV-Ray comment rules...\nDecimals:0\n",
     -1,
     '%',
     CommentRule::povray,
     "",
     0},
    {{"/R#", "/F3"},
     "Replace-mark:#\nDecimals:3\n",
     -1,
     '#',
     CommentRule::none,
     "",
     3},
    {{"/R@", "/R\""},
     "Replace-mark:@\nReplace-mark:\"\n",
     -1,
     '"',
     CommentRule::none,
     "",
     3},
    {{"/F9", "/F1"},
     "Decimals:9\nDecimals:1\n",
     -1,
     '#',
     CommentRule::none,
     "",
     1},
    // The last P or I option decides.
    {{"/IVORT", "/P"},
     "Using VORT comment marks...\nUsing POV-Ray comment rules...\n",
     -1,
     '#',
     CommentRule::povray,
     "/*",
     3},
    {{"/P", "/IDKB"},
     "Using POV-Ray comment rules...\nUsing DKB comment marks...\n",
     -1,
     '#',
     CommentRule::marks,
     "{",
     3},
    {{"/P", "/Ix"},
     "Using POV-Ray comment rules...\n",
     -1,
     '#',
     CommentRule::marks,
     "",
     3},
    {{"/IVORT", "/P", "/Ix"},
     "Using VORT comment marks...\nUsing POV-Ray comment rules...\n",
     -1,
     '#',
     CommentRule::marks,
     "/*",
     3},
    {{"/IVORT", "/P", "/Ix", "/P"},
     "Using VORT comment marks...\nUsing POV-Ray comment rules...\n"
     "Using POV-Ray comment rules...\n",
     -1,
     '#',
     CommentRule::povray,
     "/*",
     3},
    // Bad values end the run at once.
    {{"/R", "/Dlater"},
     "Replace-mark must be one character ! Terminating...\n",
     1,
     '#',
     CommentRule::none,
     "",
     3},
    {{"/R@@"},
     "Replace-mark must be one character ! Terminating...\n",
     1,
     '#',
     CommentRule::none,
     "",
     3},
    {{"/R "},
     "Replace-mark must be one character ! Terminating...\n",
     1,
     '#',
     CommentRule::none,
     "",
     3},
    {{"/R\t"},
     "Replace-mark must be one character ! Terminating...\n",
     1,
     '#',
     CommentRule::none,
     "",
     3},
    {{"/R\r"},
     "Replace-mark must be one character ! Terminating...\n",
     1,
     '#',
     CommentRule::none,
     "",
     3},
    {{"/R@", "/R\n"},
     "Replace-mark:@\nReplace-mark must be one character ! Terminating...\n",
     1,
     '@',
     CommentRule::none,
     "",
     3},
    {{"/F"},
     "Decimals must be 0 to 9 ! Terminating...\n",
     1,
     '#',
     CommentRule::none,
     "",
     3},
    {{"/F10"},
     "Decimals must be 0 to 9 ! Terminating...\n",
     1,
     '#',
     CommentRule::none,
     "",
     3},
    {{"/Fx"},
     "Decimals must be 0 to 9 ! Terminating...\n",
     1,
     '#',
     CommentRule::none,
     "",
     3},
    {{"/F-1"},
     "Decimals must be 0 to 9 ! Terminating...\n",
     1,
     '#',
     CommentRule::none,
     "",
     3},
    {{"/F6", "/F 6"},
     "Decimals:6\nDecimals must be 0 to 9 ! Terminating...\n",
     1,
     '#',
     CommentRule::none,
     "",
     6},
};

TEST(ParseCommandLineTest, ReplaceMarkCommentRuleAndDecimals) {
  for (const SyntaxOptionCase& c : kSyntaxOptions) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed got = parse(c.args);
    EXPECT_EQ(c.status, got.status);
    EXPECT_EQ(c.output, got.output);
    EXPECT_EQ(c.replace_mark, got.ctx.syntax.replace_mark);
    EXPECT_EQ(c.comment_rule, got.ctx.syntax.comment_rule);
    EXPECT_EQ(c.comment_start, got.ctx.syntax.marks.comment_start);
    // The decimals are in the context itself, not in its syntax part with the replace mark and the
    // comment rule.
    EXPECT_EQ(c.decimals, got.ctx.decimals);
  }
}

}  // namespace

}  // namespace korvel
