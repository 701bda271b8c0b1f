// Command lines with long options, run end to end: the real korvel binary
// in a fresh temporary folder holding the case's files. Standard output,
// standard error, the exit status and every file of the folder afterwards
// are compared byte for byte: the long options alone and among letters
// (the later deciding), both value forms, unknown and valueless long
// options, scene-name templates, frame lists and --count=all.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "folder_case.h"
#include "korvel_process.h"
#include "test_util.h"

namespace korvel {

namespace {

// A data file with one variable in three forms, array files of 3 and 12
// scenes in which scene n has the value n, and one whose groups that match
// a name have 4 and 3 rows (and one that matches none, 1), and one whose
// second group names s again, with fewer rows.
const Files kInputs = {
    {"p.pov", "size #s#\n"},
    {"p.dat", "old #s#\n"},
    {"q.dat", "q #s#\n"},
    {"p.arr", "s, 3\n1 2 3\n"},
    {"twelve.arr", "s, 12\n1 2 3 4 5 6 7 8 9 10 11 12\n"},
    {"two.pov", "#s# #t#\n"},
    {"groups.arr", "s, 4\n1\n2\n3\n4\nnothing, 1\n0\nt, 3\n7\n8\n9\n"},
    {"again.arr", "s, 5\n1\n2\n3\n4\n5\nt/s, 3\n6 7\n8 9\n10 11\n"},
    {"render.sh", "povray +I#.pov +O#.png\n"},
};

// The scene files `first`..`last` of a data file "TEXT#s#\n", each named
// `before`, the number zero-padded to `width`, then `after`.
Files scenes(const std::string& before, int width, const std::string& after,
             int first, int last, const std::string& text = "size ") {
  // The list runs in increasing scene number, and a `first` above `last` gives an empty one.
  // Scenes that do not follow each other are expected by adding two or more of these lists.
  Files files;
  for (int n = first; n <= last; ++n) {
    std::string number = std::to_string(n);
    // Only numbers shorter than the field are padded, so widths 0 and 1 both mean no padding and a
    // longer number stays whole: width 2 gives 01 for 1 and 12 for 12. The check also guards the
    // subtraction below, which is unsigned and would wrap round for a number longer than `width`.
    if (static_cast<int>(number.size()) < width) {
      // With width 4 and n 3, three zeros go in front, so the prefix "f" and the ending ".txt"
      // give f0003.txt.
      number.insert(0, width - number.size(), '0');
    }
    // The expected value is n itself with three decimals, so this helper fits only runs whose
    // scene n has the value n and which set no other number of decimals. Cases with other values,
    // decimals or texts spell their scene files out.
    files.push_back(
        {before + number + after, text + std::to_string(n) + ".000\n"});
  }
  return files;
}

// The "%d" and "%0Nd" here are literal parts of the message, compared as they stand. This string,
// like the others that the case tables use, must be defined above them: the tables are built at
// program start in the order of definition, and a string further down would not be constructed
// yet.
const std::string kTemplateError =
    "Output template must hold one %d or %0Nd ! Terminating...\n";
// Two kinds of failure end with this text and status 1: a list that cannot be read, which stops
// the run at the option, and a readable list with a scene outside the count, which is found only
// after the array file was read. Standard error tells them apart.
const std::string kFramesError =
    "Frames must be numbers from 1 to the number of scenes ! "
    "Terminating...\n";
// korvel reports the options in the order of the command line, so this start fits only cases that
// give the data file, the array file and the count of 3 in that order.
const std::string kPovP3 =
    "Data-name:p.pov\nArrayfile:p.arr\nNumber of scenes requested:3\n";

// `arg` is the argument as typed, with its '='. For "--data=" and "--data=name" the line reads:
// korvel: warning: '--data=' has no value; write it after '=', as in --data=name.
std::string empty_long_warning(const std::string& arg,
                               const std::string& example) {
  return "korvel: warning: '" + arg +
         "' has no value; write it after '=', as in " + example + "\n";
}

std::string mixed_replaces_warning(const std::string& arg,
                                   const std::string& earlier, char letter,
                                   const std::string& name) {
  return "korvel: warning: '" + arg + "' replaces the earlier '" + earlier +
         "': only the last " + letter + " option or --" + name + " counts\n";
}

// Every case runs korvel in a folder holding kInputs and its own files.
const Harness kHarness = {KORVEL_BINARY, "/nonexistent", kInputs};

// The fields of a row are its title, the arguments, files added to the folder, standard output,
// standard error, the exit status and the files that the run writes; an entry ending in '/' is a
// folder. Rows with --data expect the scenes to keep its folder and extension and to be padded to
// the digits of the count, so 12 scenes start at orbit01.pov. The file read and the name of the
// scenes can come from different options: /Dq then --data=p.pov reads p.pov but writes q1.dat to
// q3.dat.
const FolderCase kOptionCases[] = {
    {"--data names the data file as given and the scenes after it",
     {"--data=p.pov", "--array=p.arr", "--count=3"},
     {},
     kPovP3 + one_variable_run(3),
     "",
     0,
     scenes("p", 1, ".pov", 1, 3)},
    {"each value as the next argument",
     {"--data", "p.pov", "--array", "p.arr", "--count", "3"},
     {},
     kPovP3 + one_variable_run(3),
     "",
     0,
     scenes("p", 1, ".pov", 1, 3)},
    {"the next argument is the value, whatever it is",
     {"/Dp", "/C3", "--array", "/Op"},
     {},
     "Data-name:p.dat\nNumber of scenes requested:3\nArrayfile:/Op\n" +
         scans(1, 1) + "\nCouldn't open array-file\n",
     file_error("/Op", ENOENT),
     10,
     {}},
    {"--data in a folder: the digits of the count, the folder kept",
     {"--data=v.1/orbit.pov", "--array=twelve.arr", "--count=12"},
     {{"v.1/", ""}, {"v.1/orbit.pov", "size #s#\n"}},
     "Data-name:v.1/orbit.pov\nArrayfile:twelve.arr\n"
     "Number of scenes requested:12\n" +
         one_variable_run(12),
     "",
     0,
     scenes("v.1/orbit", 2, ".pov", 1, 12)},
    {"--data without an extension; a '.' in a folder is none",
     {"--data=v.1/orbit", "--array=p.arr", "--count=3"},
     {{"v.1/", ""}, {"v.1/orbit", "size #s#\n"}},
     "Data-name:v.1/orbit\nArrayfile:p.arr\nNumber of scenes requested:3\n" +
         one_variable_run(3),
     "",
     0,
     scenes("v.1/orbit", 1, "", 1, 3)},
    {"a later --data reads its file; the first of D and --data names",
     {"/Dq", "--data=p.pov", "--array=p.arr", "/C3"},
     {},
     "Data-name:q.dat\nData-name:p.pov\nArrayfile:p.arr\n"
     "Number of scenes requested:3\n" +
         one_variable_run(3),
     "",
     0,
     scenes("q", 1, ".dat", 1, 3)},
    {"a later D reads its file; the first --data names",
     {"--data=p.pov", "/Dq", "--array=p.arr", "/C3"},
     {},
     "Data-name:p.pov\nData-name:q.dat\nArrayfile:p.arr\n"
     "Number of scenes requested:3\n" +
         one_variable_run(3),
     "",
     0,
     scenes("p", 1, ".pov", 1, 3, "q ")},
    {"an O anywhere names the scenes before --data",
     {"--data=p.pov", "--array=p.arr", "/C3", "/Oout"},
     {},
     "Data-name:p.pov\nArrayfile:p.arr\nNumber of scenes requested:3\n"
     "Output-name:out\n" +
         one_variable_run(3),
     "",
     0,
     scenes("out", 1, ".dat", 1, 3)},
    {"--data= is the D option with an empty value",
     {"--data=", "/C3"},
     {},
     "Data-name:\nNumber of scenes requested:3\n"
     "Cannot open data-file ().\nTerminating...\n",
     empty_long_warning("--data=", "--data=name") + file_error("", ENOENT),
     10,
     {}},
    {"--array= is ignored as /A is; a later --array decides",
     {"/Dp", "/Aother", "--array=", "--array=p.arr", "/C3"},
     {},
     "Data-name:p.dat\nArrayfile:other.arr\nArrayfile:p.arr\n"
     "Number of scenes requested:3\n" +
         one_variable_run(3),
     empty_long_warning("--array=", "--array=name") +
         mixed_replaces_warning("--array=p.arr", "/Aother", 'A', "array"),
     0,
     scenes("p", 1, ".dat", 1, 3, "old ")},
    {"a later C decides over --count=all",
     {"/Dp", "/Ap", "--count=all", "/C2"},
     {},
     "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:all\n"
     "Number of scenes requested:2\n" +
         one_variable_run(2),
     mixed_replaces_warning("/C2", "--count=all", 'C', "count"),
     0,
     scenes("p", 1, ".dat", 1, 2, "old ")},
    {"--count=0 is the C option's error",
     {"/Dp", "--count=0", "/Ap"},
     {},
     "Data-name:p.dat\n" + kZeroScenes,
     "",
     1,
     {}},
    {"--count=All is no 'all': a C value that reads as 0",
     {"/Dp", "--count=All"},
     {},
     "Data-name:p.dat\n" + kZeroScenes,
     "",
     1,
     {}},
    {"--count 99999999999 is out of range",
     {"--count", "99999999999"},
     {},
     kOutOfRange,
     "",
     1,
     {}},
    {"--mark and --decimals as R and F, the later deciding",
     {"/Dp", "/Ap", "/C1", "/R@", "--mark=#", "/F5", "--decimals", "1"},
     {},
     "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:1\n"
     "Replace-mark:@\nReplace-mark:#\nDecimals:5\nDecimals:1\n" +
         one_variable_run(1),
     "",
     0,
     {{"p1.dat", "old 1.0\n"}}},
    {"--mark= is the R option's error, after the messages before it",
     {"/Dp", "--mark="},
     {},
     "Data-name:p.dat\nReplace-mark must be one character ! "
     "Terminating...\n",
     "",
     1,
     {}},
    {"--decimals=10 is the F option's error",
     {"--decimals=10", "/Dp"},
     {},
     "Decimals must be 0 to 9 ! Terminating...\n",
     "",
     1,
     {}},
    {"unknown and valueless long options are warned about and ignored",
     {"--bogus", "/Dp", "--Data=x", "--dat", "/Ap", "--", "/C1", "--count"},
     {},
     "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:1\n" +
         one_variable_run(1),
     unknown_long_warning("--bogus", "bogus") +
         near_long_warning("--Data=x", "Data", "data") +
         near_long_warning("--dat", "dat", "data") +
         no_letter_warning("--", '-') +
         "korvel: warning: '--count' ignored: it needs a value, as in "
         "--count=N|all\n",
     0,
     {{"p1.dat", "old 1.000\n"}}},
};

// The rows of the table run one after another inside this single test, so a gtest filter selects
// all of them together and not one row.
TEST(LongOptionsTest, EachAloneAndAmongLetters) {
  for (const FolderCase& c : kOptionCases) check_case(c, kHarness);
}

// The counterpart of kPovP3 for the letters: /Dp reads p.dat, whose text is "old #s#", so scenes
// expected with this start need "old " as the last argument of scenes().
const std::string kP3 =
    "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:3\n";
// Must stay in step with kP3: the three messages there appear in the order of these arguments. It
// must also stay above the tables, whose rows call p3_and while they are being built.
const std::vector<std::string> kP3Args = {"/Dp", "/Ap", "/C3"};

// The added options come after the three letters, so their messages follow kP3 in standard output
// and they are the later ones wherever an option is given twice.
std::vector<std::string> p3_and(std::vector<std::string> more) {
  // `more` is the function's own copy, so putting the shared arguments in front changes neither
  // the caller's list nor kP3Args.
  more.insert(more.begin(), kP3Args.begin(), kP3Args.end());
  return more;
}

// --threads changes nothing a run prints or writes; a value that is not a
// number from 0 to 64 is ignored.
TEST(LongOptionsTest, ThreadsChangeNothingWritten) {
  // One value for --threads and whether korvel takes it. Both kinds expect the same scenes and
  // status 0; only the warning on standard error differs.
  struct ThreadCase {
    const char* value;
    bool read;
  };
  // 64 and 65 stand on the two sides of the upper limit. A sign is refused even before a number in
  // range, as in "+3", and so is anything after the digits, as in "4x". The empty value gets the
  // range warning too, not the one built by empty_long_warning.
  const ThreadCase cases[] = {
      {"0", true},   {"1", true},   {"4", true},  {"64", true},  {"65", false},
      {"-1", false}, {"+3", false}, {"x", false}, {"4x", false}, {"", false}};
  for (const ThreadCase& t : cases) {
    // Serves as the title of the case, as the argument and as the quoted text in the warning, so
    // the three cannot drift apart.
    const std::string arg = std::string("--threads=") + t.value;
    std::string warning;
    // For a value that is taken, `warning` stays empty and standard error must be empty as well.
    // For "65" it quotes the whole argument, '--threads=65', not just the value.
    if (!t.read) {
      warning = "korvel: warning: '" + arg +
                "' ignored: the thread count is a number from 0 to 64\n";
    }
    // The title points into `arg`, which lives until the end of this pass of the loop and so
    // outlasts the call.
    check_case({arg.c_str(),
                p3_and({arg}),
                {},
                kP3 + one_variable_run(3),
                warning,
                0,
                scenes("p", 0, ".dat", 1, 3, "old ")},
               kHarness);
  }
}

// The comment rules: c.pov holds a reference in {}, in /* */, after //
// and outside any.
const Files kComments = {{"c.pov", "{#s#} /*#s#*/ //#s#\n#s#\n"}};
// The count is 1, so a row has just one scene, c1.pov, to compare, and the rules differ only in
// which of the four references in it were replaced.
const std::string kCStart =
    "Data-name:c.pov\nArrayfile:p.arr\nNumber of scenes requested:1\n";
// The scene when no comment rule holds: all four references are replaced, those inside comment
// marks included.
const std::string kCScene = "{1.000} /*1.000*/ //1.000\n1.000\n";

const FolderCase kCommentCases[] = {
    {"--comments=povray is the P option",
     {"--data=c.pov", "--array=p.arr", "--count=1", "--comments=povray"},
     kComments,
     kCStart + "Using POV-Ray comment rules...\n" + scans(2, 1) +
         "\n1 datafiles generated.\n",
     "",
     0,
     {{"c1.pov", "{1.000} /*#s#*/ //#s#\n1.000\n"}}},
    {"--comments=DKB is /IDKB",
     {"--data=c.pov", "--array=p.arr", "--count=1", "--comments=DKB"},
     kComments,
     kCStart + "Using DKB comment marks...\n" + scans(3, 1) +
         "\n1 datafiles generated.\n",
     "",
     0,
     {{"c1.pov", "{#s#} /*1.000*/ //1.000\n1.000\n"}}},
    {"--comments=vort is /IVORT",
     {"--data=c.pov", "--array=p.arr", "--count=1", "--comments", "vort"},
     kComments,
     kCStart + "Using VORT comment marks...\n" + scans(3, 1) +
         "\n1 datafiles generated.\n",
     "",
     0,
     {{"c1.pov", "{1.000} /*#s#*/ //1.000\n1.000\n"}}},
    {"--comments=none after /P and /IQRT: no comment rule",
     {"--data=c.pov", "--array=p.arr", "--count=1", "/P", "/IQRT",
      "--comments=none"},
     kComments,
     kCStart + "Using POV-Ray comment rules...\nUsing DKB comment marks...\n" +
         scans(4, 1) + "\n1 datafiles generated.\n",
     "",
     0,
     {{"c1.pov", kCScene}}},
    {"an unknown --comments kind is ignored",
     {"--data=c.pov", "--array=p.arr", "--count=1", "--comments=lisp"},
     kComments,
     kCStart + scans(4, 1) + "\n1 datafiles generated.\n",
     "korvel: warning: '--comments=lisp' ignored: the comment rule is one of "
     "povray, dkb, qrt, vort or none\n",
     0,
     {{"c1.pov", kCScene}}},
};

TEST(LongOptionsTest, CommentRules) {
  for (const FolderCase& c : kCommentCases) check_case(c, kHarness);
}

// A template gives the whole name, so no extension is added and /NA pads nothing: f%d gives f1 and
// f12 although add_null is 2. A field too narrow for its number does not cut it, so n%01d gives n9
// and n10. The argument of one_variable_run is the number of scenes written, not requested: it is
// 2 for --frames=9-10 out of 12. An empty --output= falls back to the O naming with an empty name,
// giving 1.dat to 3.dat. In the last row scene 1 would be p1.pov, the data file itself, so the run
// stops with status 10 before writing a scene.
const FolderCase kTemplateCases[] = {
    {"a width of four and another extension",
     p3_and({"--output=f%04d.txt"}),
     {},
     kP3 + "Output-template:f%04d.txt\n" + one_variable_run(3),
     "",
     0,
     scenes("f", 4, ".txt", 1, 3, "old ")},
    {"%% is one '%'; no extension is added",
     p3_and({"--output", "100%%_%d"}),
     {},
     kP3 + "Output-template:100%%_%d\n" + one_variable_run(3),
     "",
     0,
     scenes("100%_", 0, "", 1, 3, "old ")},
    {"a folder in the template",
     p3_and({"--output=out/f%03d.pov"}),
     {{"out/", ""}},
     kP3 + "Output-template:out/f%03d.pov\n" + one_variable_run(3),
     "",
     0,
     scenes("out/f", 3, ".pov", 1, 3, "old ")},
    {"a missing folder is not created",
     p3_and({"--output=none/f%d.pov"}),
     {},
     kP3 + "Output-template:none/f%d.pov\n" + scans(1, 1) +
         "\nCannot open scene-file.\nTerminating...\n",
     file_error("none/f1.pov", ENOENT),
     10,
     {}},
    {"a number wider than its field is written whole",
     {"/Dp", "/Atwelve", "/C12", "--output=n%01d", "--frames=9-10"},
     {},
     "Data-name:p.dat\nArrayfile:twelve.arr\nNumber of scenes requested:12\n"
     "Output-template:n%01d\nFrames:9-10\n" +
         one_variable_run(2),
     "",
     0,
     scenes("n", 1, "", 9, 10, "old ")},
    {"/NA has no effect under a template",
     {"/Dp", "/Atwelve", "/C12", "/NA", "--output=f%d", "--frames=1,12"},
     {},
     "Data-name:p.dat\nArrayfile:twelve.arr\nNumber of scenes requested:12\n"
     "add_null = 2\nOutput-template:f%d\nFrames:1,12\n" +
         one_variable_run(2),
     "",
     0,
     scenes("f", 0, "", 1, 1, "old ") + scenes("f", 0, "", 12, 12, "old ")},
    {"a later --output decides over O",
     p3_and({"/Oout", "--output=f%d.pov"}),
     {},
     kP3 + "Output-name:out\nOutput-template:f%d.pov\n" + one_variable_run(3),
     mixed_replaces_warning("--output=f%d.pov", "/Oout", 'O', "output"),
     0,
     scenes("f", 0, ".pov", 1, 3, "old ")},
    {"a later O goes back to the O naming",
     p3_and({"--output=f%d.pov", "/Oout"}),
     {},
     kP3 + "Output-template:f%d.pov\nOutput-name:out\n" + one_variable_run(3),
     mixed_replaces_warning("/Oout", "--output=f%d.pov", 'O', "output"),
     0,
     scenes("out", 0, ".dat", 1, 3, "old ")},
    {"--output= is the O option with an empty value",
     p3_and({"--output="}),
     {},
     kP3 + "Output-name:\n" + one_variable_run(3),
     empty_long_warning("--output=", "--output=name"),
     0,
     scenes("", 0, ".dat", 1, 3, "old ")},
    {"a template name that would replace the data file",
     {"--data=p1.pov", "--array=p.arr", "--count=3", "--output=p%d.pov"},
     {{"p1.pov", "size #s#\n"}},
     "Data-name:p1.pov\nArrayfile:p.arr\nNumber of scenes requested:3\n"
     "Output-template:p%d.pov\n" +
         scans(1, 1) +
         "\nScene-file p1.pov would replace the data-file.\nTerminating...\n",
     "",
     10,
     {}},
};

TEST(LongOptionsTest, SceneNamesFromATemplate) {
  for (const FolderCase& c : kTemplateCases) check_case(c, kHarness);
}

// The /C3 after the bad template shows that the run ends at that option: its message about the
// number of scenes is not expected, while the Data-name line from /Dp before it is. Nor is the
// template itself reported.
TEST(LongOptionsTest, TemplatesWithoutOneNumberFieldEndTheRunAtOnce) {
  // The list covers no number field ("f.pov", "f%"), two of them ("%d%d", "f%05d%d"), other
  // conversions and flags ("%s", "%-3d"), a width without the leading zero ("f%5d") and a zero
  // with no width from 1 to 9 after it ("%0d", "%00d", "%010d").
  for (const char* bad : {"f.pov", "%d%d", "f%05d%d", "f%5d", "f%", "%010d",
                          "%00d", "%s", "%-3d", "%0d"}) {
    // `bad` has to become a std::string before the addition, because a string literal and a char
    // pointer cannot be added.
    check_case({bad,
                {"/Dp", "--output=" + std::string(bad), "/C3"},
                {},
                "Data-name:p.dat\n" + kTemplateError,
                "",
                1,
                {}},
               kHarness);
  }
}

// A step counts from the start of its range and stops at the end: 1-12:5 gives 1, 6 and 11, as 16
// is past 12. Items are merged, so 3,1-2,2,1-3:2 writes 1, 2 and 3 once, and the script for 3,1
// lists scene 1 first. The folder p2.dat/ stands where scene 2 would go and does no harm to
// --frames=1,3. The list is held against the count only after the array file was read, which is
// why scans(1, 1) comes before the error. Choosing few scenes does not lower the rows needed: with
// /C4, three rows fail even for --frames=1.
const FolderCase kFrameCases[] = {
    {"one scene",
     p3_and({"--frames=2"}),
     {},
     kP3 + "Frames:2\n" + one_variable_run(1),
     "",
     0,
     scenes("p", 0, ".dat", 2, 2, "old ")},
    {"a range with a step",
     {"/Dp", "/Atwelve", "/C12", "--frames", "1-12:5"},
     {},
     "Data-name:p.dat\nArrayfile:twelve.arr\nNumber of scenes requested:12\n"
     "Frames:1-12:5\n" +
         one_variable_run(3),
     "",
     0,
     scenes("p", 0, ".dat", 1, 1, "old ") +
         scenes("p", 0, ".dat", 6, 6, "old ") +
         scenes("p", 0, ".dat", 11, 11, "old ")},
    {"overlapping items: each scene once, in increasing order",
     p3_and({"--frames=3,1-2,2,1-3:2"}),
     {},
     kP3 + "Frames:3,1-2,2,1-3:2\n" + one_variable_run(3),
     "",
     0,
     scenes("p", 0, ".dat", 1, 3, "old ")},
    {"the other scene files are not checked",
     p3_and({"--frames=1,3"}),
     {{"p2.dat/", ""}},
     kP3 + "Frames:1,3\n" + one_variable_run(2),
     "",
     0,
     scenes("p", 0, ".dat", 1, 1, "old ") +
         scenes("p", 0, ".dat", 3, 3, "old ")},
    {"a scene above the count: after the array file is read",
     p3_and({"--frames=1,2-4"}),
     {},
     kP3 + "Frames:1,2-4\n" + scans(1, 1) + "\n" + kFramesError,
     "korvel: --frames: 4 is beyond the 3 scenes\n",
     1,
     {}},
    {"scene 0 is out of range",
     p3_and({"--frames=0-1"}),
     {},
     kP3 + "Frames:0-1\n" + scans(1, 1) + "\n" + kFramesError,
     "korvel: --frames: 0 is no scene number\n",
     1,
     {}},
    {"without a C option every scene is out of range",
     {"/Dp", "/Ap", "--frames=1"},
     {},
     "Data-name:p.dat\nArrayfile:p.arr\nFrames:1\n" + scans(1, 1) + "\n" +
         kFramesError,
     kNoCountWarning + "korvel: --frames: 1 is beyond the 0 scenes\n",
     1,
     {}},
    {"the rows are still read for every scene",
     {"/Dp", "/Ap", "/C4", "--frames=1"},
     {},
     "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:4\n"
     "Frames:1\n" +
         scans(1, 1) +
         "\n3 < 4\nVariable  s  doesn't have requested number of values\n",
     "korvel: p.arr:1:4: row count 3, fewer than the 4 scenes requested: 's' "
     "needs a value for each\n",
     10,
     {}},
    {"the new script for those scenes only, in order",
     p3_and({"--frames=3,1", "--script=render.sh"}),
     {},
     kP3 + "Frames:3,1\nScript-name:render.sh\n" + one_variable_run(2) +
         "ScriptGenerator invoked, cooking new script file...\n"
         "Creating new script render.new\n",
     "",
     0,
     scenes("p", 0, ".dat", 1, 1, "old ") +
         scenes("p", 0, ".dat", 3, 3, "old ") +
         Files{{"render.new",
                "povray +Ip1.pov +Op1.png\npovray +Ip3.pov +Op3.png\n"}}},
};

TEST(LongOptionsTest, FrameSubsets) {
  for (const FolderCase& c : kFrameCases) check_case(c, kHarness);
}

// Only lists that cannot be read belong here. A list such as 0-1 can be read and is refused later,
// with another message on standard error, so it stands in kFrameCases.
TEST(LongOptionsTest, FrameListsThatCannotBeReadEndTheRunAtOnce) {
  // Each list, and its first item at fault that standard error names.
  const struct {
    // The text after "--frames=", which is split at its commas. Signs, blanks, a range that runs
    // down, a step of 0, and a step without a range all make an item unreadable.
    const char* list;
    // Empty when the item itself is empty, as between the commas of "1,,2" or after the one in
    // "1,". For "2,7-x,y" it is "7-x": 2 can be read, and y is not reached.
    const char* item;
  } bad_lists[] = {{"", ""},           {"1,,2", ""},   {"1,", ""},
                   {",1", ""},         {"3-1", "3-1"}, {"1-3:0", "1-3:0"},
                   {"a", "a"},         {" 1", " 1"},   {"1-", "1-"},
                   {"-1", "-1"},       {"1:2", "1:2"}, {"1-3:", "1-3:"},
                   {"2-3-4", "2-3-4"}, {"+1", "+1"},   {"2,7-x,y", "7-x"}};
  for (const auto& bad : bad_lists) {
    // Standard output carries the general message and standard error the item. As with the bad
    // templates, /C3 comes after the option and must leave no trace.
    check_case({bad.list,
                {"/Dp", "--frames=" + std::string(bad.list), "/C3"},
                {},
                "Data-name:p.dat\n" + kFramesError,
                "korvel: --frames: '" + std::string(bad.item) +
                    "' is no frame number\n",
                1,
                {}},
               kHarness);
  }
}

// The new script takes the old one's name with ".new" in place of the extension: render.sh gives
// render.new, and v.1/job gives v.1/job.new, since the dot in the folder starts no extension. A
// '#' becomes the scene's name without its extension and the text after it stays, so "+I#.pov"
// turns into "+Ip1.pov" even where the scene is p1.dat. An old script called job.new would be its
// own replacement; that run ends with 253, but only after the scenes were written, so they are
// still expected.
const FolderCase kScriptCases[] = {
    {"a POV-Ray animation into a folder, with its script",
     {"--data=p.pov", "--array=p.arr", "--count=3", "--output=frames/p%03d.pov",
      "--script=render.sh"},
     {{"frames/", ""}},
     kPovP3 + "Output-template:frames/p%03d.pov\nScript-name:render.sh\n" +
         one_variable_run(3) +
         "ScriptGenerator invoked, cooking new script file...\n"
         "Creating new script render.new\n",
     "",
     0,
     scenes("frames/p", 3, ".pov", 1, 3) +
         Files{{"render.new",
                "povray +Iframes/p001.pov +Oframes/p001.png\n"
                "povray +Iframes/p002.pov +Oframes/p002.png\n"
                "povray +Iframes/p003.pov +Oframes/p003.png\n"}}},
    {"an old script without an extension; '#' names without theirs",
     {"--data=p.pov", "--array=p.arr", "--count=2", "--script", "v.1/job"},
     {{"v.1/", ""}, {"v.1/job", "render #\n"}},
     "Data-name:p.pov\nArrayfile:p.arr\nNumber of scenes requested:2\n"
     "Script-name:v.1/job\n" +
         one_variable_run(2) +
         "ScriptGenerator invoked, cooking new script file...\n"
         "Creating new script v.1/job.new\n",
     "",
     0,
     scenes("p", 0, ".pov", 1, 2) +
         Files{{"v.1/job.new", "render p1\nrender p2\n"}}},
    {"a later S decides over --script",
     p3_and({"--script=render.sh", "/Sjob"}),
     {{"job.bat", "j #\n"}},
     kP3 + "Script-name:render.sh\nScript-name:job.bat\n" +
         one_variable_run(3) +
         "ScriptGenerator invoked, cooking new script file...\n"
         "Creating new script job.new\n",
     mixed_replaces_warning("/Sjob", "--script=render.sh", 'S', "script"),
     0,
     scenes("p", 0, ".dat", 1, 3, "old ") +
         Files{{"job.new", "j p1\nj p2\nj p3\n"}}},
    {"a new script that would be the old one",
     p3_and({"--script=job.new"}),
     {{"job.new", "j #\n"}},
     kP3 + "Script-name:job.new\n" + one_variable_run(3) +
         "ScriptGenerator invoked, cooking new script file...\n"
         "Creating new script job.new\n"
         "New script job.new would replace the old script.\n"
         "Terminating...\n",
     "",
     253,
     scenes("p", 0, ".dat", 1, 3, "old ")},
};

TEST(LongOptionsTest, ScriptNamedAsGiven) {
  for (const FolderCase& c : kScriptCases) check_case(c, kHarness);
}

// In groups.arr the groups for s and t have 4 and 3 rows, so two.pov gets 3 scenes; the single row
// of "nothing" does not count, as the data file uses no such name. In again.arr the second group
// is t/s, so its first row 6 7 sets t to 6 and s to 7, and "#s# #t#" becomes "7.000 6.000". The
// count found this way acts like a given one: twelve rows pad p01.pov to two digits, /NA does the
// same for p01.dat, and --frames=4 is beyond three rows.
const FolderCase kCountAllCases[] = {
    {"the fewest rows of the groups that match a name",
     {"--data=two.pov", "--array=groups.arr", "--count=all"},
     {},
     "Data-name:two.pov\nArrayfile:groups.arr\n"
     "Number of scenes requested:all\n" +
         scans(2, 2) + "\n3 datafiles generated.\n",
     "",
     0,
     {{"two1.pov", "1.000 7.000\n"},
      {"two2.pov", "2.000 8.000\n"},
      {"two3.pov", "3.000 9.000\n"}}},
    {"a variable named again takes the later group's values",
     {"--data=two.pov", "--array=again.arr", "--count=all"},
     {},
     "Data-name:two.pov\nArrayfile:again.arr\n"
     "Number of scenes requested:all\n" +
         scans(2, 2) + "\n3 datafiles generated.\n",
     "",
     0,
     {{"two1.pov", "7.000 6.000\n"},
      {"two2.pov", "9.000 8.000\n"},
      {"two3.pov", "11.000 10.000\n"}}},
    {"and so without --count=all",
     {"--data=two.pov", "--array=again.arr", "/C2"},
     {},
     "Data-name:two.pov\nArrayfile:again.arr\n"
     "Number of scenes requested:2\n" +
         scans(2, 2) + "\n2 datafiles generated.\n",
     "",
     0,
     {{"two1.pov", "7.000 6.000\n"}, {"two2.pov", "9.000 8.000\n"}}},
    {"the digits of the rows name the scenes of --data",
     {"--data=p.pov", "--array=twelve.arr", "--count", "all"},
     {},
     "Data-name:p.pov\nArrayfile:twelve.arr\n"
     "Number of scenes requested:all\n" +
         one_variable_run(12),
     "",
     0,
     scenes("p", 2, ".pov", 1, 12)},
    {"and the zeros of /NA",
     {"/Dp", "/Atwelve", "/NA", "--count=all"},
     {},
     "Data-name:p.dat\nArrayfile:twelve.arr\nadd_null = 2\n"
     "Number of scenes requested:all\n" +
         one_variable_run(12),
     "",
     0,
     scenes("p", 2, ".dat", 1, 12, "old ")},
    {"--count=all after a C decides",
     {"/Dp", "/Atwelve", "/C2", "--count=all", "--frames=12"},
     {},
     "Data-name:p.dat\nArrayfile:twelve.arr\nNumber of scenes requested:2\n"
     "Number of scenes requested:all\nFrames:12\n" +
         one_variable_run(1),
     mixed_replaces_warning("--count=all", "/C2", 'C', "count"),
     0,
     scenes("p", 0, ".dat", 12, 12, "old ")},
    {"frames beyond the rows",
     {"/Dp", "/Ap", "--count=all", "--frames=4"},
     {},
     "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:all\n"
     "Frames:4\n" +
         scans(1, 1) + "\n" + kFramesError,
     "korvel: --frames: 4 is beyond the 3 scenes\n",
     1,
     {}},
};

TEST(LongOptionsTest, CountFromTheArrayFile) {
  for (const FolderCase& c : kCountAllCases) check_case(c, kHarness);
}

// A data file of a texture, an image and a number, an array file of
// texts beside numbers, and one whose first text is longer than the
// reader's buffer, with CR LF line ends.
const std::string kLongText = std::string(300000, 'w') + "\xe9#/,";
const Files kTextInputs = {
    {"t.pov", "texture { #tex# } image_map { png \"#img#.png\" } scale #s#\n"},
    {"t.arr",
     "tex/img/s, 3\n"
     "\"T_Stone1\" \"frame001\" 1\n"
     "\"T_Wood\"   \"a#b/c,d\"  2.5\n"
     "\"\"         \"\\\"q\\\"\\\\\" \"-1\"\n"},
    {"long.dat", "#l#\n"},
    {"long.arr", "l,2\r\n\"" + kLongText + "\"\r\n\"short\"\r\n"},
};
// t.pov has three references to three variables, hence scans(3, 3). The text stops at the start of
// a line, so that either the count of files or the name of the value that failed can follow.
const std::string kTextStart =
    "Data-name:t.pov\nArrayfile:t.arr\nNumber of scenes requested:3\n" +
    scans(3, 3) + "\n";

// The quoted -1 is written as "-1", without decimals, while the plain 1 beside it becomes 1.000.
// In the errors the index on standard output starts at 0 and the frame on standard error at 1, so
// tex[0] and frame 1 are the same row. The place given for the text that is not closed is its
// opening quote: "T_Stone1" with its quotes fills columns 1 to 10, a blank follows, and the quote
// is in column 12. --text=yes is ignored as a whole, so that run fails just as one without --text.
const FolderCase kTextCases[] = {
    {"texts written into the scenes as they stand, beside numbers",
     {"--data=t.pov", "--array=t.arr", "--count=3", "--text"},
     kTextInputs,
     kTextStart + "3 datafiles generated.\n",
     "",
     0,
     {{"t1.pov",
       "texture { T_Stone1 } image_map { png \"frame001.png\" } scale "
       "1.000\n"},
      {"t2.pov",
       "texture { T_Wood } image_map { png \"a#b/c,d.png\" } scale 2.500\n"},
      {"t3.pov", "texture {  } image_map { png \"\"q\"\\.png\" } scale -1\n"}}},
    {"--text before the letters, a text longer than the buffer",
     {"--text", "/Dlong", "/Along", "/C2"},
     kTextInputs,
     "Data-name:long.dat\nArrayfile:long.arr\n"
     "Number of scenes requested:2\n" +
         one_variable_run(2),
     "",
     0,
     {{"long1.dat", kLongText + "\n"}, {"long2.dat", "short\n"}}},
    {"a text without --text",
     {"--data=t.pov", "--array=t.arr", "--count=3"},
     kTextInputs,
     kTextStart + "tex[0]\nCouldn't read value!\n",
     "korvel: t.arr:2:1: '\"T_Stone1\"' where a value should start (frame 1, "
     "'tex')\n"
     "korvel: t.arr:2:1: text values need --text\n",
     10,
     {}},
    {"a text not closed before the CR LF",
     {"--data=t.pov", "--array=bad.arr", "--count=3", "--text"},
     kTextInputs +
         Files{{"bad.arr", "tex/img/s, 3\r\n\"T_Stone1\" \"frame001 1\r\n"}},
     "Data-name:t.pov\nArrayfile:bad.arr\nNumber of scenes requested:3\n" +
         scans(3, 3) + "\nimg[0]\nCouldn't read value!\n",
     "korvel: bad.arr:2:12: text not closed before the end of the line\n",
     10,
     {}},
    {"--text takes no value",
     {"--data=t.pov", "--array=t.arr", "--count=3", "--text=yes"},
     kTextInputs,
     kTextStart + "tex[0]\nCouldn't read value!\n",
     "korvel: warning: '--text=yes' ignored: --text takes no value\n"
     "korvel: t.arr:2:1: '\"T_Stone1\"' where a value should start (frame 1, "
     "'tex')\n"
     "korvel: t.arr:2:1: text values need --text\n",
     10,
     {}},
};

TEST(LongOptionsTest, TextValues) {
  for (const FolderCase& c : kTextCases) check_case(c, kHarness);
}

// The README's worked example in both forms: the long options write the
// same files as the letters.
TEST(LongOptionsTest, WorkedExampleInBothFormsWritesTheSameFiles) {
  // Holds what each run left behind, because the folders themselves last only for one pass of the
  // loop below.
  Folder written[2];
  // The letters add the extensions, while the long options name whole files. /NA is needed only in
  // the first form, since --data pads to the digits of the count by itself. /C24 and --count=all
  // agree only as long as the generated array file yields 24 scenes.
  const std::vector<std::string> forms[2] = {
      {"/Dbounce", "/Abounce", "/C24", "/NA", "/IVORT", "/Srender"},
      {"--data=bounce.dat", "--array=bounce.arr", "--count=all",
       "--comments=vort", "--script=render.bat"}};
  for (int form = 0; form < 2; ++form) {
    // A new folder for each form, so that the second run cannot pass on files left by the first.
    ScopedTempDir dir;
    write_file(dir.path() + "/bounce.dat", example("bounce.dat"));
    write_file(dir.path() + "/render.bat", example("render.bat"));
    // bounce.arr is not copied like the other two inputs but made from bounce.key by the second
    // program, so this step must come before the korvel run that reads it.
    KorvelRun keys;
    keys.program = KORVEL_KEYS_BINARY;
    keys.args = {"-o", "bounce.arr", KORVEL_SOURCE_DIR "/examples/bounce.key"};
    // ASSERT ends the test here, since without the array file the run below and the comparison
    // would only report errors that follow from this one.
    ASSERT_EQ(0, run_korvel(dir.path(), keys).status);
    KorvelRun run;
    run.args = forms[form];
    ASSERT_EQ(0, run_korvel(dir.path(), run).status);
    // Taken after the run, so it holds the inputs, the generated array file among them, as well as
    // the outputs; a run that changed an input in one form only would show up too.
    written[form] = folder_contents(dir.path());
  }
  // Two equal folders could both lack the same scenes, so the size is checked as well: 24 + 1 + 3
  // = 28.
  EXPECT_EQ(28u, written[0].size());  // 24 scenes, render.new, 3 inputs
  // Compares names and contents together. With EXPECT_TRUE a failure says only that the folders
  // differ and does not print them.
  EXPECT_TRUE(written[0] == written[1]);
}

}  // namespace

}  // namespace korvel
