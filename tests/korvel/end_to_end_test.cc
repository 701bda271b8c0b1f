// End-to-end cases: the real korvel binary runs in a fresh temporary folder
// holding the case's input files, with the case's arguments and standard
// input, and a stand-in `em` first on PATH. Standard output, standard
// error, the exit status and every file of the folder afterwards are
// compared byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "folder_case.h"
#include "korvel_process.h"
#include "test_util.h"

namespace korvel {

namespace {

using namespace std::string_literals;

// The folder of the stand-in `em`, then the folders of the test's own PATH.
std::string em_first_path() {
  const char* path = std::getenv("PATH");
  // KORVEL_SOURCE_DIR must be defined as a string literal: the compiler joins it to the text
  // beside it before the plus sign is applied.
  return KORVEL_SOURCE_DIR "/tests/e2e:" +
         std::string(path ? path : "/usr/bin:/bin");
}

// Every case runs korvel with the stand-in `em` first on PATH.
const Harness kHarness = {KORVEL_BINARY, em_first_path(), {}};

// A run of kCommandLineCases and kWarningCases.
const FolderCase kXAlone = {
    "x alone",
    {"x"},
    {},
    kDefaultArray + kNoVariables,
    too_short_warning("x") + kNoCountWarning + kNoDataWarning,
    0,
    {}};

// A run of kCommandLineCases and kFileErrors.
const FolderCase kMissingDataFile = {
    "missing data file",
    {"/Dnone", "/C3"},
    {},
    "Data-name:none.dat\nNumber of scenes requested:3\n"
    "Cannot open data-file (none.dat).\nTerminating...\n",
    file_error("none.dat", ENOENT),
    10,
    {}};

// Runs that end while the options are read, or right after them: no data
// file was named or it cannot be loaded.
const FolderCase kCommandLineCases[] = {
    {"no argument prints the usage text", {}, {}, kUsage, "", 10, {}},
    kXAlone,
    {"an unknown option letter",
     {"/X"},
     {},
     kDefaultArray + kNoVariables,
     no_letter_warning("/X", 'X') + kNoCountWarning + kNoDataWarning,
     0,
     {}},
    {"arguments too short for a letter",
     {"", "D"},
     {},
     kDefaultArray + kNoVariables,
     too_short_warning("") + too_short_warning("D") + kNoCountWarning +
         kNoDataWarning,
     0,
     {}},
    {"any first character, either case",
     {"xAone", "-atwo", "+Oout", "/o"},
     {},
     "Arrayfile:one.arr\nArrayfile:two.arr\nOutput-name:out\nOutput-name:\n" +
         kNoVariables,
     word_warning("xAone", 'A', "one") +
         replaces_warning("-atwo", "xAone", 'A') +
         no_value_warning("/o", "/oname") +
         replaces_warning("/o", "+Oout", 'O') + kNoCountWarning +
         kNoDataWarning,
     0,
     {}},
    {"/A alone prints nothing",
     {"/A"},
     {},
     kDefaultArray + kNoVariables,
     no_value_warning("/A", "/Aname") + kNoCountWarning + kNoDataWarning,
     0,
     {}},
    {"/C0 after earlier options",
     {"/Oout", "/C0", "/Dball"},
     {},
     "Output-name:out\n" + kZeroScenes,
     "",
     1,
     {}},
    {"/C without a value",
     {"/Aa", "/C", "/Oout"},
     {},
     "Arrayfile:a.arr\n" + kZeroScenes,
     no_value_warning("/C", "/C24"),
     1,
     {}},
    {"/Cx",
     {"/NA", "/Cx", "/Sjob"},
     {},
     "add_null = 2\n" + kZeroScenes,
     "",
     1,
     {}},
    {"/C 0 with blanks", {"/C \t0"}, {}, kZeroScenes, "", 1, {}},
    {"/C-2",
     {"/C-2"},
     {},
     "Number of scenes requested:-2\n" + kDefaultArray + kNoVariables,
     kNoDataWarning,
     0,
     {}},
    {"/C12x and /C with blanks and a sign",
     {"/C12x", "/C \t+7"},
     {},
     "Number of scenes requested:12\nNumber of scenes requested:7\n" +
         kDefaultArray + kNoVariables,
     replaces_warning("/C \t+7", "/C12x", 'C') + kNoDataWarning,
     0,
     {}},
    {"/C at the ends of the 32-bit range",
     {"/C2147483647", "/C-2147483648"},
     {},
     "Number of scenes requested:2147483647\n"
     "Number of scenes requested:-2147483648\n" +
         kDefaultArray + kNoVariables,
     replaces_warning("/C-2147483648", "/C2147483647", 'C') + kNoDataWarning,
     0,
     {}},
    {"/C above the 32-bit range",
     {"/Oout", "/C2147483648", "/Dball"},
     {},
     "Output-name:out\n" + kOutOfRange,
     "",
     1,
     {}},
    {"/C below the 32-bit range",
     {"/C-2147483649"},
     {},
     kOutOfRange,
     "",
     1,
     {}},
    {"/C with very many digits",
     {"/C000000000000000000000000099999999999"},
     {},
     kOutOfRange,
     "",
     1,
     {}},
    {"/NA, /Na and /NAx print add_null; /N, /NN and /Nx nothing",
     {"/NA", "/Na", "/NAx", "/N", "/NN", "/Nx"},
     {},
     "add_null = 2\nadd_null = 2\nadd_null = 2\n" + kDefaultArray +
         kNoVariables,
     kNoCountWarning + kNoDataWarning,
     0,
     {}},
    {"/S alone, with a name, and alone again",
     {"/S", "/Sjob", "/S"},
     {},
     "No script-name, using STDIN...\nScript-name:job.bat\n"
     "No script-name, using STDIN...\n" +
         kDefaultArray + kNoVariables,
     replaces_warning("/Sjob", "/S", 'S') +
         replaces_warning("/S", "/Sjob", 'S') + kNoCountWarning +
         kNoDataWarning,
     0,
     {}},
    {"comment mark presets",
     {"/IDKB", "/iqrt", "/IVORT", "/I", "/I{}", "/Ix"},
     {},
     "Using DKB comment marks...\nUsing DKB comment marks...\n"
     "Using VORT comment marks...\nUsing default comment marks...\n" +
         kDefaultArray + kNoVariables,
     kNoCountWarning + kNoDataWarning,
     0,
     {}},
    {"no D option: the data file is not read",
     {"/Aball", "/C3"},
     {{"ball.dat", "#a# #b#\n"}},
     "Arrayfile:ball.arr\nNumber of scenes requested:3\n" + kNoVariables,
     kNoDataWarning,
     0,
     {}},
    {"D options with any first character",
     {"/dball", "-Dball", "+Dball", "xDball"},
     {},
     "Data-name:ball.dat\nData-name:ball.dat\nData-name:ball.dat\n"
     "Data-name:ball.dat\nCannot open data-file (ball.dat).\n"
     "Terminating...\n",
     word_warning("xDball", 'D', "ball") + kNoCountWarning +
         file_error("ball.dat", ENOENT),
     10,
     {}},
    {"'/D1/C3' is one D option",
     {"/D1/C3"},
     {},
     "Data-name:1/C3.dat\nCannot open data-file (1/C3.dat).\nTerminating...\n",
     kNoCountWarning + file_error("1/C3.dat", ENOENT),
     10,
     {}},
    kMissingDataFile,
    {"/D with an empty value",
     {"/D"},
     {},
     "Data-name:.dat\nCannot open data-file (.dat).\nTerminating...\n",
     no_value_warning("/D", "/Dname") + kNoCountWarning +
         file_error(".dat", ENOENT),
     10,
     {}},
    {"data file that is a folder",
     {"/Ddir"},
     {{"dir.dat/", ""}},
     "Data-name:dir.dat\nCannot open data-file (dir.dat).\nTerminating...\n",
     kNoCountWarning + file_error("dir.dat", EISDIR),
     10,
     {}},
};

// A case lists, in order, its title, the arguments, the files put in the folder, standard output,
// standard error, the exit status and the files the run writes. Inputs it leaves alone are not
// repeated at the end: the scene case that replaces p1.dat also holds p3.dat and does not list it
// again. An argument is a first character, a letter and a value, so xAone gives A the value one,
// and /D1/C3 is a single D with the value 1/C3.
TEST(EndToEndTest, CommandLine) {
  // Warnings are expected in the order they arise: those for the arguments as they are read, then
  // the missing C option, then the missing data file. A run that ends while options are read stops
  // short of the last two, so /Oout /C0 /Dball expects no echo of /Dball, no warning and status 1.
  // A count is read as far as its digits go: /C12x gives 12, and /Cx has none and counts as zero.
  // 2147483647 is accepted, and one more ends the run.
  for (const FolderCase& c : kCommandLineCases) check_case(c, kHarness);
}

// Runs that end while the data file is scanned for variables.
const FolderCase kDataFileCases[] = {
    {"comment open at the end of the data",
     {"/Dc", "/IDKB"},
     {{"c.dat", "#x# { no end\n#y#"}},
     "Data-name:c.dat\nUsing DKB comment marks...\n" + kDefaultArray +
         "Unexpected end of file! Cannot found comment_end mark. "
         "Terminating...\n",
     kNoCountWarning + "korvel: c.dat:1:5: comment not closed\n",
     5,
     {}},
    {"one REPLACE MARK",
     {"/Do"},
     {{"o.dat", "size #s\n"}},
     "Data-name:o.dat\n" + kDefaultArray + kNoVariables,
     kNoCountWarning,
     0,
     {}},
    {"REPLACE MARKs only inside comments",
     {"/Do", "/IDKB"},
     {{"o.dat", "{ #a# #b# }\n"}},
     "Data-name:o.dat\nUsing DKB comment marks...\n" + kDefaultArray +
         kNoVariables,
     kNoCountWarning,
     0,
     {}},
    {"empty data file",
     {"/De"},
     {{"e.dat", ""}},
     "Data-name:e.dat\n" + kDefaultArray + kNoVariables,
     kNoCountWarning,
     0,
     {}},
    {"reference without a name",
     {"/Dn"},
     {{"n.dat", "size = ##;\n"}},
     "Data-name:n.dat\n" + kDefaultArray +
         "1 Variables found from data-file after quick scan...\n"
         "Variables must have name! Terminating...\n",
     kNoCountWarning +
         "korvel: n.dat:1:8: two REPLACE MARKs with no name between them\n",
     8,
     {}},
    {"last REPLACE MARK without a partner",
     {"/Dn"},
     {{"n.dat", "#a# and #b\n"}},
     "Data-name:n.dat\n" + kDefaultArray +
         "1 Variables found from data-file after quick scan...\n"
         "REPLACE MARK without a partner! Terminating...\n",
     kNoCountWarning + "korvel: n.dat:1:9: REPLACE MARK without a partner\n",
     8,
     {}},
};

// The announced number of variables is the count of REPLACE MARKs outside comments, halved and
// rounded down: "#a# and #b" holds three marks and gives 1, which sends the run on to the closer
// scan that finds the last mark without a partner. A single mark gives 0, so that run ends with
// status 0 as if the file held no variable.
TEST(EndToEndTest, DataFileErrors) {
  // Status 5 stands for a comment left open and 8 for a broken reference. The open comment is met
  // during the quick scan, before its count is printed, which is why that case expects no line
  // about variables found.
  for (const FolderCase& c : kDataFileCases) check_case(c, kHarness);
}

// Holds what differs between the array cases. The arguments, the data file r.dat, the status and
// the opening messages are the same for all of them and are added in the test below.
struct ArrayCase {
  const char* what;
  // A name that ends in a slash, such as r.arr/, asks for a folder, and its content is left empty.
  Files array_files;   // r.arr, or a folder of that name, or nothing
  std::string output;  // what follows the array reader's empty line
  // Lines and columns count from 1, and the end of the file is one past its last byte: radius/hei
  // is ten bytes long, so its end is 1:11. Where variables are left unread, further lines lead to
  // their references in r.dat.
  std::string error;   // all of standard error
};

// Every failure of the array file, for the data "#radius# #height#" and
// three scenes. Each ends with status 10 and writes nothing.
const ArrayCase kArrayCases[] = {
    {"no array file",
     {},
     "Couldn't open array-file\n",
     file_error("r.arr", ENOENT)},
    {"array file that is a folder",
     {{"r.arr/", ""}},
     "Couldn't open array-file\n",
     file_error("r.arr", EISDIR)},
    {"empty array file",
     {{"r.arr", ""}},
     "2 variables still unread:\n\t radius\n\t height\n"
     "Unexpected end of file\n",
     "korvel: r.arr:1:1: end of file with 2 variables still unread: 'radius', "
     "'height'\n"
     "korvel: r.dat:1:1: 'radius' is referenced here\n"
     "korvel: r.dat:1:10: 'height' is referenced here\n"},
    {"only blanks and comments",
     {{"r.arr", " \n#c#\t#d#\n"}},
     "2 variables still unread:\n\t radius\n\t height\n"
     "Unexpected end of file\n",
     "korvel: r.arr:3:1: end of file with 2 variables still unread: 'radius', "
     "'height'\n"
     "korvel: r.dat:1:1: 'radius' is referenced here\n"
     "korvel: r.dat:1:10: 'height' is referenced here\n"},
    {"unterminated comment before a group",
     {{"r.arr", "#c# \n#open"}},
     "2 variables still unread:\n\t radius\n\t height\n"
     "Unexpected end of file\n",
     "korvel: r.arr:2:1: comment not closed by a second '#' before the end of "
     "file, with 2 variables still unread: 'radius', 'height'\n"
     "korvel: r.dat:1:1: 'radius' is referenced here\n"
     "korvel: r.dat:1:10: 'height' is referenced here\n"},
    {"end of file inside a header",
     {{"r.arr", "radius/hei"}},
     "1 variables still unread:\n\t height\nUnexpected end of file\n",
     "korvel: r.arr:1:11: end of file with 1 variable still unread: 'height'\n"
     "korvel: r.dat:1:10: 'height' is referenced here\n"},
    {"header name of 21 characters",
     {{"r.arr", "radius/abcdefghijklmnopqrstu, 3\n"}},
     "abcdefghijklmnopqrst\nVariable name too long\n",
     "korvel: r.arr:1:8: header name beginning 'abcdefghijklmnopqrst' is "
     "longer than 20 characters\n"},
    {"no row count",
     {{"r.arr", "radius/height, x\n"}},
     "Variable(s)   radius  height \nCouldn't read array size\n",
     "korvel: r.arr:1:16: 'x' where the row count should start\n"},
    {"comment before the row count",
     {{"r.arr", "radius/height, #n# 3\n"}},
     "Variable(s)   radius  height \nCouldn't read array size\n",
     "korvel: r.arr:1:16: a comment where the row count should start; comments "
     "stand only before a group or a row\n"},
    {"end of file after the comma",
     {{"r.arr", "radius/height,"}},
     "Variable(s)   radius  height \nCouldn't read array size\n",
     "korvel: r.arr:1:15: end of file where the row count should start\n"},
    {"sign without digits",
     {{"r.arr", "radius/height, -x"}},
     "Variable(s)   radius  height \nCouldn't read array size\n",
     "korvel: r.arr:1:16: '-x' where the row count should start\n"},
    {"row count beyond 32 bits",
     {{"r.arr", "radius/height, 2147483648\n"}},
     "Variable(s)   radius  height \nCouldn't read array size\n",
     "korvel: r.arr:1:16: row count out of the range of 32-bit integers\n"},
    {"row count 0",
     {{"r.arr", "radius/height, 0\n"}},
     "Variable(s)   radius  height \nArray size can't be < 1 !\n",
     "korvel: r.arr:1:16: row count 0: a group needs at least 1 row\n"},
    {"listing of matched columns only, in column order",
     {{"r.arr", "height/x/radius, -1\n"}},
     "Variable(s)   height  radius \nArray size can't be < 1 !\n",
     "korvel: r.arr:1:18: row count -1: a group needs at least 1 row\n"},
    {"negative row count in a group that matches nothing",
     {{"r.arr", "other, -1\n"}},
     "Variable(s)  \nArray size can't be < 1 !\n",
     "korvel: r.arr:1:8: row count -1: a group needs at least 1 row\n"},
    {"fewer rows than scenes",
     {{"r.arr", "radius/height, 2\n1 2\n3 4\n"}},
     "2 < 3\nVariable  radius  doesn't have requested number of values\n",
     "korvel: r.arr:1:16: row count 2, fewer than the 3 scenes requested: "
     "'radius' needs a value for each\n"},
    {"fewer rows than scenes, first matched column named",
     {{"r.arr", "x/height/radius, 2\n1 2 3\n4 5 6\n"}},
     "2 < 3\nVariable  height  doesn't have requested number of values\n",
     "korvel: r.arr:1:18: row count 2, fewer than the 3 scenes requested: "
     "'height' needs a value for each\n"},
    {"end of file before a row",
     {{"r.arr", "radius/height, 3\n1 2\n"}},
     "Variable radius: 2 values still unread\nUnexpected end of file\n",
     "korvel: r.arr:3:1: end of file after 1 of 3 rows\n"},
    {"unterminated comment before a row",
     {{"r.arr", "radius/height, 3\n1 2\n3 4 #open"}},
     "Variable radius: 1 values still unread\nUnexpected end of file\n",
     "korvel: r.arr:3:5: comment not closed by a second '#' before the end of "
     "file, after 2 of 3 rows\n"},
    {"end of file before a row of a group that matches nothing",
     {{"r.arr", "other/x, 1\n"}},
     "Variable other: 1 values still unread\nUnexpected end of file\n",
     "korvel: r.arr:2:1: end of file after 0 of 1 rows\n"},
    {"comment between two values",
     {{"r.arr", "radius/height, 3\n1 #x# 2"}},
     "height[0]\nCouldn't read value!\n",
     "korvel: r.arr:2:3: a comment between two values (frame 1, 'height'); "
     "comments stand only before a row\n"},
    {"word in a later row",
     {{"r.arr", "radius/height, 3\n1 2\n3 4\nfive 6"}},
     "radius[2]\nCouldn't read value!\n",
     "korvel: r.arr:4:1: 'five' where a value should start (frame 3, "
     "'radius')\n"},
    {"end of file after a sign",
     {{"r.arr", "radius/height, 3\n1 2\n3 4\n5 -"}},
     "height[2]\nCouldn't read value!\n",
     "korvel: r.arr:4:3: '-' where a value should start (frame 3, 'height')\n"},
    {"lone point",
     {{"r.arr", "radius/height, 3\n. 1"}},
     "radius[0]\nCouldn't read value!\n",
     "korvel: r.arr:2:1: '.' where a value should start (frame 1, 'radius')\n"},
    {"value too large for a 32-bit float",
     {{"r.arr", "radius/height, 3\n1e39 1"}},
     "radius[0]\nCouldn't read value!\n",
     "korvel: r.arr:2:1: '1e39' is too large for a value (frame 1, "
     "'radius')\n"},
    {"inf is no value",
     {{"r.arr", "radius/height, 3\ninf 1"}},
     "radius[0]\nCouldn't read value!\n",
     "korvel: r.arr:2:1: 'inf' where a value should start (frame 1, "
     "'radius')\n"},
    {"unmatched column still needs numbers",
     {{"r.arr", "radius/x/height, 3\n1 y 2"}},
     "x[0]\nCouldn't read value!\n",
     "korvel: r.arr:2:3: 'y' where a value should start (frame 1, 'x')\n"},
    {"two comments back to back make a header name",
     {{"r.arr", "#a##b#radius/height, 3\n1 2\n3 4\n5 6\n"}},
     "1 variables still unread:\n\t radius\nUnexpected end of file\n",
     "korvel: r.arr:5:1: end of file with 1 variable still unread: 'radius'\n"
     "korvel: r.dat:1:1: 'radius' is referenced here\n"},
    {"a blank belongs to the header name",
     {{"r.arr", "radius /height, 3\n1 2\n3 4\n5 6\n"}},
     "1 variables still unread:\n\t radius\nUnexpected end of file\n",
     "korvel: r.arr:5:1: end of file with 1 variable still unread: 'radius'\n"
     "korvel: r.arr:1:1: likely cause: header name 'radius ' is not 'radius'; "
     "blanks belong to names\n"
     "korvel: r.dat:1:1: 'radius' is referenced here\n"},
    {"one variable matched twice and another never",
     {{"r.arr", "radius, 3\n1 2 3\nRADIUS, 3\n4 5 6\n"}},
     "1 variables still unread:\n\t height\nUnexpected end of file\n",
     "korvel: r.arr:5:1: end of file with 1 variable still unread: 'height'\n"
     "korvel: r.dat:1:10: 'height' is referenced here\n"},
};

// The array reader takes header names up to a comma, then a row count, then the rows. A name
// counts once its separator follows, so radius/hei leaves just height unread. A row count under 1
// ends the run even in a group that matches nothing, but too few rows for the scenes matter only
// in a group with a matched column. Values are checked in unmatched columns too: the y under x in
// "1 y 2" is an error.
TEST(EndToEndTest, ArrayFileErrors) {
  // The positions in the expected diagnostics depend on this text: #radius# and the blank after it
  // take nine bytes, so height is referenced at 1:10.
  const Files data = {{"r.dat", "#radius# #height#\n"}};
  // Comments are skipped before a group or a row, and a second one needs a blank before it: #c#, a
  // tab and #d# are two comments, while in #a##b#radius the second comment is read as the start of
  // a header name, so radius is left unread. Blanks belong to names as well, hence the hint about
  // 'radius '.
  for (const ArrayCase& a : kArrayCases) {
    // The rows are read before a scene file is opened, so the list of written files stays empty in
    // these cases, even for a fault in the last row. scans(2, 2) stands for two references and two
    // variables; the line end after it is the empty line that the array reader starts with.
    check_case({a.what,
                {"/Dr", "/Ar", "/C3"},
                data + a.array_files,
                "Data-name:r.dat\nArrayfile:r.arr\n"
                "Number of scenes requested:3\n" +
                    scans(2, 2) + "\n" + a.output,
                a.error,
                10,
                {}},
               kHarness);
  }
}

// The data and array file of the typical run: three references, two of them
// to one variable, and one '#x#' inside a comment.
const Files kBall = {
    {"ball.dat",
     "{ ball.dat: #r# stays in the comment }\n"
     "sphere <0, #height#, 0> #radius#\nscale #Height#\n"},
    {"ball.arr",
     "#ball animation#\nRadius/height, 3\n1.0 2.0\n1.5 2.5 #half way#\n2 3\n"},
};

// A one-variable data file and array files of 3, 10 and 12 scenes in which
// scene n has the value n.
const Files kSize = {
    {"p.dat", "size #s#\n"},
    {"p.arr", "s, 3\n1 2 3\n"},
    {"ten.arr", "s, 10\n1 2 3 4 5 6 7 8 9 10\n"},
    {"twelve.arr", "s, 12\n1 2 3 4 5 6 7 8 9 10 11 12\n"},
};

// The scene files of kSize named `names`, scene 1 first.
Files size_scenes(std::initializer_list<const char*> names) {
  // The content follows from the position in the list, not from the number in the name: first1 and
  // first2 give first1.dat with "size 1.000" and first2.dat with "size 2.000". This fits arrays in
  // which scene n has the value n, so a case with other values, such as array.arr with 5 and 6,
  // spells its files out.
  Files scenes;
  int scene = 0;
  for (const char* name : names) {
    // The counter is raised here and used nowhere else in the expression, so each name takes the
    // next number, starting with 1.
    scenes.push_back({std::string(name) + ".dat",
                      "size " + std::to_string(++scene) + ".000\n"});
  }
  return scenes;
}

// A run of kSceneCases and kFileErrors.
const FolderCase kOutputInAMissingFolder = {
    "output name in a missing folder",
    {"/Dp", "/Ap", "/C2", "/Onone/p"},
    kSize,
    "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:2\n"
    "Output-name:none/p\n" +
        scans(1, 1) + "\nCannot open scene-file.\nTerminating...\n",
    file_error("none/p1.dat", ENOENT),
    10,
    {}};

// A run of kSceneCases and kFileErrors.
const FolderCase kSceneFileTooLarge = {
    "scene file too large to write: the existing one stays",
    {"/Db", "/Ap", "/C2"},
    kSize + Files{{"b.dat", std::string(100, 'x') + "#s#\n"},
                  {"b1.dat", "old scene one\n"}},
    "Data-name:b.dat\nArrayfile:p.arr\nNumber of scenes requested:2\n" +
        scans(1, 1) + "\nCannot write scene-file.\nTerminating...\n",
    file_error("b1.dat", EFBIG),
    10,
    {},
    {.file_size_limit = 64}};

// Runs that get as far as the scene files.
const FolderCase kSceneCases[] = {
    {"the typical run",
     {"/Dball", "/Aball", "/C3", "/Oball", "/IDKB"},
     kBall,
     "Data-name:ball.dat\nArrayfile:ball.arr\nNumber of scenes requested:3\n"
     "Output-name:ball\nUsing DKB comment marks...\n" +
         scans(3, 2) + "\n3 datafiles generated.\n",
     "",
     0,
     {{"ball1.dat",
       "{ ball.dat: #r# stays in the comment }\n"
       "sphere <0, 2.000, 0> 1.000\nscale 2.000\n"},
      {"ball2.dat",
       "{ ball.dat: #r# stays in the comment }\n"
       "sphere <0, 2.500, 0> 1.500\nscale 2.500\n"},
      {"ball3.dat",
       "{ ball.dat: #r# stays in the comment }\n"
       "sphere <0, 3.000, 0> 2.000\nscale 3.000\n"}}},
    {"/C-2 writes no scene file",
     {"/Dp", "/Ap", "/C-2"},
     kSize,
     "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:-2\n" +
         one_variable_run(0),
     "",
     0,
     {}},
    {"no C option writes no scene file",
     {"/Dp", "/Ap"},
     kSize,
     "Data-name:p.dat\nArrayfile:p.arr\n" + one_variable_run(0),
     kNoCountWarning,
     0,
     {}},
    {"two D options: data from the second, output name from the first",
     {"/Dfirst", "/Dp", "/Ap", "/C2"},
     kSize,
     "Data-name:first.dat\nData-name:p.dat\nArrayfile:p.arr\n"
     "Number of scenes requested:2\n" +
         one_variable_run(2),
     "",
     0,
     size_scenes({"first1", "first2"})},
    {"O before D",
     {"/Oout", "/Dp", "/Ap", "/C2"},
     kSize,
     "Output-name:out\nData-name:p.dat\nArrayfile:p.arr\n"
     "Number of scenes requested:2\n" +
         one_variable_run(2),
     "",
     0,
     size_scenes({"out1", "out2"})},
    {"the last O, after D",
     {"/Oone", "/Dp", "/Otwo", "/Ap", "/C2"},
     kSize,
     "Output-name:one\nData-name:p.dat\nOutput-name:two\nArrayfile:p.arr\n"
     "Number of scenes requested:2\n" +
         one_variable_run(2),
     replaces_warning("/Otwo", "/Oone", 'O'),
     0,
     size_scenes({"two1", "two2"})},
    {"/A alone leaves the default array name",
     {"/A", "/Dp", "/C2"},
     kSize + Files{{"array.arr", "s, 2\n5 6\n"}},
     "Data-name:p.dat\nNumber of scenes requested:2\n" + kDefaultArray +
         one_variable_run(2),
     no_value_warning("/A", "/Aname"),
     0,
     {{"p1.dat", "size 5.000\n"}, {"p2.dat", "size 6.000\n"}}},
    {"/NA with /C10",
     {"/Dp", "/Aten", "/C10", "/Oball", "/NA"},
     kSize,
     "Data-name:p.dat\nArrayfile:ten.arr\nNumber of scenes requested:10\n"
     "Output-name:ball\nadd_null = 2\n" +
         one_variable_run(10),
     "",
     0,
     size_scenes({"ball01", "ball02", "ball03", "ball04", "ball05", "ball06",
                  "ball07", "ball08", "ball09", "ball10"})},
    {"/Nx after /NA adds no zeros",
     {"/Dp", "/Aten", "/C10", "/NA", "/Nx"},
     kSize,
     "Data-name:p.dat\nArrayfile:ten.arr\nNumber of scenes requested:10\n"
     "add_null = 2\n" +
         one_variable_run(10),
     "",
     0,
     size_scenes(
         {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10"})},
    {"/C12x with /NA",
     {"/Dp", "/Atwelve", "/C12x", "/NA"},
     kSize,
     "Data-name:p.dat\nArrayfile:twelve.arr\nNumber of scenes requested:12\n"
     "add_null = 2\n" +
         one_variable_run(12),
     "",
     0,
     size_scenes({"p01", "p02", "p03", "p04", "p05", "p06", "p07", "p08", "p09",
                  "p10", "p11", "p12"})},
    {"long output name is cut before the number",
     {"/Dp", "/Aten", "/C10", "/Olandscape"},
     kSize,
     "Data-name:p.dat\nArrayfile:ten.arr\nNumber of scenes requested:10\n"
     "Output-name:landscape\n" +
         one_variable_run(10),
     "",
     0,
     size_scenes({"landsca1", "landsca2", "landsca3", "landsca4", "landsca5",
                  "landsca6", "landsca7", "landsca8", "landsca9", "landsc10"})},
    {"empty output name",
     {"/Dp", "/Ap", "/C2", "/O"},
     kSize,
     "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:2\n"
     "Output-name:\n" +
         one_variable_run(2),
     no_value_warning("/O", "/Oname"),
     0,
     size_scenes({"1", "2"})},
    {"output name in a folder",
     {"/Dp", "/Ap", "/C2", "/Oout/p"},
     kSize + Files{{"out/", ""}},
     "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:2\n"
     "Output-name:out/p\n" +
         one_variable_run(2),
     "",
     0,
     size_scenes({"out/p1", "out/p2"})},
    {"existing scene file replaced, others left alone",
     {"/Dp", "/Ap", "/C2"},
     kSize + Files{{"p1.dat", "old scene one\n"}, {"p3.dat", "old three\n"}},
     "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:2\n" +
         one_variable_run(2),
     "",
     0,
     size_scenes({"p1", "p2"})},
    {"value texts",
     {"/Dv", "/Av", "/C13"},
     {{"v.dat", "#v#\n"},
      {"v.arr",
       "v, 13\n2.0005 1.2345 0.0625 -0.0625 -0.0004 -0 1000000\n"
       "2.5 0.1 -0.125 1e-50 -1e-50 3.4028234e38\n"}},
     "Data-name:v.dat\nArrayfile:v.arr\nNumber of scenes requested:13\n" +
         one_variable_run(13),
     "",
     0,
     {{"v1.dat", "2.000\n"},
      {"v2.dat", "1.235\n"},
      {"v3.dat", "0.063\n"},
      {"v4.dat", "-0.063\n"},
      {"v5.dat", "-0.000\n"},
      {"v6.dat", "0.000\n"},
      {"v7.dat", "1000000.000\n"},
      {"v8.dat", "2.500\n"},
      {"v9.dat", "0.100\n"},
      {"v10.dat", "-0.125\n"},
      {"v11.dat", "0.000\n"},
      {"v12.dat", "0.000\n"},
      {"v13.dat", "340282346638528859811704183484516925440.000\n"}}},
    {"comments copied whole, references in them kept",
     {"/Dd", "/Ad", "/C2", "/IDKB"},
     {{"d.dat", "rotate <0, #angle#, 0> { #x# stays } translate #X#"},
      {"d.arr", "angle/x, 2\n10 1\n-45 2.5\n"}},
     "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:2\n"
     "Using DKB comment marks...\n" +
         scans(2, 2) + "\n2 datafiles generated.\n",
     "",
     0,
     {{"d1.dat", "rotate <0, 10.000, 0> { #x# stays } translate 1.000"},
      {"d2.dat", "rotate <0, -45.000, 0> { #x# stays } translate 2.500"}}},
    {"without the I option references in comments are replaced",
     {"/Dd", "/Ad", "/C1"},
     {{"d.dat", "{#v#}"}, {"d.arr", "v, 1\n4"}},
     "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:1\n" +
         one_variable_run(1),
     "",
     0,
     {{"d1.dat", "{4.000}"}}},
    {"two-character marks; text right after a comment; data ending with an "
     "end mark",
     {"/Dd", "/Ad", "/C1", "/IVORT"},
     {{"d.dat", "/* a */b #v# /x /*#*/"}, {"d.arr", "v, 1\n7"}},
     "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:1\n"
     "Using VORT comment marks...\n" +
         one_variable_run(1),
     "",
     0,
     {{"d1.dat", "/* a */b 7.000 /x /*#*/"}}},
    {"marks given as a value; a reference right after a comment",
     {"/Dd", "/Ad", "/C1", "/I{}"},
     {{"d.dat", "{c}#v#{#}"}, {"d.arr", "v, 1\n5"}},
     "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:1\n" +
         one_variable_run(1),
     "",
     0,
     {{"d1.dat", "{c}5.000{#}"}}},
    {"names compared ignoring the case of A-Z, and whole",
     {"/Dd", "/Ad", "/C1"},
     {{"d.dat", "#x# #X# #ab# #abc#\n"}, {"d.arr", "X/AB/abc, 1\n1 2 3\n"}},
     "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:1\n" +
         scans(4, 3) + "\n1 datafiles generated.\n",
     "",
     0,
     {{"d1.dat", "1.000 1.000 2.000 3.000\n"}}},
    {"names cut to 19 characters",
     {"/Dd", "/Ad", "/C1"},
     {{"d.dat", "#abcdefghijklmnopqrstuvwxy# #abcdefghijklmnopqrsXYZ#!"},
      {"d.arr", "ABCDEFGHIJKLMNOPQRS, 1\n3"}},
     "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:1\n" +
         scans(2, 1) + "\n1 datafiles generated.\n",
     "",
     0,
     {{"d1.dat", "3.000 3.000!"}}},
    {"bytes 0xFF, NUL, CR LF and Ctrl-Z pass unchanged",
     {"/Dd", "/Ad", "/C1", "/IDKB"},
     {{"d.dat", "{\xff #x# }a\0#v#\r\n\x1az"s}, {"d.arr", "v, 1\n1"}},
     "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:1\n"
     "Using DKB comment marks...\n" +
         one_variable_run(1),
     "",
     0,
     {{"d1.dat",
       "{\xff #x# }a\0"s
       "1.000\r\n\x1az"}}},
    {"row count 3.5 and the value .5 after it",
     {"/Dr", "/Ar", "/C3"},
     {{"r.dat", "#radius# #height#\n"},
      {"r.arr", "radius/height, 3.5 2\n3 4\n5 6\n"}},
     "Data-name:r.dat\nArrayfile:r.arr\nNumber of scenes requested:3\n" +
         scans(2, 2) + "\n3 datafiles generated.\n",
     "",
     0,
     {{"r1.dat", "0.500 2.000\n"},
      {"r2.dat", "3.000 4.000\n"},
      {"r3.dat", "5.000 6.000\n"}}},
    {"short unmatched group, extra rows, later column of a name twice, text "
     "after the last group",
     {"/Dr", "/Ar", "/C3"},
     {{"r.dat", "#radius# #height#\n"},
      {"r.arr",
       "abcdefghijklmnopqrst, 1\n9\n"
       "radius/height/Radius, 4\n1 2 10\n3 4 30\n5 6 50\n7 8 70\n"
       "garbage, #open"}},
     "Data-name:r.dat\nArrayfile:r.arr\nNumber of scenes requested:3\n" +
         scans(2, 2) + "\n3 datafiles generated.\n",
     "",
     0,
     {{"r1.dat", "10.000 2.000\n"},
      {"r2.dat", "30.000 4.000\n"},
      {"r3.dat", "50.000 6.000\n"}}},
    {"scene file that would replace the data file",
     {"/Dball1", "/Oball", "/C2"},
     {{"ball1.dat", "#v#\n"}, {"array.arr", "v, 2\n1 2\n"}},
     "Data-name:ball1.dat\nOutput-name:ball\nNumber of scenes requested:2\n" +
         kDefaultArray + scans(1, 1) +
         "\nScene-file ball1.dat would replace the data-file.\n"
         "Terminating...\n",
     "",
     10,
     {}},
    {"a later scene file that would replace the data file: nothing written",
     {"/Dball2", "/Oball", "/C2"},
     {{"ball2.dat", "#v#\n"}, {"array.arr", "v, 2\n1 2\n"}},
     "Data-name:ball2.dat\nOutput-name:ball\nNumber of scenes requested:2\n" +
         kDefaultArray + scans(1, 1) +
         "\nScene-file ball2.dat would replace the data-file.\n"
         "Terminating...\n",
     "",
     10,
     {}},
    // From 1024 scenes on, the scene files are checked while the array
    // file is read; what each finds is told as in turn.
    {"a scene file far on that would replace the data file: nothing written",
     {"/Dball1500", "/Acount", "/C2000", "/Oball"},
     {{"ball1500.dat", "#s#\n"}, {"count.arr", counting_array("s", 2000)}},
     "Data-name:ball1500.dat\nArrayfile:count.arr\n"
     "Number of scenes requested:2000\nOutput-name:ball\n" +
         scans(1, 1) +
         "\nScene-file ball1500.dat would replace the data-file.\n"
         "Terminating...\n",
     "",
     10,
     {}},
    {"that scene file with an array file too short: the array file told",
     {"/Dball1500", "/Acount", "/C2000", "/Oball"},
     {{"ball1500.dat", "#s#\n"}, {"count.arr", counting_array("s", 1999)}},
     "Data-name:ball1500.dat\nArrayfile:count.arr\n"
     "Number of scenes requested:2000\nOutput-name:ball\n" +
         scans(1, 1) +
         "\n1999 < 2000\nVariable  s  doesn't have requested number of "
         "values\n",
     "korvel: count.arr:1:4: row count 1999, fewer than the 2000 scenes "
     "requested: 's' needs a value for each\n",
     10,
     {}},
    {"the data file under another name",
     {"/Dx/../b1", "/Ob", "/C1"},
     {{"x/", ""}, {"b1.dat", "#v#\n"}, {"array.arr", "v, 1\n1\n"}},
     "Data-name:x/../b1.dat\nOutput-name:b\nNumber of scenes requested:1\n" +
         kDefaultArray + scans(1, 1) +
         "\nScene-file b1.dat would replace the data-file.\nTerminating...\n",
     "",
     10,
     {}},
    // Scene 1 is abcdef11 (abcdef1 and 1) and so is scene 11 (abcdef and
    // 11); scenes 2 and 12 (abcdef12) collide too, but later.
    {"two scenes with one name",
     {"/Dp", "/Atwelve", "/C12", "/Oabcdef12"},
     kSize,
     "Data-name:p.dat\nArrayfile:twelve.arr\nNumber of scenes requested:12\n"
     "Output-name:abcdef12\n" +
         scans(1, 1) +
         "\nScenes 1 and 11 would both be written to abcdef11.dat.\n"
         "Terminating...\n",
     "",
     10,
     {}},
    // Scene 10 is abcde110 (abcde1 and 10) and so is scene 110 (abcde and
    // 110); one-digit scenes are seven characters long and collide with none.
    {"two scenes with one name, two and three digits",
     {"/Dp", "/Acount", "/C110", "/Oabcde1"},
     kSize + Files{{"count.arr", counting_array("s", 110)}},
     "Data-name:p.dat\nArrayfile:count.arr\nNumber of scenes requested:110\n"
     "Output-name:abcde1\n" +
         scans(1, 1) +
         "\nScenes 10 and 110 would both be written to abcde110.dat.\n"
         "Terminating...\n",
     "",
     10,
     {}},
    {"scene file that is a folder: earlier scenes complete",
     {"/Dp", "/Ap", "/C3"},
     kSize + Files{{"p2.dat/", ""}},
     "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:3\n" +
         scans(1, 1) + "\nCannot open scene-file.\nTerminating...\n",
     file_error("p2.dat", EISDIR),
     10,
     size_scenes({"p1"})},
    kOutputInAMissingFolder,
    kSceneFileTooLarge,
};

// Output names are cut so that name and number fill at most eight characters: landscape gives
// landsca9 and landsc10. Without an O option the scenes are named after the first D option while
// the data come from the last, so /Dfirst /Dp reads p.dat and writes first1.dat. Names of
// references are cut too, to 19 characters, so the two long references of one case become one
// variable and scans(2, 1) is expected.
TEST(EndToEndTest, SceneFiles) {
  // The value texts are those of 32-bit floats rounded to three decimals. 0.0625 is held exactly
  // and the tie goes away from zero, giving 0.063; 2.0005 is held as slightly less and gives
  // 2.000. -0.0004 keeps its sign as -0.000, while -0 and -1e-50 come out as 0.000. The row count
  // "3.5 2" is read as the count 3 followed by the value .5, so scene 1 gets 0.500 and 2.000.
  for (const FolderCase& c : kSceneCases) check_case(c, kHarness);
}

// Makes 12000 scenes, enough for the number to grow to five digits and eat into the name ball. The
// data file is a single reference in angle brackets, so the content of a scene shows which row it
// was made from.
TEST(EndToEndTest, SceneNumbersOfFiveDigits) {
  // Scene n gets the value n, one row to a line, which lets the loop below build name and content
  // from the same number.
  std::string array = "v, 12000\n";
  for (int n = 1; n <= 12000; ++n) array += std::to_string(n) + "\n";
  // The output name is cut so that it and the number fill eight
  // characters; the zeros of /NA come on top.
  struct Range {
    // Both ends belong to the range.
    int first;
    int last;
    // The part of the file name before the number, the zeros of /NA included.
    const char* prefix;
  };
  // Scene 1234 keeps the whole of ball, as four letters and four digits fill the eight, and one
  // zero pads it to ball01234. Scene 12000 leaves three characters for the name and needs no zero:
  // bal12000. The ranges must follow each other without a gap from 1 to 12000, since the whole
  // folder is compared.
  const Range ranges[] = {{1, 9, "ball0000"},
                          {10, 99, "ball000"},
                          {100, 999, "ball00"},
                          {1000, 9999, "ball0"},
                          {10000, 12000, "bal"}};
  Files written;
  for (const Range& range : ranges) {
    for (int n = range.first; n <= range.last; ++n) {
      const std::string number = std::to_string(n);
      written.push_back({range.prefix + number + ".dat",
                         std::string("<").append(number).append(".000>")});
    }
  }
  // These two check the expectation itself, at the ends where the padding is longest and where the
  // name is cut, so a slip in the table above is told apart from a wrong run. A failure here stops
  // the test before the 12000 scenes are made.
  ASSERT_EQ("ball00001.dat", written.front().name);
  ASSERT_EQ("bal12000.dat", written.back().name);
  check_case({"/C12000 /NA",
              {"/Dn", "/An", "/C12000", "/Oball", "/NA"},
              {{"n.dat", "<#v#>"}, {"n.arr", array}},
              "Data-name:n.dat\nArrayfile:n.arr\n"
              "Number of scenes requested:12000\nOutput-name:ball\n"
              "add_null = 2\n" +
                  one_variable_run(12000),
              "",
              0,
              written},
             kHarness);
}

// The messages of a run on kSize with /C3 /Oball and the S option whose
// message is `script_message`, up to the ScriptGenerator's first line.
std::string script_run(const std::string& script_message) {
  // Messages come in the order of the arguments, and script_message stands after Output-name, so
  // the S option has to follow the others on the command line. The text stops before "Creating new
  // script" because runs that cannot open the old script, or that ask for a name first, go on
  // differently.
  return "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:3\n"
         "Output-name:ball\n" +
         script_message + one_variable_run(3) +
         "ScriptGenerator invoked, cooking new script file...\n";
}

// Used alone, these arguments write scenes and no script. An S option is added at the end, where
// script_run expects its message.
const std::vector<std::string> kScriptArgs = {"/Dp", "/Ap", "/C3", "/Oball"};

// The scene files are complete before the script is begun, so cases that fail over a script still
// list them as written. Constants like this one are set up when the program starts, in the order
// they stand in the file; a case table that uses it has to come after it, or it would copy an
// object not yet built.
const Files kBallScenes = size_scenes({"ball1", "ball2", "ball3"});
// No line end follows the prompt, so the next message is expected on the same line.
const std::string kPrompt = "Give name for script, no extension:";
// Told when the answer is empty, at the end of input and when standard input is closed; a name
// with at least one character goes unmentioned.
const std::string kDefaultName = "Using default name 'script'\n";
// In the script '#' stands for the scene's name without its extension, which is why the text
// supplies .dat itself.
const std::string kRender = "render #.dat\n";
// The old script is copied once for each scene, in scene order, with its marks replaced. A last
// line without a line end is not given one: "render #" becomes "render ball1render ball2render
// ball3".
const std::string kRendered =
    "render ball1.dat\nrender ball2.dat\nrender ball3.dat\n";

// A run of kScriptCases and kFileErrors.
const FolderCase kOldScriptThatIsAFolder = {
    "old script that is a folder",
    kScriptArgs + std::vector<std::string>{"/Sjob"},
    kSize + Files{{"job.bat/", ""}},
    script_run("Script-name:job.bat\n") +
        "Cannot open old script file.\nTerminating...\n",
    old_script_warning("job.bat", EISDIR) + file_error("job.bat", EISDIR),
    253,
    kBallScenes};

// A run of kScriptCases and kFileErrors.
const FolderCase kNewScriptThatIsAFolder = {
    "new script that is a folder",
    kScriptArgs + std::vector<std::string>{"/Sjob"},
    kSize + Files{{"job.bat", kRender}, {"job.new/", ""}},
    script_run("Script-name:job.bat\n") +
        "Creating new script job.new\n"
        "Cannot open file for new script.\nTerminating...\n",
    file_error("job.new", EISDIR),
    253,
    kBallScenes};

// A run of kScriptCases and kFileErrors.
const FolderCase kNewScriptTooLarge = {
    "new script too large to write: the existing one stays",
    kScriptArgs + std::vector<std::string>{"/Sjob"},
    kSize + Files{{"job.bat", "render # with a long list of options\n"},
                  {"job.new", "old\n"}},
    script_run("Script-name:job.bat\n") +
        "Creating new script job.new\n"
        "Cannot write new script.\nTerminating...\n",
    file_error("job.new", EFBIG),
    253,
    kBallScenes,
    {.file_size_limit = 64}};

// Runs with the S option. The stand-in `em` is first on PATH in every
// case, so a run that starts it where it should not leaves em-args behind.
const FolderCase kScriptCases[] = {
    {"script name from the S option: no prompt, no em",
     kScriptArgs + std::vector<std::string>{"/Sjob"},
     kSize + Files{{"job.bat", kRender}},
     script_run("Script-name:job.bat\n") + "Creating new script job.new\n", "",
     0, kBallScenes + Files{{"job.new", kRendered}}},
    {"/C10 with /NA",
     {"/Dp", "/Aten", "/C10", "/Oball", "/NA", "/Sjob"},
     kSize + Files{{"job.bat", kRender}},
     "Data-name:p.dat\nArrayfile:ten.arr\nNumber of scenes requested:10\n"
     "Output-name:ball\nadd_null = 2\nScript-name:job.bat\n" +
         one_variable_run(10) +
         "ScriptGenerator invoked, cooking new script file...\n"
         "Creating new script job.new\n",
     "",
     0,
     size_scenes({"ball01", "ball02", "ball03", "ball04", "ball05", "ball06",
                  "ball07", "ball08", "ball09", "ball10"}) +
         Files{{"job.new",
                "render ball01.dat\nrender ball02.dat\nrender ball03.dat\n"
                "render ball04.dat\nrender ball05.dat\nrender ball06.dat\n"
                "render ball07.dat\nrender ball08.dat\nrender ball09.dat\n"
                "render ball10.dat\n"}}},
    {"a later /S empties the script name",
     kScriptArgs + std::vector<std::string>{"/Sjob", "/S"},
     kSize + Files{{"job.bat", "job #\n"}, {"em-text", kRender}},
     "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:3\n"
     "Output-name:ball\nScript-name:job.bat\n"
     "No script-name, using STDIN...\n" +
         one_variable_run(3) +
         "ScriptGenerator invoked, cooking new script file...\n" + kPrompt +
         kDefaultName + "Creating new script script.new\n",
     replaces_warning("/S", "/Sjob", 'S'), 0,
     kBallScenes + Files{{"em-args", "script.bat\n"},
                         {"em-stdin", ""},
                         {"script.bat", kRender},
                         {"script.new", kRendered}}},
    {"em that writes no old script",
     kScriptArgs + std::vector<std::string>{"/S"},
     kSize,
     script_run("No script-name, using STDIN...\n") + kPrompt +
         "Cannot open old script file.\nTerminating...\n",
     file_error("job.bat", ENOENT),
     253,
     kBallScenes + Files{{"em-args", "job.bat\n"}, {"em-stdin", ""}},
     {.stdin_bytes = "job\n"}},
    {"no '#' in the old script",
     kScriptArgs + std::vector<std::string>{"/Sjob"},
     kSize + Files{{"job.bat", "echo done\n"}},
     script_run("Script-name:job.bat\n") +
         "Creating new script job.new\n"
         "Warning, no REPLACE MARKs found from script file!!\n",
     "", 0,
     kBallScenes + Files{{"job.new", "echo done\necho done\necho done\n"}}},
    {"empty old script", kScriptArgs + std::vector<std::string>{"/Sjob"},
     kSize + Files{{"job.bat", ""}},
     script_run("Script-name:job.bat\n") +
         "Empty script-file...Terminating...\n",
     "", 1, kBallScenes},
    {"missing old script", kScriptArgs + std::vector<std::string>{"/Sjob"},
     kSize,
     script_run("Script-name:job.bat\n") +
         "Cannot open old script file.\nTerminating...\n",
     old_script_warning("job.bat", ENOENT) + file_error("job.bat", ENOENT), 253,
     kBallScenes},
    kOldScriptThatIsAFolder,
    {"no scene: empty new script and no warning",
     {"/Dp", "/Ap", "/Oball", "/Sjob"},
     kSize + Files{{"job.bat", "echo done\n"}},
     "Data-name:p.dat\nArrayfile:p.arr\nOutput-name:ball\n"
     "Script-name:job.bat\n" +
         one_variable_run(0) +
         "ScriptGenerator invoked, cooking new script file...\n"
         "Creating new script job.new\n",
     kNoCountWarning,
     0,
     {{"job.new", ""}}},
    {"two '#' in a row", kScriptArgs + std::vector<std::string>{"/Sjob"},
     kSize + Files{{"job.bat", "##\n"}},
     script_run("Script-name:job.bat\n") + "Creating new script job.new\n", "",
     0,
     kBallScenes + Files{{"job.new", "ball1ball1\nball2ball2\nball3ball3\n"}}},
    {"last line without a line end; an existing new script replaced",
     kScriptArgs + std::vector<std::string>{"/Sjob"},
     kSize + Files{{"job.bat", "render #"}, {"job.new", "stale\n"}},
     script_run("Script-name:job.bat\n") + "Creating new script job.new\n", "",
     0,
     kBallScenes + Files{{"job.new", "render ball1render ball2render ball3"}}},
    {"every byte of the old script copied",
     kScriptArgs + std::vector<std::string>{"/Sjob"},
     kSize + Files{{"job.bat", "\xff\0#\r\n\x1a"s}},
     script_run("Script-name:job.bat\n") + "Creating new script job.new\n", "",
     0,
     kBallScenes + Files{{"job.new",
                          "\xff\0ball1\r\n\x1a\xff\0ball2\r\n"
                          "\x1a\xff\0ball3\r\n\x1a"s}}},
    {"old script longer than 255 characters, long S value",
     kScriptArgs + std::vector<std::string>{"/Sa_long_script_name"},
     kSize + Files{{"a_long_script_name.bat", std::string(300, 'x') + "#\n"}},
     script_run("Script-name:a_long_script_name.bat\n") +
         "Creating new script a_long_script_name.new\n",
     "", 0,
     kBallScenes +
         Files{{"a_long_script_name.new",
                std::string(300, 'x') + "ball1\n" + std::string(300, 'x') +
                    "ball2\n" + std::string(300, 'x') + "ball3\n"}}},
    kNewScriptThatIsAFolder,
    kNewScriptTooLarge,
};

// A name given at the prompt, then em, which writes kRender as the old
// script.
struct PromptCase {
  // Becomes the title of the FolderCase that prompt_run builds.
  const char* what;
  // Empty when a name was typed, kDefaultName when the run falls back to script.
  std::string messages;  // between the prompt and "Creating new script"
  // At most eight characters of what was typed; the name ends earlier at a line end or a NUL byte.
  std::string name;      // the old script's, without its .bat
  // The name with .bat added, and ./ before it when it begins with '-', so that em cannot take it
  // for an option. Blanks and ';' reach em as they are, within the one argument.
  std::string em_arg;    // the argument em gets
  // The prompt must take no byte beyond what ends the name, or em would miss it. A line end that
  // closes the name is taken, so an empty line followed by more leaves just the second line. After
  // eight characters nothing further is taken, so abcdefghij leaves ij and its line end.
  std::string em_stdin;  // what em reads: the rest of standard input
  // Left at its defaults, it gives the run an empty standard input, which is the case of the end
  // of input.
  RunSetup setup;        // what is typed, or standard input closed
};

// The cases with '-', a blank and ';' show that what is typed reaches em as a name and not as a
// command: "x;touch y" is cut after eight characters, the last of them the blank, and names the
// one file "x;touch .bat". The y and its line end are left for em to read.
const PromptCase kPromptCases[] = {
    {"name typed at the prompt",
     "",
     "job",
     "job.bat",
     "",
     {.stdin_bytes = "job\n"}},
    {"empty answer at the prompt",
     kDefaultName,
     "script",
     "script.bat",
     "more\n",
     {.stdin_bytes = "\nmore\n"}},
    {"end of input at the prompt",
     kDefaultName,
     "script",
     "script.bat",
     "",
     {}},
    {"standard input closed at the prompt",
     kDefaultName,
     "script",
     "script.bat",
     "",
     {.stdin_closed = true}},
    {"typed name longer than eight characters: the rest stays for em",
     "",
     "abcdefgh",
     "abcdefgh.bat",
     "ij\nmore\n",
     {.stdin_bytes = "abcdefghij\nmore\n"}},
    {"typed name ends at a NUL byte: the rest stays for em",
     "",
     "p.dat",
     "p.dat.bat",
     "\nmore\n",
     {.stdin_bytes = "p.dat\0\nmore\n"s}},
    {"typed name that begins with '-' reaches em after ./",
     "",
     "-h",
     "./-h.bat",
     "",
     {.stdin_bytes = "-h\n"}},
    {"typed name with a blank reaches em as one argument",
     "",
     "my job",
     "my job.bat",
     "",
     {.stdin_bytes = "my job\n"}},
    {"typed name with ';' runs nothing but em",
     "",
     "x;touch ",
     "x;touch .bat",
     "y\n",
     {.stdin_bytes = "x;touch y\n"}},
};

// The run of prompt case `c`: the scene files, the old script that em
// wrote, its new script, and what em was given.
FolderCase prompt_run(const PromptCase& c) {
  return {c.what,
          kScriptArgs + std::vector<std::string>{"/S"},
          kSize + Files{{"em-text", kRender}},
          script_run("No script-name, using STDIN...\n") + kPrompt +
              c.messages + "Creating new script " + c.name + ".new\n",
          "",
          0,
          kBallScenes + Files{{"em-args", c.em_arg + "\n"},
                              {"em-stdin", c.em_stdin},
                              {c.name + ".bat", kRender},
                              {c.name + ".new", kRendered}},
          c.setup};
}

// Status 253 is expected when a script cannot be opened or written, 1 for an empty old script, and
// 0 for one without a '#', which draws just a warning on standard output. With no scene there is
// nothing to copy, so the new script is empty and that warning is left out.
TEST(EndToEndTest, ScriptGenerator) {
  // In the case of the new script too large, one copy of its line takes 41 bytes and fits the
  // limit of 64, but three do not, and the scene files stay far below it, so the failure falls on
  // the new script. The earlier job.new must survive, hence it is not listed among the written
  // files.
  for (const FolderCase& c : kScriptCases) check_case(c, kHarness);
  // Built in the loop from the few fields that vary, since the rest of a prompt run is alike.
  for (const PromptCase& c : kPromptCases) check_case(prompt_run(c), kHarness);
}

// A POV-Ray scene as its users write it: directives, both kinds of comment
// holding both marks, a string holding a reference and a comment start.
const Files kPovray = {
    {"pov.dat",
     "#version 3.7;\n#include \"colors.inc\"\n"
     "#declare R = @radius@; // @old@ # radius\r\n"
     "/* the ball /* @r@ nested */ #x# */\n"
     "#debug \"R is @radius@ // /*\\\" @H@\"\n"
     "sphere { <0, @h@, 0>, R } // @h@ at the end"},
    {"pov.arr",
     "# '@' means nothing here #\nh/radius, 2\n0.0625 1\n-0.0004 2.5\n"},
};

// The scene files of kPovray with the value texts of h and radius.
Files povray_scenes(const char* h1, const char* r1, const char* h2,
                    const char* r2) {
  // The values come in the order of the header h/radius, one pair for each scene. The data file
  // mentions radius before h, so a caller that mixes them up still gets well-formed scenes, with
  // the wrong numbers.
  Files scenes;
  // One row for each scene; column 0 is h and column 1 is radius.
  const char* values[2][2] = {{h1, r1}, {h2, r2}};
  for (int scene = 0; scene < 2; ++scene) {
    const std::string h = values[scene][0];
    const std::string r = values[scene][1];
    scenes.push_back({"pov" + std::to_string(scene + 1) + ".dat",
                      "#version 3.7;\n#include \"colors.inc\"\n"
                      "#declare R = " +
                          r +
                          "; // @old@ # radius\r\n"
                          "/* the ball /* @r@ nested */ #x# */\n"
                          "#debug \"R is " +
                          r + " // /*\\\" " + h +
                          "\"\n"
                          "sphere { <0, " +
                          h + ", 0>, R } // @h@ at the end"});
  }
  return scenes;
}

// Fits arguments that begin with /Dpov /Apov /C2; the messages of the R, P and F options follow in
// the order given.
const std::string kPovrayStart =
    "Data-name:pov.dat\nArrayfile:pov.arr\nNumber of scenes requested:2\n";

// Runs with the R, P and F options, which warn of nothing: standard error
// stays empty but for the array file's diagnostic.
const FolderCase kSyntaxOptionCases[] = {
    {"a POV-Ray scene with /R@ /P",
     {"/Dpov", "/Apov", "/C2", "/R@", "/P"},
     kPovray,
     kPovrayStart + "Replace-mark:@\nUsing POV-Ray comment rules...\n" +
         scans(4, 2) + "\n2 datafiles generated.\n",
     "",
     0,
     povray_scenes("0.063", "1.000", "-0.000", "2.500")},
    {"the value of P is ignored; /F6 /F0 /F9, the last counts",
     {"/Dpov", "/Apov", "/C2", "/Rx", "/R@", "/PVORT", "/F6", "/F0", "/F9"},
     kPovray,
     kPovrayStart +
         "Replace-mark:x\nReplace-mark:@\nUsing POV-Ray comment rules...\n"
         "Decimals:6\nDecimals:0\nDecimals:9\n" +
         scans(4, 2) + "\n2 datafiles generated.\n",
     "",
     0,
     povray_scenes("0.062500000", "1.000000000", "-0.000400000",
                   "2.500000000")},
    {"/F0",
     {"/Dpov", "/Apov", "/C2", "/R@", "/P", "/F0"},
     kPovray,
     kPovrayStart +
         "Replace-mark:@\nUsing POV-Ray comment rules...\nDecimals:0\n" +
         scans(4, 2) + "\n2 datafiles generated.\n",
     "",
     0,
     povray_scenes("0", "1", "-0", "3")},
    {"/F3 writes what a run without F writes",
     {"/Dp", "/Ap", "/C3", "/F3"},
     kSize,
     "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:3\n"
     "Decimals:3\n" +
         one_variable_run(3),
     "",
     0,
     size_scenes({"p1", "p2", "p3"})},
    {"/P then /IDKB: the I option's marks, no POV-Ray rules",
     {"/Dd", "/Ad", "/C1", "/P", "/IDKB"},
     {{"d.dat", "{ #x# } // #v#"}, {"d.arr", "v, 1\n7"}},
     "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:1\n"
     "Using POV-Ray comment rules...\nUsing DKB comment marks...\n" +
         one_variable_run(1),
     "",
     0,
     {{"d1.dat", "{ #x# } // 7.000"}}},
    {"the old script keeps '#' with another REPLACE MARK",
     {"/Dd", "/Ad", "/C2", "/R@", "/Sjob"},
     {{"d.dat", "#declare V = @v@;\n"},
      {"d.arr", "v, 2\n1 2"},
      {"job.bat", "povray +I#.dat @\n"}},
     "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:2\n"
     "Replace-mark:@\nScript-name:job.bat\n" +
         one_variable_run(2) +
         "ScriptGenerator invoked, cooking new script file...\n"
         "Creating new script job.new\n",
     "",
     0,
     {{"d1.dat", "#declare V = 1.000;\n"},
      {"d2.dat", "#declare V = 2.000;\n"},
      {"job.new", "povray +Id1.dat @\npovray +Id2.dat @\n"}}},
    {"a directive read as a reference without /R",
     {"/Dd", "/Ad", "/C1", "/P"},
     {{"d.dat", "#version 3.7;\n#declare V = 1;\n"}, {"d.arr", "v, 1\n7"}},
     "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:1\n"
     "Using POV-Ray comment rules...\n" +
         scans(1, 1) +
         "\n1 variables still unread:\n\t version 3.7;\n\n"
         "Unexpected end of file\n",
     "korvel: d.arr:2:2: end of file with 1 variable still unread: "
     "'version 3.7;\\n'\n"
     "korvel: d.dat:1:1: 'version 3.7;\\n' is referenced here\n"
     "korvel: d.dat:1:1: '#version' is a POV-Ray directive; with POV-Ray "
     "scenes mark references with another character and read POV-Ray's "
     "comments: /R@ /P\n",
     10,
     {}},
    {"an unclosed nested comment with /P",
     {"/Dd", "/C1", "/R@", "/P"},
     {{"d.dat", "@a@ /* /* */ @b@"}},
     "Data-name:d.dat\nNumber of scenes requested:1\nReplace-mark:@\n"
     "Using POV-Ray comment rules...\n" +
         kDefaultArray +
         "Unexpected end of file! Cannot found comment_end mark. "
         "Terminating...\n",
     "korvel: d.dat:1:5: comment not closed\n",
     5,
     {}},
    {"a bad R value ends the run at once",
     {"/Dpov", "/R@@", "/C2"},
     kPovray,
     "Data-name:pov.dat\nReplace-mark must be one character ! "
     "Terminating...\n",
     "",
     1,
     {}},
    {"a blank R value ends the run at once",
     {"/R "},
     {},
     "Replace-mark must be one character ! Terminating...\n",
     "",
     1,
     {}},
    {"a bad F value ends the run at once",
     {"/Dpov", "/Apov", "/F10", "/C2"},
     kPovray,
     "Data-name:pov.dat\nArrayfile:pov.arr\n"
     "Decimals must be 0 to 9 ! Terminating...\n",
     "",
     1,
     {}},
};

TEST(EndToEndTest, ReplaceMarkCommentRulesAndDecimals) {
  // A wrong R or F value ends the run with status 1 at that argument, so the /C2 after /R@@ is not
  // echoed. Without /R the text between two '#' is a name whatever it holds: from #version up to
  // the '#' of #declare it is "version 3.7;" with the line end, a variable that no header
  // provides, so the run ends over the array file.
  for (const FolderCase& c : kSyntaxOptionCases) check_case(c, kHarness);
}

// No O option is given, so the scenes are named after the data file: p1.dat to p3.dat.
const std::vector<std::string> kSizeArgs = {"/Dp", "/Ap", "/C3"};
// Belongs to kSizeArgs, with one line for each of its three arguments in their order, so the two
// have to change together.
const std::string kSizeStart =
    "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:3\n";

// Inputs that cannot be read and outputs that cannot be written, by causes
// that root meets too: each names the file and the system's reason.
const FolderCase kFileErrors[] = {
    kMissingDataFile,
    {"data file that is a folder",
     {"/Ddir", "/C3"},
     {{"dir.dat/", ""}},
     "Data-name:dir.dat\nNumber of scenes requested:3\n"
     "Cannot open data-file (dir.dat).\nTerminating...\n",
     file_error("dir.dat", EISDIR),
     10,
     {}},
    {"data file below a plain file",
     {"/Dplain/p", "/C3"},
     {{"plain", "x"}},
     "Data-name:plain/p.dat\nNumber of scenes requested:3\n"
     "Cannot open data-file (plain/p.dat).\nTerminating...\n",
     file_error("plain/p.dat", ENOTDIR),
     10,
     {}},
    {"data file that is a loop of links",
     {"/Dloop", "/C3"},
     {link_file("loop.dat", "loop.dat")},
     "Data-name:loop.dat\nNumber of scenes requested:3\n"
     "Cannot open data-file (loop.dat).\nTerminating...\n",
     file_error("loop.dat", ELOOP),
     10,
     {}},
    {"missing array file",
     {"/Dp", "/Abouncee", "/C3"},
     kSize,
     "Data-name:p.dat\nArrayfile:bouncee.arr\nNumber of scenes requested:3\n" +
         scans(1, 1) + "\nCouldn't open array-file\n",
     file_error("bouncee.arr", ENOENT),
     10,
     {}},
    {"array file that is a folder",
     {"/Dp", "/Adir", "/C3"},
     kSize + Files{{"dir.arr/", ""}},
     "Data-name:p.dat\nArrayfile:dir.arr\nNumber of scenes requested:3\n" +
         scans(1, 1) + "\nCouldn't open array-file\n",
     file_error("dir.arr", EISDIR),
     10,
     {}},
    {"array file below a plain file",
     {"/Dp", "/Ap.dat/x", "/C3"},
     kSize,
     "Data-name:p.dat\nArrayfile:p.dat/x.arr\nNumber of scenes requested:3\n" +
         scans(1, 1) + "\nCouldn't open array-file\n",
     file_error("p.dat/x.arr", ENOTDIR),
     10,
     {}},
    {"array file that is a loop of links",
     {"/Dp", "/Aloop", "/C3"},
     kSize + Files{link_file("loop.arr", "loop.arr")},
     "Data-name:p.dat\nArrayfile:loop.arr\nNumber of scenes requested:3\n" +
         scans(1, 1) + "\nCouldn't open array-file\n",
     file_error("loop.arr", ELOOP),
     10,
     {}},
    {"scene file that is a folder: earlier scenes complete", kSizeArgs,
     kSize + Files{{"p2.dat/", ""}},
     kSizeStart + scans(1, 1) + "\nCannot open scene-file.\nTerminating...\n",
     file_error("p2.dat", EISDIR), 10, size_scenes({"p1"})},
    kOutputInAMissingFolder,
    {"output name below a plain file",
     {"/Dp", "/Ap", "/C2", "/Oplain/p"},
     kSize + Files{{"plain", "x"}},
     "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:2\n"
     "Output-name:plain/p\n" +
         scans(1, 1) + "\nCannot open scene-file.\nTerminating...\n",
     file_error("plain/p1.dat", ENOTDIR),
     10,
     {}},
    kSceneFileTooLarge,
    {"missing old script: a warning before the scene files",
     kScriptArgs + std::vector<std::string>{"/Sjob"}, kSize,
     script_run("Script-name:job.bat\n") +
         "Cannot open old script file.\nTerminating...\n",
     old_script_warning("job.bat", ENOENT) + file_error("job.bat", ENOENT), 253,
     kBallScenes},
    kOldScriptThatIsAFolder,
    {"old script that is a loop of links",
     kScriptArgs + std::vector<std::string>{"/Sjob"},
     kSize + Files{link_file("job.bat", "job.bat")},
     script_run("Script-name:job.bat\n") +
         "Cannot open old script file.\nTerminating...\n",
     old_script_warning("job.bat", ELOOP) + file_error("job.bat", ELOOP), 253,
     kBallScenes},
    {"old script named at the prompt: no warning before, as its name is "
     "not known yet",
     kScriptArgs + std::vector<std::string>{"/S"},
     kSize,
     script_run("No script-name, using STDIN...\n") + kPrompt +
         "Cannot open old script file.\nTerminating...\n",
     file_error("job.bat", ENOENT),
     253,
     kBallScenes + Files{{"em-args", "job.bat\n"}, {"em-stdin", ""}},
     {.stdin_bytes = "job\n"}},
    kNewScriptThatIsAFolder,
    kNewScriptTooLarge,
};

// Standard output keeps its general text, such as "Cannot open data-file", whatever the cause, and
// the system's reason goes to standard error. The data file, the array file and the old script are
// each tried as a missing file, a folder and a loop of links; data, array and scene files also
// with a path that leads through a plain file.
TEST(EndToEndTest, FileErrorsNameTheFileAndTheReason) {
  // An old script named by the S option draws two lines when it cannot be opened: a warning ahead
  // of the scene files, and the error when its turn comes after they are written. Named at the
  // prompt, it draws the error alone. Cases shared with other tables are constants, so that both
  // tables expect the same.
  for (const FolderCase& c : kFileErrors) check_case(c, kHarness);
}

// Ten frames of three variables; frame 8's row lacks its last value.
std::string frames_missing_a_value() {
  std::string text = "height/squash/angle, 10\n";
  for (int n = 1; n <= 10; ++n) {
    text += std::to_string(n) + ".5 1.0";
    // The blank goes with the value, so that the short row ends right after its second number.
    if (n != 8) text += " -" + std::to_string(n);
    text += "\n";
  }
  return text;
}

// The reference columns expected in kArrayErrors come from this text: height stands at 2, after
// the opening bracket, squash at 11 and angle at 20.
const Files kFrames = {{"b.dat", "<#height# #squash# #angle#>\n"}};
// Ends with the empty line that the array reader writes first, so a case adds just the messages
// after it. scans(3, 3) fits the three references of kFrames.
const std::string kFramesStart =
    "Data-name:b.dat\nArrayfile:b.arr\nNumber of scenes requested:10\n" +
    scans(3, 3) + "\n";

// Array files written as users write them by mistake: the line, the column
// and what was found, with the likely cause.
const FolderCase kArrayErrors[] = {
    {"a value left out of frame 8",
     {"/Db", "/Ab", "/C10"},
     kFrames + Files{{"b.arr", frames_missing_a_value()}},
     kFramesStart + "angle[9]\nCouldn't read value!\n",
     "korvel: b.arr:12:1: end of file where a value should start (frame 10, "
     "'angle')\n"
     "korvel: b.arr:9:1: likely cause: a value missing on this line, which "
     "holds 2 values for the header's 3 names\n",
     10,
     {}},
    {"a header written with blanks around the names",
     {"/Db", "/Ab", "/C10"},
     kFrames + Files{{"b.arr", "height / squash / angle, 1\n1 2 3\n"}},
     kFramesStart +
         "3 variables still unread:\n\t height\n\t squash\n\t angle\n"
         "Unexpected end of file\n",
     "korvel: b.arr:3:1: end of file with 3 variables still unread: "
     "'height', 'squash', 'angle'\n"
     "korvel: b.arr:1:1: likely cause: header name 'height ' is not "
     "'height'; blanks belong to names\n"
     "korvel: b.arr:1:9: likely cause: header name ' squash ' is not "
     "'squash'; blanks belong to names\n"
     "korvel: b.arr:1:18: likely cause: header name ' angle' is not "
     "'angle'; blanks belong to names\n"
     "korvel: b.dat:1:2: 'height' is referenced here\n"
     "korvel: b.dat:1:11: 'squash' is referenced here\n"
     "korvel: b.dat:1:20: 'angle' is referenced here\n",
     10,
     {}},
};

// In the header "height / squash / angle" the names are cut at the slashes alone: 'height ' fills
// columns 1 to 7, ' squash ' starts at 9 and ' angle' at 18. None equals its variable, so the row
// is read for nothing and the run goes on to the end of the file. The diagnostics keep an order:
// the end itself, the likely causes, then the references in the data file.
TEST(EndToEndTest, ArrayFileErrorsSayWhereAndWhat) {
  for (const FolderCase& c : kArrayErrors) check_case(c, kHarness);
}

// An array file of 60,000 rows of height, squash and angle, about 1 MB,
// row n (on line n + 1) holding n.5, 1.0 and -n; in row `bad_row`, if any,
// squash is "x", and a comment line stands before row `comment_row`.
std::string long_frames(int bad_row = 0, int comment_row = 0) {
  // The defaults of 0 match no row, as rows are numbered from 1. The line given above for row n
  // holds as long as no comment line has been put before it; with one, that row stands a line
  // further down, so a case that sets both parameters has to allow for it.
  std::string text = "height/squash/angle, 60000\n";
  for (int n = 1; n <= 60000; ++n) {
    // The comment holds numbers, so a reader that took up the text inside it would count values
    // that are not there.
    if (n == comment_row) text += "# a comment 1 2 3 #\n";
    // The x takes the place of 1.0. Row 59000 then reads "59000.5 x -59000": seven bytes and a
    // blank put the x at column 9, where the expected diagnostic points. The choice needs its
    // parentheses because + binds tighter than the conditional operator.
    text += std::to_string(n) + (n == bad_row ? ".5 x -" : ".5 1.0 -") +
            std::to_string(n) + "\n";
  }
  return text;
}

// A large array file is parsed ahead on helper threads where there are any
// (--threads=N) and it is a regular file; what a run prints and writes is
// the same with them, without them, and from a FIFO.
TEST(EndToEndTest, ALargeArrayFileReadsAlikeOnHelperThreads) {
  // The --threads option prints no message, so this start is the same for each thread count. It
  // ends with the empty line of the array reader.
  const std::string start =
      "Data-name:b.dat\nArrayfile:b.arr\nNumber of scenes requested:10\n"
      "Output-name:f\n" +
      scans(3, 3) + "\n";
  // With /C10 the first ten of the 60000 rows are used: row 3 gives "<3.500 1.000 -3.000>".
  Files scenes;
  for (int n = 1; n <= 10; ++n) {
    scenes.push_back({"f" + std::to_string(n) + ".dat",
                      "<" + std::to_string(n) + ".500 1.000 -" +
                          std::to_string(n) + ".000>\n"});
  }
  // One array text and the result expected of it, whatever the thread count and the kind of file.
  struct Fault {
    const char* what;
    std::string array;
    std::string output;
    std::string error;
    int status;
    Files written;
  };
  // A fault far beyond the ten rows in use still ends the run with nothing written, since the rows
  // of the group are checked to its end. Text after the group is not looked at once the three
  // variables are read, though it holds an open comment. The cut of 8 bytes takes the blank, the
  // last value with its sign and the line end, leaving "60000.5 1.0", eleven bytes, so the end is
  // told at column 12.
  const Fault faults[] = {
      {"no fault", long_frames(), start + "10 datafiles generated.\n", "", 0,
       scenes},
      {"a bad value near the end",
       long_frames(59000),
       start + "squash[58999]\nCouldn't read value!\n",
       "korvel: b.arr:59001:9: 'x' where a value should start (frame 59000, "
       "'squash')\n",
       10,
       {}},
      {"a comment line in the middle and text after the rows",
       long_frames(0, 30000) + "never read: , x #",
       start + "10 datafiles generated.\n", "", 0, scenes},
      {"the end of the file in the last row",
       long_frames().substr(0, long_frames().size() - 8),
       start + "angle[59999]\nCouldn't read value!\n",
       "korvel: b.arr:60001:12: end of file where a value should start "
       "(frame 60000, 'angle')\n",
       10,
       {}},
  };
  // Four faults, three thread counts and two kinds of file make 24 runs.
  for (const Fault& f : faults) {
    for (const char* threads : {"--threads=4", "--threads=1", "--threads=0"}) {
      // A FIFO gives its bytes once and in order and cannot be read from another position, so it
      // tests the way without reading ahead.
      for (const bool fifo : {false, true}) {
        // Both arms of the choice between a FIFO and a plain file must be expressions of one type,
        // hence the File written out; a bare braced list is not allowed there.
        const FolderCase c = {f.what,
                              {"/Db", "/Ab", "/C10", "/Of", threads},
                              kFrames + Files{fifo ? fifo_file("b.arr", f.array)
                                                   : File{"b.arr", f.array}},
                              f.output,
                              f.error,
                              f.status,
                              f.written};
        // The title f.what is the same for six runs, so the trace adds the thread count and the
        // kind of file to a failure. It holds until the end of this pass of the loop.
        SCOPED_TRACE(testing::Message() << threads << (fifo ? ", a FIFO" : ""));
        check_case(c, kHarness);
      }
    }
  }
}

// The hint that a POV-Ray scene read with '#' as its REPLACE MARK gives.
std::string povray_hint(const std::string& at, const std::string& directive,
                        const std::string& options = "/R@ /P") {
  // The file name d.dat is fixed, so the helper serves cases whose data file has that name. The
  // position is that of the mark, and the directive is quoted from the mark to the end of the word
  // with the blanks between them kept: 2:3 and "#  declare" for a line indented by two blanks. The
  // options are named by letter unless the run itself used a long option.
  return "korvel: d.dat:" + at + ": '" + directive +
         "' is a POV-Ray directive; with POV-Ray scenes mark references "
         "with another character and read POV-Ray's comments: " +
         options + "\n";
}

// For the arguments /Dd /C1. No array file is named, so kDefaultArray follows once the data file
// is loaded.
const std::string kDataStart =
    "Data-name:d.dat\nNumber of scenes requested:1\n";
// For the arguments /Dd /Ad /C1, in cases that get as far as the array file.
const std::string kDataArrayStart =
    "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:1\n";
// Says nothing of where the mark is; that is left to standard error.
const std::string kLone = "REPLACE MARK without a partner! Terminating...\n";
// Opens with the empty line of the array reader, so it goes right after scans. The name is
// misspelt on purpose and has to match the data files that refer to #heigth#.
const std::string kUnread1 =
    "\n1 variables still unread:\n\t heigth\nUnexpected end of file\n";

// Data files whose mistakes end the run: standard error points at the byte
// in the data file, lines ending at LF and columns counted in bytes.
const FolderCase kDataErrors[] = {
    {"a mark without a partner on a line after CR LF line ends",
     {"/Dd", "/C1"},
     {{"d.dat", "box\r\n{ x\r\n x #r# #y\r\n"}},
     kDataStart + kDefaultArray +
         "1 Variables found from data-file after quick scan...\n" + kLone,
     "korvel: d.dat:3:8: REPLACE MARK without a partner\n",
     8,
     {}},
    {"two marks with no name between them, the first of them",
     {"/Dd", "/C1"},
     {{"d.dat", "box\n  ## #a#\n"}},
     kDataStart + kDefaultArray +
         "2 Variables found from data-file after quick scan...\n"
         "Variables must have name! Terminating...\n",
     "korvel: d.dat:2:3: two REPLACE MARKs with no name between them\n",
     8,
     {}},
    {"a comment never closed, at its opening mark",
     {"/Dd", "/C1", "/IDKB"},
     {{"d.dat", "#a#\r\n  { #b#\r\n"}},
     kDataStart + "Using DKB comment marks...\n" + kDefaultArray +
         "Unexpected end of file! Cannot found comment_end mark. "
         "Terminating...\n",
     "korvel: d.dat:2:3: comment not closed\n",
     5,
     {}},
    {"a misspelt reference on the last line, which has no line end",
     {"/Dd", "/Ad", "/C1"},
     {{"d.dat", "sphere\r\n{ <0, #heigth#, 0>"}, {"d.arr", "height, 1\n1"}},
     kDataArrayStart + scans(1, 1) + kUnread1,
     "korvel: d.arr:2:2: end of file with 1 variable still unread: "
     "'heigth'\n"
     "korvel: d.dat:2:7: 'heigth' is referenced here; did you mean "
     "'height'?\n",
     10,
     {}},
    {"the nearest header, and the first of two as near",
     {"/Dd", "/Ad", "/C1"},
     {{"d.dat", "#heigth# #colour# #x#"},
      {"d.arr", "hieght/color/wide, 1\n1 2 3\nx/colou/height, 1\n1 2 3"}},
     kDataArrayStart + scans(3, 3) +
         "\n2 variables still unread:\n\t heigth\n\t colour\n"
         "Unexpected end of file\n",
     "korvel: d.arr:4:6: end of file with 2 variables still unread: "
     "'heigth', 'colour'\n"
     "korvel: d.dat:1:1: 'heigth' is referenced here; did you mean "
     "'height'?\n"
     "korvel: d.dat:1:10: 'colour' is referenced here; did you mean "
     "'color'?\n",
     10,
     {}},
    {"no header within two edits, and at most ten variables",
     {"/Dd", "/Ad", "/C1"},
     {{"d.dat", "#a1# #a2# #a3# #a4# #a5# #a6# #a7# #a8# #a9# #a10# #a11#"},
      {"d.arr", "zzzz, 1\n1"}},
     kDataArrayStart + scans(11, 11) +
         "\n11 variables still unread:\n\t a1\n\t a2\n\t a3\n\t a4\n\t a5\n"
         "\t a6\n\t a7\n\t a8\n\t a9\n\t a10\n\t a11\n"
         "Unexpected end of file\n",
     "korvel: d.arr:2:2: end of file with 11 variables still unread: 'a1', "
     "'a2', 'a3', 'a4', 'a5', 'a6', 'a7', 'a8', 'a9', 'a10' and 1 more\n"
     "korvel: d.dat:1:1: 'a1' is referenced here\n"
     "korvel: d.dat:1:6: 'a2' is referenced here\n"
     "korvel: d.dat:1:11: 'a3' is referenced here\n"
     "korvel: d.dat:1:16: 'a4' is referenced here\n"
     "korvel: d.dat:1:21: 'a5' is referenced here\n"
     "korvel: d.dat:1:26: 'a6' is referenced here\n"
     "korvel: d.dat:1:31: 'a7' is referenced here\n"
     "korvel: d.dat:1:36: 'a8' is referenced here\n"
     "korvel: d.dat:1:41: 'a9' is referenced here\n"
     "korvel: d.dat:1:46: 'a10' is referenced here\n",
     10,
     {}},
    {"a POV-Ray scene read with '#': the hint at its first directive",
     {"/Dd", "/C1"},
     {{"d.dat",
       "// #version 3.6;\r\n  #  declare R = 1;\r\n"
       "sphere { 0, #r# #\r\n"}},
     kDataStart + kDefaultArray +
         "2 Variables found from data-file after quick scan...\n" + kLone,
     "korvel: d.dat:3:17: REPLACE MARK without a partner\n"
     "korvel: d.dat:1:4: this REPLACE MARK is inside a comment; /P leaves "
     "comments alone\n" +
         povray_hint("2:3", "#  declare"),
     8,
     {}},
    {"the hint names the long options when the run used one",
     {"--data=d.dat", "/C1"},
     {{"d.dat", "#version 3.7;\n#a##\n"}},
     "Data-name:d.dat\nNumber of scenes requested:1\n" + kDefaultArray +
         "2 Variables found from data-file after quick scan...\n"
         "Variables must have name! Terminating...\n",
     "korvel: d.dat:2:3: two REPLACE MARKs with no name between them\n" +
         povray_hint("1:1", "#version", "--mark=@ --comments=povray"),
     8,
     {}},
    {"the hint after an unread variable",
     {"/Dd", "/Ad", "/C1"},
     {{"d.dat", "#ifdef (A)\n#end\nsphere { <0, #heigth#, 0>, 1 }\n"},
      {"d.arr", "height, 1\n1"}},
     kDataArrayStart + scans(2, 2) +
         "\n2 variables still unread:\n\t ifdef (A)\n\n\t heigth\n"
         "Unexpected end of file\n",
     "korvel: d.arr:2:2: end of file with 2 variables still unread: "
     "'ifdef (A)\\n', 'heigth'\n"
     "korvel: d.dat:1:1: 'ifdef (A)\\n' is referenced here\n"
     "korvel: d.dat:3:14: 'heigth' is referenced here; did you mean "
     "'height'?\n" +
         povray_hint("1:1", "#ifdef"),
     10,
     {}},
    {"the hint at the end with no variables",
     {"/Dd", "/C1"},
     {{"d.dat", "#include \"colors.inc\"\nsphere { 0, 1 }\n"}},
     kDataStart + kDefaultArray + kNoVariables,
     povray_hint("1:1", "#include"),
     0,
     {}},
    {"the hint after an unclosed comment",
     {"/Dd", "/C1", "/IVORT"},
     {{"d.dat", "#version 3.7;\n#r# /* never closed\n"}},
     kDataStart + "Using VORT comment marks...\n" + kDefaultArray +
         "Unexpected end of file! Cannot found comment_end mark. "
         "Terminating...\n",
     "korvel: d.dat:2:5: comment not closed\n" + povray_hint("1:1", "#version"),
     5,
     {}},
    {"no hint: the directives stand in POV-Ray's comments or inside a line",
     {"/Dd", "/C1"},
     {{"d.dat",
       "/* #version 3.7;\n#declare */\nx = 1; #if (1)\n"
       "#declared\n#r# #q\n"}},
     kDataStart + kDefaultArray +
         "3 Variables found from data-file after quick scan...\n" + kLone,
     "korvel: d.dat:5:5: REPLACE MARK without a partner\n"
     "korvel: d.dat:1:4: this REPLACE MARK is inside a comment; /P leaves "
     "comments alone\n",
     8,
     {}},
    {"no hint: another REPLACE MARK",
     {"/Dd", "/C1", "/R@"},
     {{"d.dat", "#version 3.7;\n@a@ @b\n"}},
     kDataStart + "Replace-mark:@\n" + kDefaultArray +
         "1 Variables found from data-file after quick scan...\n" + kLone,
     "korvel: d.dat:2:5: REPLACE MARK without a partner\n",
     8,
     {}},
};

// A name left unread is compared with the header names, and the nearest within two edits is
// suggested, the first one on a tie. For heigth, height is nearer than hieght although it comes in
// a later group; colour is one edit from both color and colou, and color stands first. For a1
// beside zzzz nothing is suggested. Standard output lists all eleven unread variables, while
// standard error stops at ten and adds "and 1 more".
TEST(EndToEndTest, DataFileErrorsSayWhereAndWhat) {
  // The directive hint comes last. It points to the first '#' that opens a line, blanks aside,
  // outside POV-Ray's comments, and that is followed by a whole directive word. So the #version
  // behind // is passed over for "#  declare" on the next line, while #if after "x = 1;" and the
  // word #declared give no hint. Nor does a run with /R@. In the case with "#  declare", five
  // marks make two pairs, and the fifth, at 3:17, is left without a partner.
  for (const FolderCase& c : kDataErrors) check_case(c, kHarness);
}

// Arguments that change nothing or most likely not what was meant: the
// run goes on as before, with a warning for each.
const FolderCase kWarningCases[] = {
    {"the typical run warns of nothing",
     {"/Dball", "/Aball", "/C3", "/Oball", "/IDKB"},
     kBall,
     "Data-name:ball.dat\nArrayfile:ball.arr\n"
     "Number of scenes requested:3\nOutput-name:ball\n"
     "Using DKB comment marks...\n" +
         scans(3, 2) + "\n3 datafiles generated.\n",
     "",
     0,
     {{"ball1.dat",
       "{ ball.dat: #r# stays in the comment }\n"
       "sphere <0, 2.000, 0> 1.000\nscale 2.000\n"},
      {"ball2.dat",
       "{ ball.dat: #r# stays in the comment }\n"
       "sphere <0, 2.500, 0> 1.500\nscale 2.500\n"},
      {"ball3.dat",
       "{ ball.dat: #r# stays in the comment }\n"
       "sphere <0, 3.000, 0> 2.000\nscale 3.000\n"}}},
    {"no argument: the usage text and nothing more",
     {},
     {},
     kUsage,
     "",
     10,
     {}},
    {"values as separate words",
     {"-D", "bounce", "-A", "bounce", "-C", "24"},
     {},
     "Data-name:.dat\nOutput-name:unce\nOutput-name:unce\n" + kZeroScenes,
     no_value_warning("-D", "-Dname") + word_warning("bounce", 'O', "unce") +
         no_value_warning("-A", "-Aname") +
         word_warning("bounce", 'O', "unce") + no_value_warning("-C", "-C24"),
     1,
     {}},
    {"a long option names the data file as given",
     {"--data=bounce"},
     {},
     "Data-name:bounce\nCannot open data-file (bounce).\nTerminating...\n",
     kNoCountWarning + file_error("bounce", ENOENT),
     10,
     {}},
    {"an unknown long option",
     {"--dat=bounce"},
     {},
     kDefaultArray + kNoVariables,
     near_long_warning("--dat=bounce", "dat", "data") + kNoCountWarning +
         kNoDataWarning,
     0,
     {}},
    kXAlone,
    {"no C option",
     {"/Dp", "/Ap"},
     kSize,
     "Data-name:p.dat\nArrayfile:p.arr\n" + one_variable_run(0),
     kNoCountWarning,
     0,
     {}},
    {"--help among other arguments is ignored",
     {"--help", "/Dp", "/Ap", "/C2"},
     kSize,
     "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:2\n" +
         one_variable_run(2),
     only_alone_warning("--help", "help"),
     0,
     size_scenes({"p1", "p2"})},
    {"a later value replaces an earlier one",
     {"/Dp", "/Aother", "/Ap", "/C2", "/Oa", "/Ob"},
     kSize,
     "Data-name:p.dat\nArrayfile:other.arr\nArrayfile:p.arr\n"
     "Number of scenes requested:2\nOutput-name:a\nOutput-name:b\n" +
         one_variable_run(2),
     replaces_warning("/Ap", "/Aother", 'A') +
         replaces_warning("/Ob", "/Oa", 'O'),
     0,
     size_scenes({"b1", "b2"})},
    {"a misspelt old script is named before the scene files are written",
     kScriptArgs + std::vector<std::string>{"/Srendr"},
     kSize + Files{{"render.bat", kRender}},
     script_run("Script-name:rendr.bat\n") +
         "Cannot open old script file.\nTerminating...\n",
     old_script_warning("rendr.bat", ENOENT) + file_error("rendr.bat", ENOENT),
     253, kBallScenes},
};

// With values as separate words, -D alone names the file .dat. The word bounce is then an option
// of its own, with o as its letter and unce as its value, so it sets the output name. -C without a
// value asks for zero scenes, which ends the run with status 1 before 24 is read. The second
// bounce gives the same value again and therefore draws no warning that it replaces the first.
TEST(EndToEndTest, WarningsForArgumentsThatDoNothingOrLittle) {
  // A name given with --data is used as it stands, with no .dat added. An unknown long option,
  // unlike a bad R or F value, is passed over with a warning; here the run then ends for lack of a
  // data file, with status 0.
  for (const FolderCase& c : kWarningCases) check_case(c, kHarness);
}

// The cause that the user meets most: a folder that the user may not write
// to. Root may write anywhere, so the run drops to the user nobody.
TEST(EndToEndTest, SceneFileInAFolderThatCannotBeWritten) {
  // The expected messages reach past the scan and the array file, so this user must be able to
  // enter the folder and read both inputs. What is refused, with EACCES, is the creation of
  // p1.dat, and no scene file is left behind.
  check_case(
      {"the user nobody",
       kSizeArgs,
       kSize,
       kSizeStart + scans(1, 1) + "\nCannot open scene-file.\nTerminating...\n",
       file_error("p1.dat", EACCES),
       10,
       {},
       {.user = 65534}});
}

// Help and version, as the one argument.
const FolderCase kHelpCases[] = {
    {"--help", {"--help"}, {}, kHelp, "", 0, {}},
    {"-h", {"-h"}, {}, kHelp, "", 0, {}},
    {"/?", {"/?"}, {}, kHelp, "", 0, {}},
    {"--version", {"--version"}, {}, kVersion, "", 0, {}},
};

// As the one argument these end with status 0 and without the warnings for a missing C or D
// option, whereas no argument at all prints the usage text with status 10. Beside other arguments
// --help is passed over, as one of the warning cases expects.
TEST(EndToEndTest, HelpAndVersion) {
  for (const FolderCase& c : kHelpCases) check_case(c, kHarness);
}

// Runs whose names lead through symbolic links. No output may replace an
// input or another output of the run: each refusal comes before anything
// is written (scene files) or before the new script is written, and
// leaves every file and link as it was.
const std::string kSceneRun =
    "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:3\n"
    "Output-name:ball\n" +
    scans(1, 1) + "\n";
// The new script is announced before it is checked, so a refusal is expected after "Creating new
// script". By then the scenes are written, and kBallScenes is listed although the run ends with
// status 253.
const std::string kJobRun =
    script_run("Script-name:job.bat\n") + "Creating new script job.new\n";
// Names job.bat as the old script, from which the run derives job.new as the name of the new one.
const std::vector<std::string> kJobArgs =
    kScriptArgs + std::vector<std::string>{"/Sjob"};
// The files for kJobArgs. The case of a link to where the old script would be takes kSize instead,
// so that job.bat is missing there.
const Files kJob = kSize + Files{{"job.bat", kRender}};
// Differs from kSceneRun by the Script-name line, and from kJobRun in ending right after the empty
// line of the array reader: a refused scene file stops the run before the count of datafiles and
// before the script.
const std::string kJobSceneRun =
    "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:3\n"
    "Output-name:ball\nScript-name:job.bat\n" +
    scans(1, 1) + "\n";

// Files are compared by where their names lead, and the target need not exist: ball2.dat linked to
// ball1.dat clashes with scene 1 though ball1.dat is not there yet, and out/new.dat and
// ./out//new.dat are one file. The messages name the target, so two links to t.dat are told as
// t.dat. A scene left out by --frames still counts: of s1.new to s3.new just the first is written,
// yet s2.new is refused as the new script.
const FolderCase kLinkCases[] = {
    {"new script a link to the data file", kJobArgs,
     kJob + Files{link_file("job.new", "p.dat")},
     kJobRun + "New script job.new would replace the data-file.\n"
               "Terminating...\n",
     "", 253, kBallScenes},
    {"new script a link to the array file", kJobArgs,
     kJob + Files{link_file("job.new", "p.arr")},
     kJobRun + "New script job.new would replace the array-file.\n"
               "Terminating...\n",
     "", 253, kBallScenes},
    {"new script a link to the old script", kJobArgs,
     kJob + Files{link_file("job.new", "job.bat")},
     kJobRun + "New script job.new would replace the old script.\n"
               "Terminating...\n",
     "", 253, kBallScenes},
    {"new script a link to a scene file of the run", kJobArgs,
     kJob + Files{link_file("job.new", "ball2.dat")},
     kJobRun + "New script job.new would replace a scene-file.\n"
               "Terminating...\n",
     "", 253, kBallScenes},
    {"new script named as a scene that the --frames leave out",
     {"/Dp", "/Ap", "/C3", "--output=s%d.new", "--frames=1", "--script=s2.bat"},
     kSize + Files{{"s2.bat", kRender}},
     "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:3\n"
     "Output-template:s%d.new\nFrames:1\nScript-name:s2.bat\n" +
         scans(1, 1) +
         "\n1 datafiles generated.\n"
         "ScriptGenerator invoked, cooking new script file...\n"
         "Creating new script s2.new\n"
         "New script s2.new would replace a scene-file.\nTerminating...\n",
     "",
     253,
     {{"s1.new", "size 1.000\n"}}},
    {"scene file a link to the array file",
     kScriptArgs,
     kSize + Files{link_file("ball1.dat", "p.arr")},
     kSceneRun + "Scene-file ball1.dat would replace the array-file.\n"
                 "Terminating...\n",
     "",
     10,
     {}},
    {"scene file a link to the old script",
     kJobArgs,
     kJob + Files{link_file("ball2.dat", "job.bat")},
     kJobSceneRun + "Scene-file ball2.dat would replace the old script.\n"
                    "Terminating...\n",
     "",
     10,
     {}},
    {"scene file a link to where the old script would be",
     kJobArgs,
     kSize + Files{link_file("ball3.dat", "job.bat")},
     kJobSceneRun + "Scene-file ball3.dat would replace the old script.\n"
                    "Terminating...\n",
     "",
     10,
     {}},
    {"scene file a link to the data file",
     kScriptArgs,
     kSize + Files{link_file("ball1.dat", "p.dat")},
     kSceneRun + "Scene-file ball1.dat would replace the data-file.\n"
                 "Terminating...\n",
     "",
     10,
     {}},
    {"two scene files links to one file",
     kScriptArgs,
     kSize + Files{{"t.dat", "old\n"},
                   link_file("ball1.dat", "t.dat"),
                   link_file("ball3.dat", "t.dat")},
     kSceneRun + "Scenes 1 and 3 would both be written to t.dat.\n"
                 "Terminating...\n",
     "",
     10,
     {}},
    {"a scene file a link to an earlier one not there yet",
     kScriptArgs,
     kSize + Files{link_file("ball2.dat", "ball1.dat")},
     kSceneRun + "Scenes 1 and 2 would both be written to ball1.dat.\n"
                 "Terminating...\n",
     "",
     10,
     {}},
    {"a scene file a link through the current folder to an earlier one",
     kScriptArgs,
     kSize + Files{link_file("ball2.dat", "./ball1.dat")},
     kSceneRun + "Scenes 1 and 2 would both be written to ball1.dat.\n"
                 "Terminating...\n",
     "",
     10,
     {}},
    {"two links to one file not there yet, in a folder",
     kScriptArgs,
     kSize + Files{{"out/", ""},
                   link_file("ball2.dat", "out/new.dat"),
                   link_file("ball3.dat", "./out//new.dat")},
     kSceneRun + "Scenes 2 and 3 would both be written to out/new.dat.\n"
                 "Terminating...\n",
     "",
     10,
     {}},
    {"a link loop cannot be opened: earlier scenes complete", kScriptArgs,
     kSize + Files{link_file("ball2.dat", "loop.dat"),
                   link_file("loop.dat", "ball2.dat")},
     kSceneRun + "Cannot open scene-file.\nTerminating...\n",
     file_error("ball2.dat", ELOOP), 10, size_scenes({"ball1"})},
    {"a link to a file of no other role is followed",
     kScriptArgs,
     kSize + Files{{"out/", ""}, link_file("ball1.dat", "out/one.dat")},
     kSceneRun + "3 datafiles generated.\n",
     "",
     0,
     {{"out/one.dat", "size 1.000\n"},
      {"ball2.dat", "size 2.000\n"},
      {"ball3.dat", "size 3.000\n"}}},
};

// A clash among the scene files is refused with status 10 before the first is written, and one of
// the new script with status 253. A loop of links is no clash: it fails when the run tries to open
// ball2.dat, after ball1.dat is complete. A link to a file of no other role is written through, so
// out/one.dat receives scene 1 and ball1.dat itself is not listed as written.
TEST(EndToEndTest, NoOutputReplacesAnInputOrAnotherOutput) {
  for (const FolderCase& c : kLinkCases) check_case(c, kHarness);
}

}  // namespace

}  // namespace korvel
