// Whole runs of korvel-status: each state of a frame on real files, the
// summary, --long, --todo, --todo=FILE and --make, every fault and usage
// error, bad input that must neither hang nor crash (FIFOs, folders, link
// circles, a 1 GB scene), and the makefile fragment run by make.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "png_bytes.h"
#include "status_case.h"
#include "test_util.h"

namespace korvel {
namespace {

// A whole PNG. The cases cut it at several places to show that a missing end is noticed wherever
// the cut falls: 33 bytes are the 8 of the signature and the 25 of the IHDR chunk, a cut exactly
// between two chunks.
const std::string kPng = small_png();
const std::string kTryHelp =
    "Try 'korvel-status --help' for more information.\n";

// A manifest of frame 1, scene f1.pov, with a text column.
const AgedFile kManifest = {"m.tsv", "frame\tscene\tmap\n1\tf1.pov\tmap01\n"};
const std::vector<std::string> kArgs = {"m.tsv"};

// Each case gives the arguments, the files, then the expected standard output, standard error and
// exit status. The number after a file's contents is its age, so a larger one is older: a scene of
// 10 with an image of 5 is done. An image that is there is checked for being broken first, then
// for being stale. Only without an image do the log and POV-Ray's state file count, as started,
// and with neither the frame is missing, even when its scene is absent too.
const StatusCase kStates[] = {
    {"done: the image newer than its scene",
     kArgs,
     {kManifest, {"f1.pov", "sphere { 0, 1 }", 10}, {"f1.png", kPng, 5}},
     "done 1: 1\n",
     "",
     0},
    {"done: the image as old as its scene",
     kArgs,
     {kManifest, {"f1.pov", "", 5}, {"f1.png", kPng, 5}},
     "done 1: 1\n",
     "",
     0},
    {"stale: the image older than its scene",
     kArgs,
     {kManifest, {"f1.pov", "", 5}, {"f1.png", kPng, 10}},
     "stale 1: 1\n  1: older than f1.pov\n",
     "",
     1},
    {"stale: older than an include two levels down",
     kArgs,
     {kManifest,
      {"f1.pov", "#include \"a\"\n", 10},
      {"a.inc", "#include \"b.inc\"\n", 10},
      {"b.inc", "#declare B = 1;\n", 1},
      {"f1.png", kPng, 5}},
     "stale 1: 1\n  1: older than b.inc\n",
     "",
     1},
    {"stale: older than an image map that a text value names",
     kArgs,
     {kManifest,
      {"f1.pov", "plane { y, 0 pigment { image_map { png \"map01\" } } }\n",
       10},
      {"map01.png", kPng, 1},
      {"f1.png", kPng, 5}},
     "stale 1: 1\n  1: older than map01.png\n",
     "",
     1},
    {"stale: the newest of the newer dependencies is named",
     kArgs,
     {kManifest,
      {"f1.pov", "#include \"a\"\n", 3},
      {"a.inc", "", 1},
      {"f1.png", kPng, 5}},
     "stale 1: 1\n  1: older than a.inc\n",
     "",
     1},
    {"stale: of two newest, the first in POV-Ray's order",
     kArgs,
     {kManifest,
      {"f1.pov", "#include \"b\"\n#include \"a\"\n", 10},
      {"a.inc", "", 1},
      {"b.inc", "", 1},
      {"f1.png", kPng, 5}},
     "stale 1: 1\n  1: older than b.inc\n",
     "",
     1},
    {"stale: a file of the library",
     {"--library=lib", "m.tsv"},
     {kManifest,
      {"f1.pov", "#include \"a\"\n", 10},
      {"lib/a.inc", "", 1},
      {"f1.png", kPng, 5}},
     "stale 1: 1\n  1: older than lib/a.inc\n",
     "",
     1},
    {"done: a file named in a comment is no dependency",
     kArgs,
     {kManifest,
      {"f1.pov", "// #include \"a\"\n/* \"a.inc\" */\n", 10},
      {"a.inc", "", 1},
      {"f1.png", kPng, 5}},
     "done 1: 1\n",
     "",
     0},
    {"done: without --library, a library file is no dependency",
     kArgs,
     {kManifest,
      {"f1.pov", "#include \"a\"\n", 10},
      {"lib/a.inc", "", 1},
      {"f1.png", kPng, 5}},
     "done 1: 1\n",
     "",
     0},
    {"stale: the scene is not there",
     kArgs,
     {kManifest, {"f1.png", kPng, 5}},
     "stale 1: 1\n  1: f1.pov is not there\n",
     "",
     1},
    {"broken: a PNG cut short",
     kArgs,
     {kManifest, {"f1.pov", "", 10}, {"f1.png", kPng.substr(0, 40), 5}},
     "broken 1: 1\n  1: f1.png is cut short (40 bytes, no IEND)\n",
     "",
     1},
    {"broken comes before stale",
     kArgs,
     {kManifest, {"f1.pov", "", 5}, {"f1.png", kPng.substr(0, 55), 10}},
     "broken 1: 1\n  1: f1.png is cut short (55 bytes, no IEND)\n",
     "",
     1},
    {"broken: an empty PNG",
     kArgs,
     {kManifest, {"f1.pov", "", 10}, {"f1.png", "", 5}},
     "broken 1: 1\n  1: f1.png is empty\n",
     "",
     1},
    {"broken: a chunk length that points past the end",
     kArgs,
     {kManifest,
      {"f1.pov", "", 10},
      {"f1.png",
       kPngSignature + png_chunk("IHDR", 13) + png_chunk("IDAT", 1000, 10) +
           png_chunk("IEND", 0),
       5}},
     "broken 1: 1\n  1: f1.png is cut short (67 bytes, no IEND)\n",
     "",
     1},
    {"broken: a chunk length that would wrap",
     kArgs,
     {kManifest,
      {"f1.pov", "", 10},
      {"f1.png",
       kPngSignature + png_chunk("IHDR", 0xfffffff4, 13) + png_chunk("IEND", 0),
       5}},
     "broken 1: 1\n  1: f1.png has a chunk length of 4294967284 at byte 8, "
     "more than a PNG's 2147483647\n",
     "",
     1},
    {"broken: the image is a folder",
     kArgs,
     {kManifest, {"f1.pov", "", 10}, {"f1.png", "", 5, AgedFile::folder}},
     "broken 1: 1\n  1: f1.png is not a regular file\n",
     "",
     1},
    {"broken: the image is a FIFO, never opened",
     kArgs,
     {kManifest, {"f1.pov", "", 10}, {"f1.png", "", 5, AgedFile::fifo}},
     "broken 1: 1\n  1: f1.png is not a regular file\n",
     "",
     1},
    {"broken: an empty image of another format",
     {"--image=%d.tga", "m.tsv"},
     {kManifest, {"f1.pov", "", 10}, {"1.tga", "", 5}},
     "broken 1: 1\n  1: 1.tga is empty\n",
     "",
     1},
    {"done: an image of another format that is not empty",
     {"--image=%d.tga", "m.tsv"},
     {kManifest, {"f1.pov", "", 10}, {"1.tga", "x", 5}},
     "done 1: 1\n",
     "",
     0},
    {"started: the log's parse error",
     kArgs,
     {kManifest,
      {"f1.pov", "", 10},
      {"f1.log",
       "Persistence of Vision(tm) Ray Tracer Version 3.7\n"
       "File 'f1.pov' line 2: Parse Error: Expected 'object', undeclared "
       "identifier 'Ball' found instead\n"
       "Fatal error in parser: Cannot parse input.\n"
       "Render failed\n",
       5}},
     "started 1: 1\n  1: 'File 'f1.pov' line 2: Parse Error: Expected "
     "'object', undeclared identifier 'Ball' found instead'\n",
     "",
     1},
    {"started: a stopped render's last line",
     kArgs,
     {kManifest,
      {"f1.pov", "", 10},
      {"f1.log", "Rendering...\r  Rendered 1024 of 19200 pixels (5%)", 5},
      {"f1.pov-state", "", 5}},
     "started 1: 1\n  1: '  Rendered 1024 of 19200 pixels (5%)'\n",
     "",
     1},
    {"started: POV-Ray's state file without a log",
     kArgs,
     {kManifest, {"f1.pov", "", 10}, {"f1.pov-state", "", 5}},
     "started 1: 1\n  1: no log; f1.pov-state is there\n",
     "",
     1},
    {"started: an empty log",
     kArgs,
     {kManifest, {"f1.pov", "", 10}, {"f1.log", "", 5}},
     "started 1: 1\n  1: f1.log is empty\n",
     "",
     1},
    {"started: a log that is a folder",
     kArgs,
     {kManifest, {"f1.pov", "", 10}, {"f1.log", "", 5, AgedFile::folder}},
     "started 1: 1\n  1: f1.log is not a regular file\n",
     "",
     1},
    {"started: the log of --log",
     {"--log=logs/%03d.txt", "m.tsv"},
     {kManifest,
      {"f1.pov", "", 10},
      {"f1.log", "Parse Error: not this one", 5},
      {"logs/001.txt", "error 1\nerror 2\nlast\n", 5}},
     "started 1: 1\n  1: 'error 2'\n",
     "",
     1},
    {"missing: the scene alone",
     kArgs,
     {kManifest, {"f1.pov", "", 10}},
     "missing 1: 1\n",
     "",
     1},
    {"missing: not even the scene",
     kArgs,
     {kManifest},
     "missing 1: 1\n",
     "",
     1},
    {"done: the image of --image",
     {"--image=out/%04d.png", "m.tsv"},
     {kManifest, {"f1.pov", "", 10}, {"out/0001.png", kPng, 5}},
     "done 1: 1\n",
     "",
     0},
    {"the image of a scene without extension, in a folder with a dot",
     {"m.tsv"},
     {{"m.tsv", "frame\tscene\n4\tf.d/s\n"},
      {"f.d/s", "", 10},
      {"f.d/s.png", kPng, 5}},
     "done 1: 4\n",
     "",
     0},
};

// Two broken cases turn on chunk arithmetic, a chunk being its data and 12 bytes more. In the
// first, 8 + 25 + 22 + 12 makes 67 bytes, but IDAT claims 1000, so the IEND that is really there
// is never reached. In the second, the claimed length 4294967284 plus 12 is exactly 2 to the 32nd,
// which in 32 bits is 0: a reader that added it so would stay at byte 8 for ever.
TEST(StatusEndToEndTest, EachStateOnRealFiles) {
  // For a started frame with a readable log the reason is a line of that log. Of error 1, error 2
  // and last it is error 2; in the log of a failed parse it is the parse error and not the more
  // general lines after it; without an error it is the last line. A carriage return ends a line as
  // well, so the progress text is given without the Rendering before it.
  for (const StatusCase& c : kStates) check_status_case(c);
}

// The expected state shows which file was taken. In the FIFO and folder cases the plain files f
// and d have age 1 and the image 5, so falling back to them would give stale instead of done. The
// device case would never end if /dev/zero were read to its end. For a link the second field is
// its target, so loop.inc points to itself. The binary scene is built with an explicit length
// because it starts with a zero byte, where a plain C string would end.
const StatusCase kBadInput[] = {
    {"an include that is a FIFO is no dependency and is never opened",
     kArgs,
     {kManifest,
      {"f1.pov", "#include \"f\"\n", 10},
      {"f.inc", "", 1, AgedFile::fifo},
      {"f", "", 1},
      {"f1.png", kPng, 5}},
     "done 1: 1\n",
     "",
     0},
    {"an include that is a folder is no dependency",
     kArgs,
     {kManifest,
      {"f1.pov", "#include \"d\"\n", 10},
      {"d.inc", "", 1, AgedFile::folder},
      {"d", "", 1},
      {"f1.png", kPng, 5}},
     "done 1: 1\n",
     "",
     0},
    {"an include that is a device is no dependency",
     kArgs,
     {kManifest,
      {"f1.pov", "#include \"/dev/zero\"\n#include \"/dev/tty\"\n", 10},
      {"f1.png", kPng, 5}},
     "done 1: 1\n",
     "",
     0},
    {"an include that is a link circle is told once",
     {"m.tsv"},
     {{"m.tsv", "frame\tscene\n1\tf1.pov\n2\tf2.pov\n"},
      {"f1.pov", "#include \"loop\"\n", 10},
      {"f2.pov", "#include \"loop\"\n", 10},
      {"loop.inc", "loop.inc", 0, AgedFile::link},
      {"f1.png", kPng, 5},
      {"f2.png", kPng, 5}},
     "done 2: 1-2\n",
     "korvel-status: loop.inc: Too many levels of symbolic links\n",
     0},
    {"includes in a circle are followed once",
     kArgs,
     {kManifest,
      {"f1.pov", "#include \"a\"\n#include \"f1.pov\"\n", 10},
      {"a.inc", "#include \"b\"\n", 10},
      {"b.inc", "#include \"a\"\n\"c.png\"", 10},
      {"c.png", "", 1},
      {"f1.png", kPng, 5}},
     "stale 1: 1\n  1: older than c.png\n",
     "",
     1},
    {"a scene that is a folder",
     kArgs,
     {kManifest, {"f1.pov", "", 10, AgedFile::folder}, {"f1.png", kPng, 5}},
     "stale 1: 1\n  1: f1.pov is not a regular file\n",
     "",
     1},
    {"a scene of binary bytes",
     kArgs,
     {kManifest,
      {"f1.pov", std::string("\0\x89\"\xff\"\n/*\0", 10) + kPng, 10},
      {"f1.png", kPng, 5}},
     "done 1: 1\n",
     "",
     0},
    {"a name with a control byte is quoted in the summary",
     {"m.tsv"},
     {{"m.tsv", "frame\tscene\n1\ta\\tb.pov\n"},
      {"a\tb.pov", "", 5},
      {"a\tb.png", kPng, 10}},
     "stale 1: 1\n  1: older than 'a\\tb.pov'\n",
     "",
     1},
};

TEST(StatusEndToEndTest, BadInputGivesALineOrAStateNeverAHang) {
  for (const StatusCase& c : kBadInput) check_status_case(c);
}

// Six frames, one of each state and two done, listed out of order.
const AgedFiles kSix = {
    {"frames.tsv",
     "frame\tscene\theight\n"
     "1\tb1.pov\t0.5\n"
     "2\tb2.pov\t1.0\n"
     "3\tb3.pov\t1.5\n"
     "5\tb5.pov\t2.5\n"
     "4\tb4.pov\t2.0\n"
     "6\tb6.pov\t3.0\n"
     "7\tb7.pov\t3.5\n"},
    {"stones.inc", "", 2},
    {"b1.pov", "", 10},
    {"b1.png", kPng, 5},
    {"b2.pov", "#include \"stones.inc\"\n", 10},
    {"b2.png", kPng, 5},
    {"b3.pov", "", 10},
    {"b3.png", kPng.substr(0, 33), 5},
    {"b4.pov", "", 10},
    {"b4.log", "Parse Error: x\n", 5},
    {"b5.pov", "", 10},
    {"b6.pov", "", 10},
    {"b6.png", kPng, 5},
    {"b7.pov", "", 10},
    {"b7.png", kPng, 5},
};

// Numbers within a state are sorted and neighbours joined, so 1, 6 and 7 become 1,6-7. Frame 2 is
// stale through stones.inc, of age 2 against 5 for its image, although its scene is older than the
// image. Done and missing frames have no reason line.
const std::string kSixSummary =
    "done 3: 1,6-7\n"
    "stale 1: 2\n"
    "  2: older than stones.inc\n"
    "broken 1: 3\n"
    "  3: b3.png is cut short (33 bytes, no IEND)\n"
    "started 1: 4\n"
    "  4: 'Parse Error: x'\n"
    "missing 1: 5\n";

// The rows keep the order of the manifest, with 5 before 4, unlike the summary's numbers. A frame
// without a reason still has the last tab, so each row has four fields.
const std::string kSixLong =
    "frame\tstate\timage\treason\n"
    "1\tdone\tb1.png\t\n"
    "2\tstale\tb2.png\tolder than stones.inc\n"
    "3\tbroken\tb3.png\tb3.png is cut short (33 bytes, no IEND)\n"
    "5\tmissing\tb5.png\t\n"
    "4\tstarted\tb4.png\t'Parse Error: x'\n"
    "6\tdone\tb6.png\t\n"
    "7\tdone\tb7.png\t\n";

// Every frame gets a rule, the done ones and those without an image too. The rules carry no
// recipe: they only add prerequisites, and the makefile that includes them has to say how an image
// is made. The scene comes first, then its dependencies.
const std::string kSixMake =
    "b1.png: b1.pov\n"
    "b2.png: b2.pov stones.inc\n"
    "b3.png: b3.pov\n"
    "b5.png: b5.pov\n"
    "b4.png: b4.pov\n"
    "b6.png: b6.pov\n"
    "b7.png: b7.pov\n";

// Every frame of kSix done: the stale one made anew, the others rendered.
const AgedFiles kSixDone = kSix + AgedFiles{{"b2.png", kPng, 1},
                                            {"b3.png", kPng, 5},
                                            {"b4.png", kPng, 5},
                                            {"b5.png", kPng, 5}};

const StatusCase kReports[] = {
    {"the summary", {"frames.tsv"}, kSix, kSixSummary, "", 1},
    {"the summary of frames all done",
     {"frames.tsv"},
     kSixDone,
     "done 7: 1-7\n",
     "",
     0},
    {"a manifest of no frames",
     {"frames.tsv"},
     {{"frames.tsv", "frame\tscene\n"}},
     "",
     "",
     0},
    {"--long", {"--long", "frames.tsv"}, kSix, kSixLong, "", 1},
    {"--long of frames all done",
     {"frames.tsv", "--long"},
     {{"frames.tsv", "frame\tscene\n2\tb.pov\n"},
      {"b.pov", "", 10},
      {"b.png", kPng, 5}},
     "frame\tstate\timage\treason\n2\tdone\tb.png\t\n",
     "",
     0},
    {"--long with --image",
     {"--long", "--image=%d\\n.png", "frames.tsv"},
     {{"frames.tsv", "frame\tscene\n2\tb.pov\n"}, {"b.pov", "", 10}},
     "frame\tstate\timage\treason\n2\tmissing\t2\\\\n.png\t\n",
     "",
     1},
    {"--todo", {"--todo", "frames.tsv"}, kSix, "2-5\n", "", 0},
    {"--todo with every frame done",
     {"--todo", "frames.tsv"},
     kSixDone,
     "",
     "",
     0},
    {"--todo=FILE",
     {"--todo=todo.txt", "frames.tsv"},
     kSix,
     "",
     "",
     0,
     {{"todo.txt", "2-5\n"}}},
    {"--todo=FILE with every frame done writes an empty file",
     {"--todo=todo.txt", "frames.tsv"},
     kSixDone,
     "",
     "",
     0,
     {{"todo.txt", ""}}},
    {"--todo=FILE replaces an old list",
     {"--todo=todo.txt", "frames.tsv"},
     kSix + AgedFiles{{"todo.txt", "1-7\n"}},
     "",
     "",
     0,
     {{"todo.txt", "2-5\n"}}},
    {"--make writes the fragment and prints the summary",
     {"--make=frames.mk", "frames.tsv"},
     kSix,
     kSixSummary,
     "",
     0,
     {{"frames.mk", kSixMake}}},
    {"--make with --todo",
     {"--make=frames.mk", "--todo", "frames.tsv"},
     kSix,
     "2-5\n",
     "",
     0,
     {{"frames.mk", kSixMake}}},
    {"--make with names that make must read as they are",
     {"--make=out.mk", "--library=my lib", "m.tsv"},
     {{"m.tsv", "frame\tscene\n1\tshot #1.pov\n2\tc:d$.pov\n"},
      {"shot #1.pov", "#include \"a\"\n\"x\" \"y.txt\"", 10},
      {"my lib/a.inc", "", 10},
      {"y.txt", "", 10}},
     "missing 2: 1-2\n",
     "",
     0,
     {{"out.mk",
       "shot\\ \\#1.png: shot\\ \\#1.pov my\\ lib/a.inc y.txt\n"
       "c\\:d$$.png: c\\:d$$.pov\n"}}},
};

TEST(StatusEndToEndTest, TheSummaryTheLongTableTheListAndTheMakefile) {
  for (const StatusCase& c : kReports) check_status_case(c);
}

// Compared byte for byte with the output of --help, so a change to the help text has to be made
// here as well. It also states the rule for the exit status that the other cases check.
const std::string kUsage =
    "Usage: korvel-status [OPTION]... MANIFEST\n"
    "Says which frames of a korvel manifest are done, stale, broken, started "
    "or\n"
    "missing, from the files in the current folder.\n"
    "\n"
    "      --image=TEMPLATE  each frame's image, %d or %0Nd its number "
    "(default:\n"
    "                        the scene's name with .png for its last "
    "extension)\n"
    "      --log=TEMPLATE    each frame's log (default: the scene's name with "
    ".log)\n"
    "      --library=DIR     look in DIR too for the files scenes name, as +L\n"
    "      --long            one line per frame: frame, state, image, reason\n"
    "      --todo[=FILE]     print the frames that are not done, as a list "
    "for\n"
    "                        korvel --frames (or write it to FILE)\n"
    "      --make=FILE       also write FILE: a makefile rule per frame, its "
    "image\n"
    "                        and the files it is made from\n"
    "      --help            print this help and exit\n"
    "      --version         print the version and exit\n"
    "\n"
    "Exit status: 0 when every frame is done (always with --todo and "
    "--make),\n"
    "1 when some frame is not, 2 for a fault.\n";

// One done frame, which alone would give status 0, so a status of 2 can only come from the fault
// under test.
const AgedFiles kOne = {kManifest, {"f1.pov", "", 10}, {"f1.png", kPng, 5}};

// Standard output has to stay empty for a fault: nothing of the summary may be printed before the
// fault is found. --help needs no manifest to be there, since it succeeds although none.tsv does
// not exist. A fault inside a manifest is placed by its line and a position in it, so 3:1 is the x
// that opens the third line.
const StatusCase kFaults[] = {
    {"--help", {"--help", "none.tsv"}, {}, kUsage, "", 0},
    {"--version", {"--version"}, {}, "korvel-status 1.3.0\n", "", 0},
    {"no argument",
     {},
     {},
     "",
     "korvel-status: no manifest named\n" + kTryHelp,
     2},
    {"two manifests",
     {"a.tsv", "b.tsv"},
     {},
     "",
     "korvel-status: one manifest at a time, not also 'b.tsv'\n" + kTryHelp,
     2},
    {"an unknown option",
     {"--bogus", "m.tsv"},
     kOne,
     "",
     "korvel-status: unknown option '--bogus'\n" + kTryHelp,
     2},
    {"an unknown short option",
     {"-x", "m.tsv"},
     kOne,
     "",
     "korvel-status: unknown option '-x'\n" + kTryHelp,
     2},
    {"an argument to --long",
     {"--long=yes", "m.tsv"},
     kOne,
     "",
     "korvel-status: option '--long' takes no argument\n" + kTryHelp,
     2},
    {"--image without its argument",
     {"m.tsv", "--image"},
     kOne,
     "",
     "korvel-status: option '--image' needs an argument\n" + kTryHelp,
     2},
    {"--make with an empty name",
     {"--make=", "m.tsv"},
     kOne,
     "",
     "korvel-status: option '--make' needs a name\n" + kTryHelp,
     2},
    {"--todo= with an empty name",
     {"--todo=", "m.tsv"},
     kOne,
     "",
     "korvel-status: option '--todo=' needs a name after '='\n" + kTryHelp,
     2},
    {"--library with an empty name",
     {"--library=", "m.tsv"},
     kOne,
     "",
     "korvel-status: option '--library' needs a folder\n" + kTryHelp,
     2},
    {"--long and --todo",
     {"--long", "--todo", "m.tsv"},
     kOne,
     "",
     "korvel-status: --long and --todo print different things: give one\n" +
         kTryHelp,
     2},
    {"a bad --image template",
     {"--image=frame.png", "m.tsv"},
     kOne,
     "",
     "korvel-status: --image: a template holds one %d or %0Nd (N from 1 to "
     "9), and %% for a '%', not 'frame.png'\n",
     2},
    {"a bad --log template",
     {"--log=%d-%d.log", "m.tsv"},
     kOne,
     "",
     "korvel-status: --log: a template holds one %d or %0Nd (N from 1 to 9), "
     "and %% for a '%', not '%d-%d.log'\n",
     2},
    {"no manifest",
     {"frames.tsv"},
     {},
     "",
     "korvel-status: frames.tsv: No such file or directory\n",
     2},
    {"a manifest that is a folder",
     {"frames.tsv"},
     {{"frames.tsv", "", 0, AgedFile::folder}},
     "",
     "korvel-status: frames.tsv: Is a directory\n",
     2},
    {"not a manifest",
     {"frames.tsv"},
     {{"frames.tsv", "frame\tscene\n1\ta.pov\nx\tb.pov\n"}},
     "",
     "korvel-status: frames.tsv:3:1: 'x' is not a frame number\n",
     2},
    {"an empty manifest",
     {"frames.tsv"},
     {{"frames.tsv", ""}},
     "",
     "korvel-status: frames.tsv:1:1: the file is empty: a manifest begins "
     "with a header 'frame', 'scene', ...\n",
     2},
    {"--make over the manifest",
     {"--make=m.tsv", "m.tsv"},
     kOne,
     "",
     "korvel-status: m.tsv: is the manifest, which the makefile cannot "
     "replace\n",
     2},
    {"--make over a scene, through a link",
     {"--make=link.mk", "m.tsv"},
     kOne + AgedFiles{{"link.mk", "f1.pov", 0, AgedFile::link}},
     "",
     "korvel-status: link.mk: is the scene of frame 1, which the makefile "
     "cannot replace\n",
     2},
    {"--make over an image that is not there yet",
     {"--make=f1.png", "m.tsv"},
     {kManifest, {"f1.pov", "", 10}},
     "",
     "korvel-status: f1.png: is the image of frame 1, which the makefile "
     "cannot replace\n",
     2},
    {"--make over a dependency",
     {"--make=a.inc", "m.tsv"},
     {kManifest,
      {"f1.pov", "#include \"a\"", 10},
      {"a.inc", "", 10},
      {"f1.png", kPng, 5}},
     "",
     "korvel-status: a.inc: is a dependency of frame 1, which the makefile "
     "cannot replace\n",
     2},
    {"--todo=FILE over a log",
     {"--todo=f1.log", "m.tsv"},
     {kManifest, {"f1.pov", "", 10}, {"f1.log", "x", 5}},
     "",
     "korvel-status: f1.log: is the log of frame 1, which the list of frames "
     "cannot replace\n",
     2},
    {"--make in a folder that is not there",
     {"--make=no/f.mk", "m.tsv"},
     kOne,
     "",
     "korvel-status: no/f.mk: No such file or directory\n",
     2},
    {"--make over a FIFO",
     {"--make=fifo", "m.tsv"},
     kOne + AgedFiles{{"fifo", "", 0, AgedFile::fifo}},
     "",
     "korvel-status: fifo: not a regular file\n",
     2},
    {"a name with a tab in the makefile",
     {"--make=f.mk", "m.tsv"},
     {{"m.tsv", "frame\tscene\n1\ta\\tb.pov\n"}},
     "",
     "korvel-status: f.mk: the name 'a\\tb.png' holds a tab or a line end, "
     "which no makefile rule can hold\n",
     2},
};

// A file to be written must not be one the run depends on. The cases cover the manifest, a scene,
// an image, a log and a dependency, and the check goes by the file and not just by its spelling:
// link.mk is refused because it leads to f1.pov. An image is refused even before it exists, since
// a later render would write to the same name.
TEST(StatusEndToEndTest, FaultsAndUsageErrorsEndWithStatus2) {
  for (const StatusCase& c : kFaults) check_status_case(c);
}

TEST(StatusEndToEndTest, StandardOutputThatFailsIsAFault) {
  ScopedTempDir dir;
  make_aged_files(kOne);
  KorvelRun run = status_run({"m.tsv"});
  // The frame is done, so without the failed write the status would be 0; output that did not
  // arrive must not look like success.
  run.stdout_to = Stdout::full_device;
  KorvelResult got = run_korvel(dir.path(), run);
  EXPECT_EQ("korvel-status: standard output: No space left on device\n",
            got.error);
  EXPECT_EQ(2, got.status);
  // Writing to a pipe that nobody reads raises SIGPIPE, which by default ends the process without
  // a word. A message and status 2 are possible only when the run outlives that signal.
  run.stdout_to = Stdout::broken_pipe;
  got = run_korvel(dir.path(), run);
  EXPECT_EQ("korvel-status: standard output: Broken pipe\n", got.error);
  EXPECT_EQ(2, got.status);
}

// Root may read anything, so the run drops to the user nobody.
TEST(StatusEndToEndTest, AnUnreadableIncludeIsADependencyWithAWarning) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  ScopedTempDir dir;
  // hidden.inc is newer than stones.inc, and no other file names it. Were stones.inc read after
  // all, hidden.inc would be the reason in the output.
  make_aged_files({{"m.tsv", "frame\tscene\n1\tf1.pov\n2\tf2.pov\n"},
                   {"f1.pov", "#include \"stones\"\n", 10},
                   {"f2.pov", "#include \"stones\"\n", 10},
                   {"stones.inc", "#include \"hidden.inc\"\n", 1},
                   {"hidden.inc", "", 0},
                   {"f1.png", kPng, 5},
                   {"f2.png", kPng, 5}});
  ASSERT_EQ(0, ::chmod("stones.inc", 0));
  ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
  // An empty answer means that the other user can run the program here. Otherwise the answer is
  // the reason for skipping, as a failure would then say nothing about unreadable includes.
  const std::string why =
      why_user_cannot_run(65534, dir.path(), KORVEL_STATUS_BINARY);
  if (!why.empty()) GTEST_SKIP() << why;
  KorvelRun run = status_run({"m.tsv"});
  run.user = 65534;
  const KorvelResult got = run_korvel(dir.path(), run);
  // The age of a file can be asked without the right to read it, so stones.inc with age 1 still
  // makes both images of age 5 stale.
  EXPECT_EQ(
      "stale 2: 1-2\n  1: older than stones.inc\n  2: older than stones.inc\n",
      got.output);
  EXPECT_EQ("korvel-status: stones.inc: Permission denied\n", got.error);
  EXPECT_EQ(1, got.status);
}

// A scene of 1 GB, a sparse file that takes no disk: read in pieces, never
// whole, within an address space far smaller than the file.
TEST(StatusEndToEndTest, AGigabyteSceneIsReadInPieces) {
  ScopedTempDir dir;
  make_aged_files({kManifest, {"f1.png", kPng, 5}, {"late.inc", "", 1}});
  {
    std::ofstream scene("f1.pov", std::ios::binary);
    scene << "#include \"late\"\n";
  }
  // Stretches the file to 1073741824 bytes; the added part reads as zero bytes, which the scan has
  // to pass over.
  ASSERT_EQ(0, ::truncate("f1.pov", 1LL << 30));
  {
    // Opening for reading as well keeps the contents, where opening for writing alone would empty
    // the file. The 10 bytes written from 20 before the end leave 10 zero bytes after the name.
    std::fstream scene("f1.pov",
                       std::ios::binary | std::ios::in | std::ios::out);
    scene.seekp((1LL << 30) - 20);
    scene << "\"map.png\"\n";
  }
  // map.png has age 0 and late.inc 1, so map.png is the reason only if the scan got to the end of
  // the file.
  make_aged_files({{"map.png", "", 0}});
  // The writes above have just made the scene new; with that time it would itself be the newest
  // file and be named as the reason.
  const struct timespec old[2] = {{1700000000 - 10, 0}, {1700000000 - 10, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, "f1.pov", old, 0));
  KorvelRun run = status_run({"m.tsv"});
#ifndef KORVEL_ASAN
  // 268435456 bytes, a quarter of the scene. AddressSanitizer reserves far more address space than
  // that for itself, so the limit is left out in such a build.
  run.address_limit = 256L << 20;
#endif
  const KorvelResult got = run_korvel(dir.path(), run);
  EXPECT_EQ("stale 1: 1\n  1: older than map.png\n", got.output);
  EXPECT_EQ("", got.error);
  EXPECT_EQ(1, got.status);
}

// The fragment of --make in a makefile whose rule "renders" a frame by
// writing a PNG: after a first make renders every frame, touching an
// include re-renders exactly the frames that use it.
TEST(StatusEndToEndTest, MakeRerendersExactlyTheFramesOfATouchedInclude) {
  if (std::system("make --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "make is not installed";
  }
  ScopedTempDir dir;
  write_file("m.tsv",
             "frame\tscene\n1\tf1.pov\n2\tf2.pov\n3\tf3.pov\n4\tf4.pov\n");
  write_file("f1.pov", "#include \"stones\"\n");
  write_file("f2.pov", "#include \"wood\"\n");
  write_file("f3.pov", "#include \"both\"\n");
  write_file("f4.pov", "sphere { 0, 1 }\n");
  write_file("stones.inc", "");
  write_file("wood.inc", "");
  write_file("both.inc", "#include \"stones\"\n#include \"wood\"\n");
  write_file("png", small_png());
  // The fragment is included after the rule for all, because make builds the first target it meets
  // when none is asked for. Its rules give the prerequisites and the pattern rule gives the
  // recipe, which copies a ready image and notes its name in renders, the record of what was made.
  write_file("Makefile",
             "FRAMES := f1.png f2.png f3.png f4.png\n"
             "all: $(FRAMES)\n"
             "include frames.mk\n"
             "%.png: %.pov\n"
             "\tcp png $@ && echo $@ >> renders\n");
  const struct timespec old[2] = {{1700000000, 0}, {1700000000, 0}};
  for (const char* name : {"f1.pov", "f2.pov", "f3.pov", "f4.pov", "stones.inc",
                           "wood.inc", "both.inc"}) {
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, name, old, 0));
  }
  const auto run = [&](const std::vector<std::string>& args) {
    return run_korvel(dir.path(), status_run(args));
  };
  KorvelResult got = run({"--make=frames.mk", "--todo", "m.tsv"});
  EXPECT_EQ("1-4\n", got.output);
  EXPECT_EQ(0, got.status);
  ASSERT_EQ(0, std::system("make -s >/dev/null"));
  EXPECT_EQ("f1.png\nf2.png\nf3.png\nf4.png\n",
            folder_contents(dir.path())["renders"]);
  got = run({"m.tsv"});
  EXPECT_EQ("done 4: 1-4\n", got.output);
  EXPECT_EQ(0, got.status);
  // The recipe appends, so without this the second list would begin with the first.
  ASSERT_EQ(0, ::unlink("renders"));
  // The include is newer than every frame.
  const struct timespec later[2] = {{1700000000 + 1, 0}, {1700000000 + 1, 0}};
  const struct timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
  // The images are set one second after the sources: still done, but surely older than an include
  // touched now. Left with the times of the first make, they could be so close to the touch that
  // the order is not certain.
  for (const char* name : {"f1.png", "f2.png", "f3.png", "f4.png"}) {
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, name, later, 0));
  }
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, "stones.inc", now, 0));
  // Frame 1 names stones.inc itself and frame 3 reaches it through both.inc; frames 2 and 4 stay
  // done. Make must come to the same pair by itself below.
  got = run({"--todo", "m.tsv"});
  EXPECT_EQ("1,3\n", got.output);
  ASSERT_EQ(0, std::system("make -s >/dev/null"));
  EXPECT_EQ("f1.png\nf3.png\n", folder_contents(dir.path())["renders"]);
  got = run({"m.tsv"});
  EXPECT_EQ("done 4: 1-4\n", got.output);
}

}  // namespace
}  // namespace korvel
