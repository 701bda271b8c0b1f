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
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "folder_case.h"
#include "korvel_process.h"
#include "test_util.h"

namespace korvel {

namespace {

// Every case runs korvel-keys.
const Harness kHarness = {KORVEL_KEYS_BINARY, "/nonexistent", {}};

// Runs korvel-keys once in `folder` with `args` and hands back its status, output and error
// unchecked. The tests that use it look at links, inodes or a second run, which a FolderCase does
// not describe, so each has to check the result itself.
KorvelResult run_keys(const std::string& folder,
                      const std::vector<std::string>& args) {
  return run_korvel(folder, harness_run(kHarness, args));
}

// One track that moves and one that stands still: x goes from 0 at frame 1 to 1 at frame 3, so
// frame 2 gets 0.5, while y has a single key and holds -2 throughout.
const std::string kKeys = "frames 3\nx 1:0 3:1\ny 1:-2\n";
// What kKeys gives below the comment line. The first column is padded to its widest number, 0.5,
// and two blanks follow it, hence four blanks after the 0 and the 1.
const std::string kArray =
    "x/y, 3\n"
    "0    -2\n"
    "0.5  -2\n"
    "1    -2\n";
// The whole array file for kKeys. `name` is the key file's last name without its folder: the case
// that reads in/keys.txt expects keys.txt here. A sampled sweep's comment also holds its sweep
// line, so those cases write their text out instead.
std::string made_from(const std::string& name) {
  return "# made by korvel-keys from " + name + " #\n" + kArray;
}

// The whole of what --help prints, compared byte for byte, so a change to the program's help has
// to be made here as well.
const std::string kUsage =
    "Usage: korvel-keys [-o OUT] [--manifest=FILE] FILE.key\n"
    "Writes the array file of the keyframes or the sweep in FILE.key, for "
    "korvel.\n"
    "By default it goes to FILE.arr beside FILE.key.\n"
    "\n"
    "  -o, --output=OUT     write the array file to OUT ('-': standard "
    "output)\n"
    "      --manifest=FILE  also write FILE: the rows as a tab-separated "
    "table\n"
    "      --rows           print the number of rows and write nothing\n"
    "      --help           print this help and exit\n"
    "      --version        print the version and exit\n";
// The last line of each command-line error in kRuns. Those errors give status 2; a fault in a key
// file, or a file that cannot be read or written, gives status 1 and goes without this line.
const std::string kTryHelp = "Try 'korvel-keys --help' for more information.\n";

// Each case gives, in order: its title, the arguments, the input files (a name ending in '/' is a
// folder), standard output, standard error, the exit status, and the files the run makes or
// changes. Input files missing from the last list are expected to stay as they were: the case with
// a fault in the key file gives k.arr as "old" and lists nothing. An empty last list therefore
// also says that no array file or manifest was made.
const FolderCase kRuns[] = {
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
    {"--version",
     {"--version"},
     {},
     "korvel-keys " KORVEL_VERSION "\n",
     "",
     0,
     {}},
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
     {{"k.key", "frames 3\nx 1:0 4.5:1\n"}},
     "",
     "korvel-keys: k.key:2:7: the frame of a key is a whole number from "
     "-2147483648 to 2147483647, not '4.5'\n",
     1,
     {}},
    // The rows by splitmix64 and the stated formulas, worked out apart
    // from the code.
    {"a sampled sweep's array file records its sweep line",
     {"-o", "-", "study.key"},
     {{"study.key",
       "sweep latin 4 seed 7\nradius 0.5 to 1\nmat \"glass\" \"wood\"\n"}},
     "# made by korvel-keys from study.key: latin 4 seed 7 #\n"
     "radius/mat, 4\n"
     "0.80849415  \"wood\"\n"
     "0.9160096   \"glass\"\n"
     "0.5167823   \"glass\"\n"
     "0.67664266  \"wood\"\n",
     "",
     0,
     {}},
    {"--rows counts a sampled sweep's N rows",
     {"--rows", "s.key"},
     {{"s.key", "sweep random 2147483647 seed 1\nr 0 to 1\n"}},
     "2147483647\n",
     "",
     0,
     {}},
    {"a misspelt curve word gets the nearest suggested",
     {"k.key"},
     {{"k.key", "frames 3\nx 1:0 smoth 3:1\n"}},
     "",
     "korvel-keys: k.key:2:7: expected a key FRAME:VALUE or a curve word "
     "(linear, step, ease-in, ease-out, ease, spline, smooth, natural, "
     "bounce, back), not 'smoth'; did you mean 'smooth'?\n",
     1,
     {}},
    {"a sampled sweep without a seed",
     {"s.key"},
     {{"s.key", "sweep random 100\nr 0 to 1\n"}},
     "",
     "korvel-keys: s.key:1:17: a sampled sweep needs a seed, as in 'sweep "
     "random 100 seed 1'\n",
     1,
     {}},
    {"texts, frame numbers and a vector, quoted and aligned",
     {"-o", "-", "t.key"},
     {{"t.key",
       "frames 3  # a texture per frame\n"
       "tex  1:\"T_Stone1\" 2:\"T \\\"Wood\\\" #1\" then repeat\n"
       "img  number img%03d.png\n"
       "cam  1:<0, 1, -5> 3:<2, 1, -4>\n"}},
     "# made by korvel-keys from t.key #\n"
     "tex/img/cam.x/cam.y/cam.z, 3\n"
     "\"T_Stone1\"       \"img001.png\"  0  1  -5\n"
     "\"T \\\"Wood\\\" #1\"  \"img002.png\"  1  1  -4.5\n"
     "\"T_Stone1\"       \"img003.png\"  2  1  -4\n",
     "",
     0,
     {}},
    {"a curve between texts is refused at its word",
     {"t.key"},
     {{"t.key", "frames 3\ntex 1:\"a\" ease-in 3:\"b\"\n"}},
     "",
     "korvel-keys: t.key:2:11: texts do not move along a curve; write the "
     "keys alone\n",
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
    {"--manifest of tracks: 'frame', then the columns",
     {"--manifest=k.tsv", "k.key"},
     {{"k.key", kKeys}},
     "",
     "",
     0,
     {{"k.arr", made_from("k.key")},
      {"k.tsv", "frame\tx\ty\n1\t0\t-2\n2\t0.5\t-2\n3\t1\t-2\n"}}},
    {"--manifest of a sweep, beside standard output",
     {"-o", "-", "--manifest", "out/s.tsv", "s.key"},
     {{"out/", ""}, {"s.key", "sweep\na 1 2\nb 0 0.25 -1e-3\n"}},
     "# made by korvel-keys from s.key #\n"
     "a/b, 6\n"
     "1   0\n1   0.25\n1  -0.001\n2   0\n2   0.25\n2  -0.001\n",
     "",
     0,
     {{"out/s.tsv",
       "frame\ta\tb\n1\t1\t0\n2\t1\t0.25\n3\t1\t-0.001\n"
       "4\t2\t0\n5\t2\t0.25\n6\t2\t-0.001\n"}}},
    {"--manifest of texts: without their quotes and escapes",
     {"-o", "-", "--manifest=t.tsv", "t.key"},
     {{"t.key", "sweep\nt \"a b\" \"q\\\"x\"\nn 1 2\n"}},
     "# made by korvel-keys from t.key #\n"
     "t/n, 4\n"
     "\"a b\"   1\n\"a b\"   2\n\"q\\\"x\"  1\n\"q\\\"x\"  2\n",
     "",
     0,
     {{"t.tsv",
       "frame\tt\tn\n1\ta b\t1\n2\ta b\t2\n3\tq\"x\t1\n4\tq\"x\t2\n"}}},
    {"--manifest replaces a file that is there",
     {"k.key", "--manifest=k.tsv"},
     {{"k.key", kKeys}, {"k.tsv", "old"}},
     "",
     "",
     0,
     {{"k.arr", made_from("k.key")},
      {"k.tsv", "frame\tx\ty\n1\t0\t-2\n2\t0.5\t-2\n3\t1\t-2\n"}}},
    {"--rows writes no manifest",
     {"--rows", "--manifest=k.tsv", "k.key"},
     {{"k.key", kKeys}},
     "3\n",
     "",
     0,
     {}},
    {"a manifest that would replace the key file writes nothing",
     {"--manifest=./k.key", "k.key"},
     {{"k.key", kKeys}},
     "",
     "korvel-keys: ./k.key: is the key file itself, which the manifest "
     "cannot replace\n",
     1,
     {}},
    {"a manifest that would replace the array file writes nothing",
     {"--manifest=k.arr", "k.key"},
     {{"k.key", kKeys}},
     "",
     "korvel-keys: k.arr: is the array file, which the manifest cannot "
     "replace\n",
     1,
     {}},
    {"a manifest named as the array file by another path",
     {"-o", "a.arr", "--manifest=in/../a.arr", "k.key"},
     {{"in/", ""}, {"k.key", kKeys}, {"a.arr", "old"}},
     "",
     "korvel-keys: in/../a.arr: is the array file, which the manifest "
     "cannot replace\n",
     1,
     {}},
    {"a manifest in a folder that is not there, after the array file",
     {"--manifest=nowhere/k.tsv", "k.key"},
     {{"k.key", kKeys}},
     "",
     "korvel-keys: nowhere/k.tsv: No such file or directory\n",
     1,
     {{"k.arr", made_from("k.key")}}},
    {"--manifest with an empty name",
     {"--manifest=", "k.key"},
     {{"k.key", kKeys}},
     "",
     "korvel-keys: option '--manifest' needs a name\n" + kTryHelp,
     2,
     {}},
};

// Two of the expected figures can be worked out by hand. Three values of a with five of b (0,
// 0.25, 0.5, 0.75, 1) make the 15 rows that --rows prints. In the overflow case the spline's slope
// at frame 5 is 3e38 per four frames and at frame 9 it is 0, so frame 6, a quarter of the way
// along, gets 3e38 + 0.140625 * 3e38 = 3.421875e38, above the largest float, about 3.4028e38.
TEST(KeysEndToEndTest, Runs) {
  for (const FolderCase& c : kRuns) check_case(c, kHarness);
}

// Neither output name is the key file's own, and neither leads to it by a different path as in
// kRuns: one is a second name of the same inode, the other a symbolic link. Comparing names would
// miss both, so the refusal has to rest on which file the name reaches.
TEST(KeysEndToEndTest, NoLinkToTheKeyFileIsReplaced) {
  ScopedTempDir dir;
  write_file("k.key", kKeys);
  // The links are made by relative names while the run is given dir.path(), so this test needs the
  // temporary folder to be the current one.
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
  // The iterator yields entries in no fixed order, so the names are sorted before they are
  // compared. The full list also shows that no temporary file stayed behind.
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"hard.arr", "k.key", "soft.arr"}), names);
  // A replaced link would be a regular file, for which read_symlink throws; the stored target
  // shows that the link itself is still there.
  EXPECT_EQ("k.key", std::filesystem::read_symlink("soft.arr"));
  EXPECT_EQ(kKeys, folder_contents(".").at("k.key"));
  // Renaming a new file over hard.arr would leave the contents of k.key right but drop its link
  // count to 1, so the contents alone would not show the damage.
  EXPECT_EQ(2u, std::filesystem::hard_link_count("k.key"));
}

// The examples' array files are the ones their key files make.
TEST(KeysEndToEndTest, TheExamplesAreMadeFromTheirKeyFiles) {
  // The expected text is the array file kept in the examples, so a change in how korvel-keys lays
  // out its output fails here until those files are made again.
  for (const char* name : {"bounce", "loop", "orbit"}) {
    const std::string key = std::string(name) + ".key";
    check_case(
        {name,
         {key},
         {{key, example(key)}},
         "",
         "",
         0,
         {{std::string(name) + ".arr", example(std::string(name) + ".arr")}}},
        kHarness);
  }
}

// Every key file of examples/ is read and makes as many rows as --rows
// counts, its array file's comment naming it.
TEST(KeysEndToEndTest, EveryExampleKeyFileIsRead) {
  // The key files are found by listing the folder, so a new example is covered without a change
  // here; sorting keeps the order of the runs the same everywhere.
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(KORVEL_SOURCE_DIR "/examples")) {
    if (entry.path().extension() == ".key") {
      names.push_back(entry.path().filename());
    }
  }
  std::sort(names.begin(), names.end());
  // Without a lower bound, a wrong or empty folder would let the loop below pass with nothing
  // checked.
  EXPECT_GE(names.size(), 6u);
  ScopedTempDir dir;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    write_file(name, example(name));
    // The count is taken in a run of its own, which computes no values, and is then held against
    // the rows that the full run writes.
    const KorvelResult rows = run_keys(dir.path(), {"--rows", name});
    EXPECT_EQ("", rows.error);
    EXPECT_EQ(0, rows.status);
    const KorvelResult got = run_keys(dir.path(), {"-o", "-", name});
    EXPECT_EQ("", got.error);
    EXPECT_EQ(0, got.status);
    // Position 0 means that the output begins with this text. The rest of the line is left open,
    // because a sampled sweep puts its sweep line after the name.
    EXPECT_EQ(0u, got.output.find("# made by korvel-keys from " + name));
    const std::size_t lines = static_cast<std::size_t>(
        std::count(got.output.begin(), got.output.end(), '\n'));
    // Two lines are not rows: the comment and the header. The array file of kKeys, for instance,
    // has 5 lines and 3 rows. With fewer than two lines the unsigned subtraction wraps to a huge
    // number, which fails the comparison as it should.
    EXPECT_EQ(rows.output, std::to_string(lines - 2) + "\n");
  }
}

// Korvel reads the seamless loop's array file with orbit.dat: frame 24
// shows the outer moons at 345 degrees, one step short of frame 1's 0.
TEST(KeysEndToEndTest, KorvelReadsTheLoopExample) {
  // The loop has 24 frames of 360 / 24 = 15 degrees each, so frame n stands at (n - 1) * 15: 0 at
  // frame 1 and 345 at frame 24. A last frame at 360 would show the first picture twice when the
  // loop repeats.
  ScopedTempDir dir;
  write_file("loop.key", example("loop.key"));
  write_file("orbit.dat", example("orbit.dat"));
  const KorvelResult keys = run_keys(dir.path(), {"loop.key"});
  EXPECT_EQ("", keys.error);
  // Korvel needs the loop.arr that this run makes, so a failure ends the test here instead of
  // showing up as a confusing error from korvel.
  ASSERT_EQ(0, keys.status);
  KorvelRun run;
  run.args = {"/Dorbit", "/Aloop", "/C24", "/NA", "/R@", "/P"};
  const KorvelResult got = run_korvel(dir.path(), run);
  EXPECT_EQ(0, got.status) << got.output;
  EXPECT_NE(std::string::npos, got.output.find("24 datafiles generated."));
  const std::map<std::string, std::string> files = folder_contents(".");
  // The file number has two digits because 24 files are made. at() throws for a missing file,
  // which fails the test too.
  EXPECT_NE(std::string::npos,
            files.at("orbit24.dat").find("#debug concat(\"spin 345.000 //"));
  EXPECT_NE(std::string::npos,
            files.at("orbit01.dat").find("#debug concat(\"spin 0.000 //"));
}

// Korvel reads the sweeps' array files: every radius with every height,
// and each radius with its own height.
TEST(KeysEndToEndTest, KorvelReadsTheSweepExamples) {
  // `rows` holds indices into `radii` and `heights` below, radius first, one pair for each row of
  // the array file. The sweep crosses three radii with three heights, the radius changing slowest,
  // for 9 rows; pairs takes them side by side, for 3.
  const struct {
    std::string name;
    std::string array;
    std::vector<std::pair<int, int>> rows;  // radius and height of each
  } cases[] = {
      {"sweep",
       "radius/height, 9\n"
       "0.5   1\n0.5   1.5\n0.5   2\n"
       "0.75  1\n0.75  1.5\n0.75  2\n"
       "1     1\n1     1.5\n1     2\n",
       {{0, 0},
        {0, 1},
        {0, 2},
        {1, 0},
        {1, 1},
        {1, 2},
        {2, 0},
        {2, 1},
        {2, 2}}},
      {"pairs",
       "radius/height, 3\n0.5   1\n0.75  1.5\n1     2\n",
       {{0, 0}, {1, 1}, {2, 2}}},
  };
  // Korvel writes these values with three decimals, while the array file has the shortest form:
  // 0.5 there becomes 0.500 in a scene.
  const char* radii[] = {"0.500", "0.750", "1.000"};
  const char* heights[] = {"1.000", "1.500", "2.000"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const std::string key = c.name + ".key";
    write_file(key, example(key));
    write_file("ball.dat", example("ball.dat"));
    const KorvelResult keys = run_keys(dir.path(), {key});
    EXPECT_EQ("", keys.error);
    ASSERT_EQ(0, keys.status);
    // The number of scenes asked for equals the number of rows, so each row is used exactly once.
    const std::string count = std::to_string(c.rows.size());
    KorvelRun run;
    run.args = {"/Dball", "/A" + c.name, "/C" + count, "/Oball", "/IDKB"};
    const KorvelResult got = run_korvel(dir.path(), run);
    // The whole report is compared. It repeats the arguments, so the array file's name and the
    // count in it come from the case.
    EXPECT_EQ("Data-name:ball.dat\nArrayfile:" + c.name +
                  ".arr\nNumber of scenes requested:" + count +
                  "\nOutput-name:ball\nUsing DKB comment marks...\n"
                  "3 Variables found from data-file after quick scan...\n"
                  "2 real variables found from data-file (duplicates not "
                  "included)\n"
                  "\n" +
                  count + " datafiles generated.\n",
              got.output);
    EXPECT_EQ(0, got.status);
    // Everything the folder may hold at the end: both inputs, the array file and, added below, one
    // scene per row. A file too many fails the test as much as a missing one.
    Folder want = {{key, example(key)},
                   {"ball.dat", example("ball.dat")},
                   {c.name + ".arr",
                    "# made by korvel-keys from " + key + " #\n" + c.array}};
    // Scenes are numbered from 1 while `rows` counts from 0, and ball_scene is given the height
    // before the radius, the other way round from the pairs. In the sweep r = 5 is {1, 2}, so
    // ball6.dat has radius 0.750 and height 2.000.
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      want["ball" + std::to_string(r + 1) + ".dat"] =
          ball_scene(heights[c.rows[r].second], radii[c.rows[r].first]);
    }
    expect_files(want, dir.path());
  }
}

// Key files written before a comment ran to its line's end, with their
// comments at the ends of lines, give the array files they gave then
// (written by that release).
TEST(KeysEndToEndTest, OldKeyFilesGiveTheArrayFilesTheyGave) {
  // The cases put comments after frames, sweep and track lines, on lines of their own, as a lone
  // '#', and right against a key. The values pin the curves as well. In the last case x has slope
  // 2 / 2 = 1 at frame 1 and (-1 - 0) / (6 - 1) = -0.2 at frame 3, so frame 2 gets (0 + 2) / 2 + 2
  // * (1 + 0.2) / 8 = 1.3. Its y holds 1 before its first key and up to the step at frame 4.
  const struct {
    const char* key;
    const char* array;
  } cases[] = {
      {"# a ball #\nframes 5 # five #\nheight 1:2 ease-in 3:0 ease-out 5:1 # "
       "the drop #\nsquash 1:1 3:0.6 5:1\n",
       "height/squash, 5\n2     1\n1.5   0.8\n0     0.6\n0.75  0.8\n1     "
       "1\n"},
      {"# lights #\nsweep\nr 0.5 1 # radii #\nh 1 to 2 step 0.5 # heights "
       "#\n",
       "r/h, 6\n0.5  1\n0.5  1.5\n0.5  2\n1    1\n1    1.5\n1    2\n"},
      {"frames 6\nx 1:0 spline 3:2 spline 6:-1 #\n#\ny 2:1 step 4:3 ease "
       "6:0#end#\n",
       "x/y, 6\n 0           1\n 1.3         1\n 2           1\n 1.3555555   "
       "3\n 0.17777778  1.5\n-1           0\n"},
  };
  for (const auto& c : cases) {
    // The array text goes to standard output, so the list of files made is empty and the key file
    // is all that the folder may hold.
    check_case({c.key,
                {"-o", "-", "old.key"},
                {{"old.key", c.key}},
                std::string("# made by korvel-keys from old.key #\n") + c.array,
                "",
                0,
                {}},
               kHarness);
  }
}

// The rows of an array file that korvel-keys wrote, each a line of
// numbers, after its comment and its header.
std::vector<std::vector<double>> array_rows(const std::string& text) {
  // Text without a third line gives no rows, and the caller has to check how many it got before it
  // indexes them.
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  std::string line;
  // The comment and the header are dropped unread, one line each; a file without its comment would
  // lose its first row here.
  std::getline(in, line);
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream numbers(line);
    std::vector<double> row;
    // Reading stops at the first word that is not a number, so a quoted text would cut its row
    // short. This reader suits number columns only, and the caller checks the width of the rows.
    for (double value; numbers >> value;) row.push_back(value);
    rows.push_back(row);
  }
  return rows;
}

// 96 frames round a circle of radius 10 through 12 keys, the first again
// at frame 97: at constant speed the chords between the written frames,
// the last to the first included, are equal to within 10^-3 of each other
// whatever the curve; on the keys' own timing they are not.
TEST(KeysEndToEndTest, ConstantSpeedWritesEqualChordsRoundACircle) {
  // Each curve runs twice, with and without constant speed. The second run is the control: its
  // chords must differ clearly, or the equal chords of the first would prove nothing about
  // constant-speed.
  ScopedTempDir dir;
  for (const char* curve : {"smooth", "spline", "natural"}) {
    for (const bool constant : {true, false}) {
      SCOPED_TRACE(std::string(curve) + (constant ? " at constant speed" : ""));
      std::string key = "frames 96\ncam";
      for (int k = 0; k <= 12; ++k) {
        // The remainder gives key 12 the angle 0 again, so its text is the same as key 0's. An
        // angle of 2 pi would leave a rounding error in the sine, which could print as -0.000000.
        const double angle = 2 * M_PI * (k % 12) / 12;
        // A curve word stands between two keys, so none goes before the first.
        if (k > 0) key += std::string(" ") + curve;
        // Keys stand 8 frames apart, from frame 1 to frame 1 + 8 * 12 = 97. That is one past the
        // last frame written, so the step from frame 96 back to frame 1 is as long as the others.
        key += format(" %d:<%.6f, %.6f, 1>", 1 + 8 * k, 10 * std::cos(angle),
                      10 * std::sin(angle));
      }
      key += constant ? " constant-speed then repeat\n" : " then repeat\n";
      write_file("circle.key", key);
      const KorvelResult got = run_keys(dir.path(), {"-o", "-", "circle.key"});
      ASSERT_EQ(0, got.status) << got.error;
      const std::vector<std::vector<double>> rows = array_rows(got.output);
      // The loop below indexes `rows`, and minmax_element needs at least one chord to point at, so
      // a wrong count has to stop the test here.
      ASSERT_EQ(96u, rows.size());
      std::vector<double> chords;
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<double>& a = rows[r];
        // The remainder pairs the last row, 95, with row 0, which closes the circle.
        const std::vector<double>& b = rows[(r + 1) % rows.size()];
        ASSERT_EQ(3u, a.size());
        // The third coordinate is 1 in each key and adds nothing. On an exact circle each chord
        // would be 2 * 10 * sin(pi / 96), about 0.654.
        chords.push_back(std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]));
      }
      const auto [shortest, longest] =
          std::minmax_element(chords.begin(), chords.end());
      // The spread is relative to the longest chord, so the limits below do not depend on the
      // radius.
      const double spread = (*longest - *shortest) / *longest;
      // The two limits lie a factor of ten apart, so a spread between 1e-3 and 1e-2 fails in both
      // runs.
      if (constant) {
        EXPECT_LT(spread, 1e-3);
      } else {
        EXPECT_GT(spread, 1e-2);
      }
      // The first frame holds the first key either way.
      EXPECT_EQ((std::vector<double>{10, 0, 1}), rows[0]);
    }
  }
}

// korvel --text reads the texts of the array file that korvel-keys writes
// back as the bytes the key file gave: quotes, backslashes, blanks, '#',
// ',', '/' and bytes of 0x80 and above, beside the frame numbers and a
// number column.
TEST(KeysEndToEndTest, KorvelReadsItsTextsBackByteForByte) {
  ScopedTempDir dir;
  const std::string key =
      "frames 3\n"
      "tex 1:\"T_Stone1\" 2:\"a \\\"b\\\" # c, d/e\" 3:\"back\\\\slash \\n "
      "caf\xc3\xa9\"\n"
      "img number map%02d.png\n"
      "n 1:0 3:1\n";
  write_file("t.key", key);
  const KorvelResult keys = run_keys(dir.path(), {"t.key"});
  EXPECT_EQ("", keys.error);
  ASSERT_EQ(0, keys.status);
  // The '|' between the variables shows where each value ends, so a blank gained or lost at the
  // edge of a text would be seen.
  write_file("d.dat", "#tex#|#img#|#n#\n");
  KorvelRun run;
  run.args = {"/Dd", "/At", "/C3", "/Oout", "--text"};
  // Standard error is captured for the check below that it is empty; a warning about one of the
  // texts would fail the test even with status 0.
  run.capture_error = true;
  const KorvelResult got = run_korvel(dir.path(), run);
  EXPECT_EQ("", got.error);
  EXPECT_EQ(0, got.status);
  const Folder files = folder_contents(".");
  // The number column goes from 0 to 1 over three frames, hence 0.500 in the second file, and the
  // image names count from 1 with the frames.
  EXPECT_EQ("T_Stone1|map01.png|0.000\n", files.at("out1.dat"));
  EXPECT_EQ("a \"b\" # c, d/e|map02.png|0.500\n", files.at("out2.dat"));
  EXPECT_EQ("back\\slash \\n caf\xc3\xa9|map03.png|1.000\n",
            files.at("out3.dat"));
}

// Three runs with the same arguments: the first makes both files, the second finds them holding
// their text already, and the third has a changed key file and must replace both.
TEST(KeysEndToEndTest, AnArrayFileAndAManifestThatHoldTheirTextAreLeft) {
  ScopedTempDir dir;
  const std::vector<std::string> args = {"a.key", "--manifest=a.tsv"};
  const char* const names[] = {"a.arr", "a.tsv"};
  write_file("a.key", "frames 3\nx 1:0 3:1\n");
  ASSERT_EQ(0, run_keys(dir.path(), args).status);
  struct stat first[2];
  std::string texts[2];
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(0, ::stat(names[k], &first[k]));
    // operator[] gives an empty text for a missing file instead of throwing; the stat above has
    // already shown that the file is there.
    texts[k] = folder_contents(".")[names[k]];
  }
  ::usleep(20000);  // so that a write would move the time stamps

  ASSERT_EQ(0, run_keys(dir.path(), args).status);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(names[k]);
    struct stat again;
    ASSERT_EQ(0, ::stat(names[k], &again));
    // A file replaced through a temporary one gets a new inode, and one written in place gets new
    // time stamps, so the checks together rule out both ways of writing.
    EXPECT_EQ(first[k].st_ino, again.st_ino);
    EXPECT_EQ(first[k].st_mtim.tv_nsec, again.st_mtim.tv_nsec);
    EXPECT_EQ(first[k].st_ctim.tv_nsec, again.st_ctim.tv_nsec);
    EXPECT_EQ(texts[k], folder_contents(".")[names[k]]);
  }

  // The last key goes from 1 to 2, so the rows become 0, 1, 2 in place of 0, 0.5, 1, and both the
  // array file and the manifest have to change.
  write_file("a.key", "frames 3\nx 1:0 3:2\n");
  ASSERT_EQ(0, run_keys(dir.path(), args).status);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(names[k]);
    struct stat again;
    ASSERT_EQ(0, ::stat(names[k], &again));
    // The old file still exists while the new one is written beside it, so the two cannot share an
    // inode number.
    EXPECT_NE(first[k].st_ino, again.st_ino);
    EXPECT_NE(texts[k], folder_contents(".")[names[k]]);
  }
}

// A key file named by a name longer than PATH_MAX is read as any other.
TEST(KeysEndToEndTest, AKeyFileOfAnyLongNameIsRead) {
  ScopedTempDir dir;
  write_file("k.key", "frames 2\nx 1:0 2:1\n");
  std::string name;
  // 2100 times "./" is 4200 characters, beyond the 4096 of PATH_MAX on Linux, yet each step stays
  // in the same folder, so the name still means k.key. The system refuses such a name when it is
  // given whole.
  for (int k = 0; k < 2100; ++k) name += "./";
  name += "k.key";
  const KorvelResult got = run_keys(dir.path(), {"-o", "k.arr", name});
  EXPECT_EQ(0, got.status) << got.error;
  EXPECT_EQ("", got.error);
  // Only the header is looked for: one column and two rows show that the key file was found and
  // read.
  EXPECT_NE(std::string::npos, folder_contents(".")["k.arr"].find("x, 2\n"));
}

// The long name is the output here. If a name too long to look up were taken for a new file, the
// check against the key file would be passed over; the refusal shows that the name is followed to
// its end.
TEST(KeysEndToEndTest, AKeyFileNamedByAnyLongNameIsNotReplaced) {
  ScopedTempDir dir;
  write_file("k.key", kKeys);
  std::string name;
  for (int k = 0; k < 2100; ++k) name += "./";
  name += "k.key";  // longer than a path may be when given whole
  const KorvelResult got = run_keys(dir.path(), {"-o", name, "k.key"});
  EXPECT_EQ(1, got.status);
  // The message holds the name in full, all 4205 characters of it, so it must not be cut to a
  // fixed length.
  EXPECT_EQ("korvel-keys: " + name +
                ": is the key file itself, which the array file cannot "
                "replace\n",
            got.error);
  // The key file is unchanged, and no array file or temporary file stands beside it.
  expect_files({{"k.key", kKeys}}, dir.path());
}

// A failure to write standard output, help and version included, is told
// on standard error and gives status 1, the manifest not written.
TEST(KeysEndToEndTest, AFailureOfStandardOutputGivesStatus1) {
  const Files key = {{"k.key", kKeys}};
  // The last field of each case sets where standard output goes; the messages end in the system's
  // texts for ENOSPC, EBADF and EPIPE. In the pipe case the empty list of files shows that m.tsv
  // was not made: the array text comes first, and its failure ends the run.
  const FolderCase cases[] = {
      {"--help to a full device",
       {"--help"},
       key,
       "",
       "korvel-keys: standard output: No space left on device\n",
       1,
       {},
       {.stdout_to = Stdout::full_device}},
      {"--version with standard output closed",
       {"--version"},
       key,
       "",
       "korvel-keys: standard output: Bad file descriptor\n",
       1,
       {},
       {.stdout_to = Stdout::closed}},
      {"the array file to a full device",
       {"-o", "-", "k.key"},
       key,
       "",
       "korvel-keys: standard output: No space left on device\n",
       1,
       {},
       {.stdout_to = Stdout::full_device}},
      // No SIGPIPE: the run fails, and writes no manifest.
      {"the array file to a pipe whose reader is gone",
       {"-o", "-", "--manifest=m.tsv", "k.key"},
       key,
       "",
       "korvel-keys: standard output: Broken pipe\n",
       1,
       {},
       {.stdout_to = Stdout::broken_pipe}},
  };
  for (const FolderCase& c : cases) check_case(c, kHarness);
}

// The limit of 50 bytes lies between two lengths: the array file has 35 bytes of comment and 31 of
// table, 66 in all, while the error message has 35. A longer message or a shorter table would
// upset the case. Going over the limit raises SIGXFSZ, which ends a process by default, so status
// 1 with a message also shows that the run outlives the signal. The old k.arr stays whole.
TEST(KeysEndToEndTest, AFileSizeLimitIsAWriteError) {
  check_case({"the message fits the limit, the array file not",
              {"k.key"},
              {{"k.key", kKeys}, {"k.arr", "old"}},
              "",
              "korvel-keys: k.arr: File too large\n",
              1,
              {},
              {.file_size_limit = 50}},
             kHarness);
}

// A run ended by SIGTERM has to remove its temporary file first and leave the old array file
// alone.
TEST(KeysEndToEndTest, AStoppedRunLeavesNoTemporaryFile) {
  ScopedTempDir dir;
  // Nine million rows: long enough to be stopped while it writes.
  write_file("k.key", "sweep\na 1 to 3000 step 1\nb 1 to 3000 step 1\n");
  write_file("k.arr", "old");  // replaced through a temporary file
  // The process runs beside the test, where run_keys would wait for its end and leave no moment to
  // send the signal.
  KorvelProcess process(dir.path(), harness_run(kHarness, {"k.key"}));
  ASSERT_GT(process.pid(), 0);
  // Waits for the temporary file, then stops the run.
  bool seen = false;
  // The condition also sets `seen`, so the loop ends as soon as the file appears. It looks up to
  // 60000 times, a millisecond apart, which bounds the wait at about a minute plus the time the
  // looks take.
  for (int k = 0; k < 60000 && !(seen = temporary_file_in(".")); ++k) {
    ::usleep(1000);
  }
  // Without the temporary file the signal would come before or after the part under test, and the
  // comparison at the end would pass for nothing.
  ASSERT_TRUE(seen);
  ASSERT_EQ(0, ::kill(process.pid(), SIGTERM));
  // 1000 + SIGTERM stands for an end by that signal, not an exit status: after its cleanup the run
  // still dies of the signal. finish() has to come before the folder is compared, since the
  // cleanup may still be going on until then.
  EXPECT_EQ(1000 + SIGTERM, process.finish().status);
  // The key file's text is taken from the folder itself, so this compares the names present and
  // the old contents of k.arr, not the key file's contents.
  const std::map<std::string, std::string> want = {
      {"k.arr", "old"}, {"k.key", folder_contents(".")["k.key"]}};
  EXPECT_EQ(want, folder_contents("."));
}

// Run by a user who may not write the folder, a run whose array file
// holds its text already needs no temporary file and succeeds; one that
// must replace it fails.
TEST(KeysEndToEndTest, AnUnchangedArrayFileNeedsNoWritableFolder) {
  // Starting the run as another user takes root's rights, so the test is skipped for anyone else.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run korvel as nobody";
  ScopedTempDir dir;
  write_file("a.key", "frames 3\nx 1:0 3:1\n");
  // The first run is root's own and makes the a.arr that the other user's run will find.
  ASSERT_EQ(0, run_keys(dir.path(), {"a.key"}).status);
  // With these modes other users can enter the folder and read both files, but can neither create
  // a file in it nor rename one over a.arr.
  ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
  ASSERT_EQ(0, ::chmod("a.arr", 0644));
  ASSERT_EQ(0, ::chmod("a.key", 0644));
  struct stat first;
  ASSERT_EQ(0, ::stat("a.arr", &first));
  KorvelRun run = harness_run(kHarness, {"a.key"});
  run.user = 65534;
  KorvelResult got = run_korvel(dir.path(), run);
  EXPECT_EQ(0, got.status);
  EXPECT_EQ("", got.error);
  struct stat again;
  ASSERT_EQ(0, ::stat("a.arr", &again));
  // The same inode shows that the run succeeded by leaving the file alone, not by finding some way
  // to replace it.
  EXPECT_EQ(first.st_ino, again.st_ino);

  // Now the text differs, so the same run has to write. `run` is used again unchanged, which
  // leaves the key file as the only difference between success and failure.
  write_file("a.key", "frames 3\nx 1:0 3:2\n");
  got = run_korvel(dir.path(), run);
  EXPECT_EQ(1, got.status);
  // The message names the array file the user asked for, not a temporary file beside it.
  EXPECT_EQ("korvel-keys: a.arr: Permission denied\n", got.error);
  ASSERT_EQ(0, ::stat("a.arr", &again));
  EXPECT_EQ(first.st_ino, again.st_ino);
}

}  // namespace

}  // namespace korvel
