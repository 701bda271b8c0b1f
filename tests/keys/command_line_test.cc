/*
 * Checks how the argument list of the keys program is turned into options, and how a bad or
 * informational line ends the run instead. Two tables hold the cases, one of lines that yield
 * options and one of lines that stop with a status and a text. Each table has its own test, and a
 * third test crosses the two to show that a stopped parse leaves nothing behind. The last test
 * checks the rule for the default output name directly.
 */
#include "keys/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

namespace korvel {

namespace {

// A command line that is read to the end, and the options it gives.
struct GoodLine {
  // Without the program's name: an empty list means that no key file was given.
  std::vector<std::string> args;
  std::string key_file;
  std::string output;
  bool rows_only;
  // Empty when the option is absent, which stays unambiguous because `--manifest=` is refused.
  std::string manifest;
};

// An explicit `-o ""` stays empty rather than falling back to k.arr, a repeated `-o` takes the
// last value, and `--out` works as a short form of `--output`.
const GoodLine kGoodLines[] = {
    {{"k.key"}, "k.key", "k.arr", false, ""},
    {{"in/keys.txt"}, "in/keys.txt", "in/keys.txt.arr", false, ""},
    {{"-o", "-", "k.key"}, "k.key", "-", false, ""},
    {{"-oa.arr", "k.key"}, "k.key", "a.arr", false, ""},
    {{"k.key", "--output=a.arr"}, "k.key", "a.arr", false, ""},
    {{"--output", "a.arr", "k.key"}, "k.key", "a.arr", false, ""},
    {{"--out", "a.arr", "k.key"}, "k.key", "a.arr", false, ""},
    {{"-o", "a.arr", "-o", "b.arr", "k.key"}, "k.key", "b.arr", false, ""},
    {{"-o", "", "k.key"}, "k.key", "", false, ""},
    {{"--rows", "k.key"}, "k.key", "k.arr", true, ""},
    {{"k.key", "--manifest=m.tsv"}, "k.key", "k.arr", false, "m.tsv"},
    {{"--manifest", "m.tsv", "-o-", "k.key"}, "k.key", "-", false, "m.tsv"},
    {{"--", "-k.key"}, "-k.key", "-k.arr", false, ""},
    {{"--", "--help"}, "--help", "--help.arr", false, ""},
};

// A command line that ends the run, with its status and text.
struct EndingLine {
  std::vector<std::string> args;
  int status;
  std::string text;
};

// Must stay above kEndingLines, which copies it while the file's globals are initialised in order.
const std::string kTryHelp = "Try 'korvel-keys --help' for more information.\n";

const EndingLine kEndingLines[] = {
    {{"--help", "k.key"}, 0, keys_usage_text()},
    {{"k.key", "--version"}, 0, "korvel-keys " KORVEL_VERSION "\n"},
    {{}, 2, "korvel-keys: no key file named\n" + kTryHelp},
    {{"a.key", "b.key"},
     2,
     "korvel-keys: one key file at a time, not also 'b.key'\n" + kTryHelp},
    {{"-xo", "a.arr", "k.key"},
     2,
     "korvel-keys: unknown option '-x'\n" + kTryHelp},
    {{"--bogus=1", "k.key"},
     2,
     "korvel-keys: unknown option '--bogus=1'\n" + kTryHelp},
    {{"--rows=1", "k.key"},
     2,
     "korvel-keys: option '--rows' takes no argument\n" + kTryHelp},
    {{"k.key", "-o"},
     2,
     "korvel-keys: option '-o' needs an argument\n" + kTryHelp},
    {{"k.key", "--manifest"},
     2,
     "korvel-keys: option '--manifest' needs an argument\n" + kTryHelp},
    {{"--manifest=", "k.key"},
     2,
     "korvel-keys: option '--manifest' needs a name\n" + kTryHelp},
};

void expect_options(const GoodLine& line) {
  Outcome got = capture([&](std::ostream&) {
    const KeysOptions options = parse_keys_command_line(line.args);
    EXPECT_EQ(line.key_file, options.key_file);
    EXPECT_EQ(line.output, options.output);
    EXPECT_EQ(line.rows_only, options.rows_only);
    EXPECT_EQ(line.manifest, options.manifest);
  });
  // -1 means the parser returned. Had it ended the run, the checks inside the lambda would be
  // skipped, and this one would fail instead.
  EXPECT_EQ(-1, got.status);
  EXPECT_EQ("", got.output);
}

TEST(KeysCommandLineTest, GoodLinesGiveTheirOptions) {
  for (const GoodLine& line : kGoodLines) {
    SCOPED_TRACE(testing::PrintToString(line.args));
    expect_options(line);
  }
}

TEST(KeysCommandLineTest, HelpVersionAndUsageErrorsEndTheRun) {
  for (const EndingLine& line : kEndingLines) {
    SCOPED_TRACE(testing::PrintToString(line.args));
    Outcome got =
        capture([&](std::ostream&) { parse_keys_command_line(line.args); });
    EXPECT_EQ(line.status, got.status);
    EXPECT_EQ(line.text, got.output);
  }
}

// getopt keeps where it stopped, even within "-xo"; each command line is
// read afresh all the same.
TEST(KeysCommandLineTest, EachLineIsReadAfreshAfterOneThatEndedTheRun) {
  for (const EndingLine& ending : kEndingLines) {
    SCOPED_TRACE(testing::PrintToString(ending.args));
    for (const GoodLine& line : kGoodLines) {
      SCOPED_TRACE(testing::PrintToString(line.args));
      // Repeated before every good line, so each of the 140 pairs starts right after a stopped
      // parse.
      capture([&](std::ostream&) { parse_keys_command_line(ending.args); });
      expect_options(line);
    }
  }
}

TEST(KeysCommandLineTest, DefaultArrayNameReplacesOnlyAFinalDotKey) {
  // The match is case-sensitive and strips one suffix: a.key.key gives a.key.arr, while a.KEY just
  // gains .arr.
  const std::pair<const char*, const char*> cases[] = {
      {"k.key", "k.arr"},
      {"keys.txt", "keys.txt.arr"},
      {".key", ".arr"},
      {"key", "key.arr"},
      {"a.key.key", "a.key.arr"},
      {"a.KEY", "a.KEY.arr"},
      {"dir.key/k", "dir.key/k.arr"},
  };
  for (const auto& [key_file, array_file] : cases) {
    EXPECT_EQ(array_file, default_array_name(key_file)) << key_file;
  }
}

}  // namespace

}  // namespace korvel
