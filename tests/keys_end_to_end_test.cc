// End-to-end cases of korvel-keys: the real binary runs in a fresh
// temporary folder holding the case's input files; standard output,
// standard error, the exit status and every file of the folder afterwards
// are compared byte for byte. The examples' key files are run too, and the
// array file of one is read by korvel.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "korvel_process.h"
#include "test_util.h"

namespace {

// A file of the folder; a name that ends in '/' is a folder.
struct File {
  // Relative to the case's folder, and never empty, since check_case reads its last character to
  // tell a folder from a file.
  std::string name;
  // Left empty for a folder. check_case doesn't use it to create the folder but does enter it in
  // the expected listing.
  std::string contents;
};
using Files = std::vector<File>;

// One row of kRuns. The rows are filled in by position, so a field moved or added here has to be
// moved or added in each row as well.
struct Case {
  const char* what;
  std::vector<std::string> args;
  // Created in the order listed, so a folder stands before the files inside it.
  Files inputs;        // the folder before the run
  std::string output;  // all of standard output
  std::string error;   // all of standard error
  // In kRuns, 2 goes with a command line that can't be used and 1 with a run that fails over a
  // file or its contents.
  int status;
  // Laid over the inputs, so a file named in both is expected with these contents. An empty list
  // claims that the run leaves the folder as it found it.
  Files written;  // the files the run creates or replaces, with contents
};

// Runs korvel-keys to its end with nothing but arguments. Tests that need another user, a size
// limit, a different standard output or a process still running fill in a KorvelRun themselves.
KorvelResult run_keys(const std::string& folder,
                      const std::vector<std::string>& args) {
  KorvelRun run;
  run.program = KORVEL_KEYS_BINARY;
  run.args = args;
  run.capture_error = true;
  return run_korvel(folder, run);
}

// Builds the expected folder while laying out the inputs, runs the program once, then compares.
// The checks are EXPECTs, so a wrong status doesn't hide a wrong message or a stray file.
void check_case(const Case& c) {
  // Has to come before the first write: the names below are relative and are meant to land in this
  // fresh folder.
  ScopedTempDir dir;
  Folder expected;
  for (const File& file : c.inputs) {
    if (file.name.back() == '/') {
      std::filesystem::create_directories(file.name);
    } else {
      write_file(file.name, file.contents);
    }
    expected[file.name] = file.contents;
  }
  // Comes after the inputs so that new contents win: with k.arr given as "old" and also listed as
  // written, the made text is what is expected.
  for (const File& file : c.written) expected[file.name] = file.contents;
  const KorvelResult got = run_keys(dir.path(), c.args);
  EXPECT_EQ(c.output, got.output);
  EXPECT_EQ(c.error, got.error);
  EXPECT_EQ(c.status, got.status);
  expect_files(expected, dir.path());
}

// x has keys at frames 1 and 3, so frame 2 falls halfway, at 0.5. y has a single key and holds -2
// throughout. kArray is the table these lines give.
const std::string kKeys = "frames 3\nx 1:0 3:1\ny 1:-2\n";
// The first column is as wide as its longest value, here 0.5, plus two spaces. This string and
// kKeys must stay above kRuns, whose rows copy them while the file's constants are initialised in
// order.
const std::string kArray =
    "x/y, 3\n"
    "0    -2\n"
    "0.5  -2\n"
    "1    -2\n";
// Takes the key file's name without its folder: in/keys.txt is expected to appear as keys.txt in
// the first line.
std::string made_from(const std::string& name) {
  return "# made by korvel-keys from " + name + " #\n" + kArray;
}

// Compared byte for byte with what --help prints, so a change to the help text has to be made here
// too.
const std::string kUsage =
    "Usage: korvel-keys [-o OUT] FILE.key\n"
    "Writes the array file of the keyframes or the sweep in FILE.key, for "
    "korvel.\n"
    "By default it goes to FILE.arr beside FILE.key.\n"
    "\n"
    "  -o, --output=OUT  write the array file to OUT ('-': standard output)\n"
    "      --rows        print the number of rows and write nothing\n"
    "      --help        print this help and exit\n"
    "      --version     print the version and exit\n";
// Ends the message of each status 2 case. Failures with status 1 don't carry it.
const std::string kTryHelp = "Try 'korvel-keys --help' for more information.\n";

// Some expected numbers can be worked out. The sweep counts 15 rows, as 3 values of a meet 5 of b
// (0, 0.25, 0.5, 0.75, 1). The spline case has keys within the float range, about 3.4028e38, but
// overshoots between them: a cubic leaving 3e38 at frame 5 with slope 0.75e38 and arriving level
// at frame 9 gives 3e38 * (1 + 0.25 * 0.75 * 0.75) = 3.421875e38 at frame 6. Positions in messages
// are line and column from 1: in "x 1:0 3:1 ease" the word starts at column 11.
const Case kRuns[] = {
    {"the array file beside the key file, .key replaced by .arr",
     {"k.key"},
     {{"k.key", kKeys}},
     "",
     "",
     0,
     {{"k.arr", made_from("k.key")}}},
    {".arr added to a name without .key, in a folder",
     {"in/keys.txt"},
     {{"in/", ""}, {"in/keys.txt", kKeys}},
     "",
     "",
     0,
     {{"in/keys.txt.arr", made_from("keys.txt")}}},
    {"-o names the array file",
     {"-o", "out/a.arr", "k.key"},
     {{"out/", ""}, {"k.key", kKeys}},
     "",
     "",
     0,
     {{"out/a.arr", made_from("k.key")}}},
    {"--output=, after the key file",
     {"k.key", "--output=a.arr"},
     {{"k.key", kKeys}},
     "",
     "",
     0,
     {{"a.arr", made_from("k.key")}}},
    {"-o - writes standard output",
     {"-o-", "k.key"},
     {{"k.key", kKeys}},
     made_from("k.key"),
     "",
     0,
     {}},
    {"an array file that is there is replaced",
     {"k.key"},
     {{"k.key", kKeys}, {"k.arr", "old"}},
     "",
     "",
     0,
     {{"k.arr", made_from("k.key")}}},
    {"'--' ends the options",
     {"--", "-k.key"},
     {{"-k.key", kKeys}},
     "",
     "",
     0,
     {{"-k.arr", made_from("-k.key")}}},
    {"--help", {"--help", "no.key"}, {}, kUsage, "", 0, {}},
    {"--version", {"--version"}, {}, "korvel-keys 1.3.0\n", "", 0, {}},
    {"no argument",
     {},
     {},
     "",
     "korvel-keys: no key file named\n" + kTryHelp,
     2,
     {}},
    {"two key files",
     {"a.key", "b.key"},
     {{"a.key", kKeys}},
     "",
     "korvel-keys: one key file at a time, not also 'b.key'\n" + kTryHelp,
     2,
     {}},
    {"an unknown option",
     {"-x", "k.key"},
     {{"k.key", kKeys}},
     "",
     "korvel-keys: unknown option '-x'\n" + kTryHelp,
     2,
     {}},
    {"an unknown option among short ones",
     {"-xo", "a.arr", "k.key"},
     {{"k.key", kKeys}},
     "",
     "korvel-keys: unknown option '-x'\n" + kTryHelp,
     2,
     {}},
    {"an unknown long option",
     {"--out", "a", "--bogus=1", "k.key"},
     {{"k.key", kKeys}},
     "",
     "korvel-keys: unknown option '--bogus=1'\n" + kTryHelp,
     2,
     {}},
    {"an argument to --version",
     {"--version=2"},
     {},
     "",
     "korvel-keys: option '--version' takes no argument\n" + kTryHelp,
     2,
     {}},
    {"-o without its argument",
     {"k.key", "-o"},
     {{"k.key", kKeys}},
     "",
     "korvel-keys: option '-o' needs an argument\n" + kTryHelp,
     2,
     {}},
    {"--output without its argument",
     {"k.key", "--output"},
     {{"k.key", kKeys}},
     "",
     "korvel-keys: option '--output' needs an argument\n" + kTryHelp,
     2,
     {}},
    {"a key file that is not there",
     {"none.key"},
     {},
     "",
     "korvel-keys: none.key: No such file or directory\n",
     1,
     {}},
    {"a key file that is a folder",
     {"dir.key"},
     {{"dir.key/", ""}},
     "",
     "korvel-keys: dir.key: Is a directory\n",
     1,
     {}},
    {"a fault in the key file leaves the array file as it was",
     {"k.key"},
     {{"k.key", "frames 3\nx 1:0 3:1 ease\n"}, {"k.arr", "old"}},
     "",
     "korvel-keys: k.key:2:11: curve word 'ease' without a key after it\n",
     1,
     {}},
    {"a value beyond the float range writes nothing",
     {"-o", "-", "k.key"},
     {{"k.key", "frames 9\nx 1:-3e38 spline 5:3e38 spline 9:3e38\n"}},
     "",
     "korvel-keys: k.key:2:1: 'x' reaches 3.421875e+38 at frame 6, beyond "
     "the float range\n",
     1,
     {}},
    {"--rows prints the row count and writes nothing",
     {"--rows", "k.key"},
     {{"k.key", kKeys}},
     "3\n",
     "",
     0,
     {}},
    {"--rows of a sweep, with -o, which it leaves unwritten",
     {"s.key", "-o", "s.arr", "--rows"},
     {{"s.key", "sweep\na 1 2 3\nb 0 to 1 step 0.25\n"}},
     "15\n",
     "",
     0,
     {}},
    {"--rows computes no value, so none is beyond the float range",
     {"--rows", "k.key"},
     {{"k.key", "frames 9\nx 1:-3e38 spline 5:3e38 spline 9:3e38\n"}},
     "9\n",
     "",
     0,
     {}},
    {"--rows reports a fault in the key file as a real run does",
     {"--rows", "k.key"},
     {{"k.key", "frames 3\nx 1:0 4:1\n"}},
     "",
     "korvel-keys: k.key:2:7: the frame of a key is a whole number from 1 to "
     "3, "
     "not '4'\n",
     1,
     {}},
    {"an array file in a folder that is not there",
     {"-o", "nowhere/a.arr", "k.key"},
     {{"k.key", kKeys}},
     "",
     "korvel-keys: nowhere/a.arr: No such file or directory\n",
     1,
     {}},
    {"an array file that is a folder",
     {"-o", "out", "k.key"},
     {{"out/", ""}, {"k.key", kKeys}},
     "",
     "korvel-keys: out: Is a directory\n",
     1,
     {}},
    {"an array file that would replace the key file",
     {"-o", "k.key", "k.key"},
     {{"k.key", kKeys}},
     "",
     "korvel-keys: k.key: is the key file itself, which the array file "
     "cannot replace\n",
     1,
     {}},
    {"an array file named as the key file by another path",
     {"-o", "./in/../k.key", "k.key"},
     {{"in/", ""}, {"k.key", kKeys}},
     "",
     "korvel-keys: ./in/../k.key: is the key file itself, which the array "
     "file cannot replace\n",
     1,
     {}},
};

TEST(KeysEndToEndTest, Runs) {
  for (const Case& c : kRuns) {
    // All rows fail at the same lines of check_case, so the trace is what tells which one it was.
    SCOPED_TRACE(c.what);
    check_case(c);
  }
}

// Neither link can be recognised by its name: the hard link is a second name of the same file, and
// the symbolic one leads to it. Both have to be refused, and both have to survive as links.
TEST(KeysEndToEndTest, NoLinkToTheKeyFileIsReplaced) {
  ScopedTempDir dir;
  write_file("k.key", kKeys);
  ASSERT_EQ(0, ::link("k.key", "hard.arr"));
  ASSERT_EQ(0, ::symlink("k.key", "soft.arr"));
  for (const char* name : {"hard.arr", "soft.arr"}) {
    SCOPED_TRACE(name);
    const KorvelResult got = run_keys(dir.path(), {"k.key", "-o", name});
    EXPECT_EQ("", got.output);
    EXPECT_EQ(std::string("korvel-keys: ") + name +
                  ": is the key file itself, which the array file cannot "
                  "replace\n",
              got.error);
    EXPECT_EQ(1, got.status);
  }
  // folder_contents would list the link under its target's name.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename());
  }
  // A directory iterator gives its entries in no set order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"hard.arr", "k.key", "soft.arr"}), names);
  EXPECT_EQ("k.key", std::filesystem::read_symlink("soft.arr"));
  EXPECT_EQ(kKeys, folder_contents(".").at("k.key"));
  // The two names are k.key and hard.arr; a symbolic link isn't counted. Had hard.arr been
  // replaced by a new file, the count would have dropped to 1.
  EXPECT_EQ(2u, std::filesystem::hard_link_count("k.key"));
}

// Ties the two example files together: an edit to bounce.key, or to the way arrays are written,
// calls for a new bounce.arr.
TEST(KeysEndToEndTest, TheBounceExampleIsMadeFromItsKeyFile) {
  ScopedTempDir dir;
  write_file("bounce.key", example("bounce.key"));
  const KorvelResult got = run_keys(dir.path(), {"bounce.key"});
  EXPECT_EQ("", got.error);
  EXPECT_EQ(0, got.status);
  expect_files({{"bounce.key", example("bounce.key")},
                {"bounce.arr", example("bounce.arr")}},
               dir.path());
}

TEST(KeysEndToEndTest, KorvelReadsTheSweepExample) {
  ScopedTempDir dir;
  write_file("sweep.key", example("sweep.key"));
  write_file("ball.dat", example("ball.dat"));
  const KorvelResult keys = run_keys(dir.path(), {"sweep.key"});
  EXPECT_EQ("", keys.error);
  // An ASSERT, because korvel has no array file to read if this run failed.
  ASSERT_EQ(0, keys.status);
  // The program is left unset here, which runs korvel itself and not korvel-keys.
  KorvelRun run;
  // The names go without extensions; the expected output shows them completed to ball.dat and
  // sweep.arr.
  run.args = {"/Dball", "/Asweep", "/C9", "/Oball", "/IDKB"};
  const KorvelResult got = run_korvel(dir.path(), run);
  EXPECT_EQ(
      "Data-name:ball.dat\nArrayfile:sweep.arr\nNumber of scenes "
      "requested:9\nOutput-name:ball\nUsing DKB comment marks...\n"
      "3 Variables found from data-file after quick scan...\n"
      "2 real variables found from data-file (duplicates not included)\n"
      "\n9 datafiles generated.\n",
      got.output);
  EXPECT_EQ(0, got.status);
  Folder want = {{"sweep.key", example("sweep.key")},
                 {"ball.dat", example("ball.dat")},
                 {"sweep.arr",
                  "# made by korvel-keys from sweep.key #\n"
                  "radius/height, 9\n"
                  "0.5   1\n0.5   1.5\n0.5   2\n"
                  "0.75  1\n0.75  1.5\n0.75  2\n"
                  "1     1\n1     1.5\n1     2\n"}};
  const char* radii[] = {"0.500", "0.750", "1.000"};
  const char* heights[] = {"1.000", "1.500", "2.000"};
  for (int r = 0; r < 3; ++r) {
    for (int h = 0; h < 3; ++h) {
      // Scenes are numbered from 1 in row order, with the height changing fastest: r = 1 and h = 2
      // give ball6.dat, from the sixth row, 0.75 and 2. ball_scene takes the height first, though
      // the radius is the first column.
      want["ball" + std::to_string(3 * r + h + 1) + ".dat"] =
          ball_scene(heights[h], radii[r]);
    }
  }
  expect_files(want, dir.path());
}

// Runs the same key file twice and expects the second run not to touch a.arr, then changes the key
// file and expects a replacement.
TEST(KeysEndToEndTest, AnArrayFileThatHoldsItsTextIsLeftAsItIs) {
  ScopedTempDir dir;
  write_file("a.key", "frames 3\nx 1:0 3:1\n");
  ASSERT_EQ(0, run_keys(dir.path(), {"a.key"}).status);
  struct stat first;
  ASSERT_EQ(0, ::stat("a.arr", &first));
  const std::string text = folder_contents(".")["a.arr"];
  ::usleep(20000);  // so that a write would move the time stamps

  ASSERT_EQ(0, run_keys(dir.path(), {"a.key"}).status);
  struct stat again;
  ASSERT_EQ(0, ::stat("a.arr", &again));
  // The same inode shows that no new file took the name, and the unchanged time stamps that the
  // old one wasn't rewritten in place with equal text.
  EXPECT_EQ(first.st_ino, again.st_ino);
  EXPECT_EQ(first.st_mtim.tv_nsec, again.st_mtim.tv_nsec);
  EXPECT_EQ(first.st_ctim.tv_nsec, again.st_ctim.tv_nsec);
  EXPECT_EQ(text, folder_contents(".")["a.arr"]);

  write_file("a.key", "frames 3\nx 1:0 3:2\n");
  ASSERT_EQ(0, run_keys(dir.path(), {"a.key"}).status);
  ASSERT_EQ(0, ::stat("a.arr", &again));
  // A new inode shows that the text came in by way of another file, not by overwriting the old
  // one.
  EXPECT_NE(first.st_ino, again.st_ino);
  EXPECT_NE(text, folder_contents(".")["a.arr"]);
}

TEST(KeysEndToEndTest, AKeyFileNamedByAnyLongNameIsNotReplaced) {
  ScopedTempDir dir;
  write_file("k.key", kKeys);
  std::string name;
  // Each "./" stays in the same folder, so the name still leads to k.key. It comes to 2100 * 2 + 5
  // = 4205 bytes, over Linux's limit of 4096, yet the expected message is the one about the key
  // file and not one about the name's length.
  for (int k = 0; k < 2100; ++k) name += "./";
  name += "k.key";  // longer than a path may be when given whole
  const KorvelResult got = run_keys(dir.path(), {"-o", name, "k.key"});
  EXPECT_EQ(1, got.status);
  EXPECT_EQ("korvel-keys: " + name +
                ": is the key file itself, which the array file cannot "
                "replace\n",
            got.error);
  expect_files({{"k.key", kKeys}}, dir.path());
}

// A failure to write standard output, help and version included, is told
// on standard error and gives status 1.
TEST(KeysEndToEndTest, AFailureOfStandardOutputGivesStatus1) {
  struct OutputCase {
    std::vector<std::string> args;
    Stdout to;
    const char* error;
  };
  const OutputCase cases[] = {
      {{"--help"},
       Stdout::full_device,
       "korvel-keys: standard output: No space left on device\n"},
      {{"--version"},
       Stdout::closed,
       "korvel-keys: standard output: Bad file descriptor\n"},
      {{"-o", "-", "k.key"},
       Stdout::full_device,
       "korvel-keys: standard output: No space left on device\n"},
  };
  for (const OutputCase& c : cases) {
    // Uses the first argument as the label, so a case needs at least one.
    SCOPED_TRACE(c.args[0]);
    ScopedTempDir dir;
    // Only the "-o -" case reads it; the other two print their text without a key file.
    write_file("k.key", kKeys);
    KorvelRun run;
    run.program = KORVEL_KEYS_BINARY;
    run.args = c.args;
    run.capture_error = true;
    run.stdout_to = c.to;
    const KorvelResult got = run_korvel(dir.path(), run);
    EXPECT_EQ(1, got.status);
    EXPECT_EQ(c.error, got.error);
  }
}

TEST(KeysEndToEndTest, AFileSizeLimitIsAWriteError) {
  ScopedTempDir dir;
  write_file("k.key", kKeys);
  write_file("k.arr", "old");
  KorvelRun run;
  run.program = KORVEL_KEYS_BINARY;
  run.args = {"k.key"};
  run.capture_error = true;
  // The message is 35 bytes with its newline and the array file 66, so the limit has to stay
  // between the two if either text changes.
  run.file_size_limit = 50;  // the message fits, the array file not
  const KorvelResult got = run_korvel(dir.path(), run);
  EXPECT_EQ(1, got.status);
  EXPECT_EQ("korvel-keys: k.arr: File too large\n", got.error);
  // The old array file is intact and no partly written file is left beside it.
  expect_files({{"k.key", kKeys}, {"k.arr", "old"}}, dir.path());
}

TEST(KeysEndToEndTest, AStoppedRunLeavesNoTemporaryFile) {
  ScopedTempDir dir;
  // Nine million rows: long enough to be stopped while it writes.
  write_file("k.key", "sweep\na 1 to 3000 step 1\nb 1 to 3000 step 1\n");
  write_file("k.arr", "old");  // replaced through a temporary file
  KorvelRun run;
  run.program = KORVEL_KEYS_BINARY;
  run.args = {"k.key"};
  // Starts the run without waiting for it, so that the test can watch the folder meanwhile;
  // finish() collects the result.
  KorvelProcess process(dir.path(), run);
  ASSERT_GT(process.pid(), 0);
  // Waits for the temporary file, then stops the run.
  bool seen = false;
  // Polls about once a millisecond and gives up after 60000 tries, a minute or somewhat more, so a
  // run that never makes the file fails the test instead of hanging it.
  for (int k = 0; k < 60000 && !seen; ++k) {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      // rfind with position 0 can match only at the start, which makes this a test for the prefix.
      seen = seen || entry.path().filename().string().rfind(".korvel-", 0) == 0;
    }
    if (!seen) ::usleep(1000);
  }
  // Without the file in sight, the signal might come before there was anything to clean up, and
  // the test would prove nothing.
  ASSERT_TRUE(seen);
  ASSERT_EQ(0, ::kill(process.pid(), SIGTERM));
  // A death by signal is reported as 1000 plus its number, 1015 for SIGTERM, apart from exit
  // statuses, which end at 255. The run must therefore clean up and still die of the signal, not
  // exit normally.
  EXPECT_EQ(1000 + SIGTERM, process.finish().status);
  const std::map<std::string, std::string> want = {
      {"k.arr", "old"}, {"k.key", folder_contents(".")["k.key"]}};
  EXPECT_EQ(want, folder_contents("."));
}

// Run by a user who may not write the folder, a run whose array file
// holds its text already needs no temporary file and succeeds; one that
// must replace it fails.
TEST(KeysEndToEndTest, AnUnchangedArrayFileNeedsNoWritableFolder) {
  // Starting the program as another user takes root's rights.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run korvel as nobody";
  ScopedTempDir dir;
  write_file("a.key", "frames 3\nx 1:0 3:1\n");
  ASSERT_EQ(0, run_keys(dir.path(), {"a.key"}).status);
  // Lets the other user enter and list the folder but not create files in it. The two files are
  // made readable below, as the run has to read the key file and compare the array file's present
  // text.
  ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
  ASSERT_EQ(0, ::chmod("a.arr", 0644));
  ASSERT_EQ(0, ::chmod("a.key", 0644));
  struct stat first;
  ASSERT_EQ(0, ::stat("a.arr", &first));
  KorvelRun run;
  run.program = KORVEL_KEYS_BINARY;
  run.args = {"a.key"};
  run.capture_error = true;
  run.user = 65534;
  KorvelResult got = run_korvel(dir.path(), run);
  EXPECT_EQ(0, got.status);
  EXPECT_EQ("", got.error);
  struct stat again;
  ASSERT_EQ(0, ::stat("a.arr", &again));
  EXPECT_EQ(first.st_ino, again.st_ino);

  // Ending at 2 instead of 1 changes the rows, so a.arr no longer holds the right text. The same
  // run now needs a temporary file in a folder it can't write.
  write_file("a.key", "frames 3\nx 1:0 3:2\n");
  got = run_korvel(dir.path(), run);
  EXPECT_EQ(1, got.status);
  EXPECT_EQ("korvel-keys: a.arr: Permission denied\n", got.error);
  ASSERT_EQ(0, ::stat("a.arr", &again));
  // The refused run has left the file from root's first run in place.
  EXPECT_EQ(first.st_ino, again.st_ino);
}

}  // namespace
