// Texts that Korvel prints, written once for every test that expects them.
#ifndef KORVEL_TESTS_EXPECTED_TEXTS_H_
#define KORVEL_TESTS_EXPECTED_TEXTS_H_

#include <cstring>
#include <string>

namespace korvel {

// Builds the exact bytes that tests expect a run to print, so whole outputs can be compared for
// equality. Fixed messages are constants; those that quote an argument, a file name or a number
// are functions that return the finished text. Each text brings its own final newline, so a test
// joins them in print order, as fault_test.cc does with scans(). Everything is inline, which lets
// several test sources include the header without duplicate definitions. kUsage must stay above
// kHelp, which copies it while the constants are initialized in the order they stand here.
inline const std::string kUsage =
    "\n                 Korvel, v1.3 1990\n\n"
    "Usage: Korvel (+-/) /Aname /Dname /Ccount /Oname [/Sname /I]\n\n"
    "    /Aname  = Filename for Array file, without extension\n"
    "    /Dname  = Filename for Data file, without extension\n"
    "    /Ccount = Required scene count\n"
    "    /Oname  = Filename for output file, without extension\n"
    "    /Sname  = Old script file, for ScriptGenerator\n"
    "    /NA     = Output-name:name001.dat\n"
    "    /NN     = Output-name:name1.dat\n"
    "    /I{}    = Do not replace inside comments,{=start letter,}=end "
    "letter\n"
    "              You can also define raytracer, for example "
    "/IDKB,/IVORT,/IQRT\n";

// What --help, -h and /? print: the usage text, then the options beyond it.
inline const std::string kHelp =
    kUsage +
    "\nMore options:\n"
    "    /Rc     = REPLACE MARK of the data file: one character c, default "
    "'#'\n"
    "    /P      = Protect POV-Ray's comments: // to the line end, nested /* "
    "*/,\n"
    "              strings\n"
    "    /Fn     = n decimals in the scene files, 0 to 9, default 3\n"
    "    -h      = This help, also --help or /?, as the one argument\n"
    "    --version = The version, as the one argument\n"
    "\nLong options, --name=VALUE or --name VALUE, beside their letters:\n"
    "    --data=FILE         /D    Data file, named as given (any extension)\n"
    "    --array=FILE        /A    Array file, named as given\n"
    "    --count=N|all       /C    Scene count; all: the rows of the array "
    "file\n"
    "    --output=TEMPLATE   /O    Scene names: one %d or %0Nd (N 1-9), as "
    "f%04d.pov\n"
    "    --script=FILE       /S    Old script as given; the new one ends in "
    ".new\n"
    "    --comments=KIND     /P /I povray, dkb, qrt, vort or none\n"
    "    --mark=C            /R    REPLACE MARK, one character\n"
    "    --decimals=N        /F    Decimals in the scene files, 0 to 9\n"
    "    --frames=LIST             Scenes N, A-B, A-B:STEP only: "
    "1,5-9,10-40:10\n"
    "    --text                    A value in \"quotes\" is a text, written "
    "unquoted\n"
    "    --vectors                 Columns NAME.x, NAME.y (.z, .w): NAME is "
    "<x, y>\n"
    "    --manifest=FILE           Table of each scene's values, "
    "tab-separated\n"
    "    --threads=N               Helper threads, 0 to 64; 0 for none\n"
    "\nMessages go to standard output; diagnostics and warnings, each "
    "starting\n"
    "with \"korvel:\", go to standard error.\n";
// What --version prints: the project's version, which the build passes.
inline const std::string kVersion = "korvel " KORVEL_VERSION "\n";

// The warnings of the command line, each for the argument `arg`.
inline std::string too_short_warning(const std::string& arg) {
  return "korvel: warning: '" + arg +
         "' ignored: too short for an option, which is a first character "
         "such as '/', the option letter, then the value (/Dbounce)\n";
}
inline std::string no_letter_warning(const std::string& arg, char second) {
  return "korvel: warning: '" + arg + "' ignored: '" + second +
         "' is no option letter (one of ACDFINOPRS); an option is a first "
         "character such as '/', the option letter, then the value "
         "(/Dbounce)\n";
}
// For an argument that begins with "--" and names no long option.
inline std::string unknown_long_warning(const std::string& arg,
                                        const std::string& name) {
  return "korvel: warning: '" + arg + "' ignored: '--" + name +
         "' is no long option (see korvel --help)\n";
}
// For an argument that begins with "--" and names no long option, but
// lies within two edits of `option`'s name.
inline std::string near_long_warning(const std::string& arg,
                                     const std::string& name,
                                     const std::string& option) {
  return "korvel: warning: '" + arg + "' ignored: '--" + name +
         "' is no long option; did you mean '--" + option + "'?\n";
}
// For --help, -h, /? (`what` "help") and --version ("version").
inline std::string only_alone_warning(const std::string& arg,
                                      const std::string& what) {
  return "korvel: warning: '" + arg + "' ignored: the " + what +
         " is printed only when it is the one argument\n";
}
inline std::string word_warning(const std::string& arg, char letter,
                                const std::string& value) {
  return "korvel: warning: '" + arg + "' read as the " + letter +
         " option with the value '" + value +
         "': an option begins with a character such as '/' or '-' before "
         "its letter\n";
}
inline std::string no_value_warning(const std::string& arg,
                                    const std::string& example) {
  return "korvel: warning: '" + arg +
         "' has no value; write it right after the letter, as in " + example +
         "\n";
}
inline std::string replaces_warning(const std::string& arg,
                                    const std::string& earlier, char letter) {
  return "korvel: warning: '" + arg + "' replaces the earlier '" + earlier +
         "': only the last " + letter + " option counts\n";
}

// The warnings after the last argument of a run without a C option and
// without a D option.
inline const std::string kNoCountWarning =
    "korvel: warning: no C option: no scene file is written (give the scene "
    "count, as in /C24)\n";
inline const std::string kNoDataWarning =
    "korvel: warning: no D option: no data file is read, so no variable is "
    "found (name it, as in /Dbounce)\n";

// The standard-error line of a file that cannot be opened, read, written
// or renamed, for the errno `error`.
inline std::string file_error(const std::string& name, int error) {
  // With "job.new" and EISDIR this gives "korvel: job.new: Is a directory", the line fault_test.cc
  // spells out by hand. The wording comes from strerror, so it follows the C library and locale of
  // the test process.
  return "korvel: " + name + ": " + std::strerror(error) + "\n";
}

// The warning, before the scene files, for an old script that cannot be
// read.
inline std::string old_script_warning(const std::string& name, int error) {
  // Unlike file_error, this line is marked as a warning and goes on after the system's reason,
  // because the scene files still come before the failure.
  return "korvel: warning: " + name + ": " + std::strerror(error) +
         "; the scene files will be written, then the run fails at the old "
         "script\n";
}

inline const std::string kDefaultArray = "Using default array-name:array.arr\n";
inline const std::string kNoVariables =
    "No variables or one REPLACE MARK found from "
    "data-file...Terminating...\n";
// The space before the exclamation mark belongs to the expected bytes, here and in kOutOfRange.
inline const std::string kZeroScenes =
    "Number of scenes cannot be 0 ! Terminating...\n";
inline const std::string kOutOfRange =
    "Number of scenes out of range ! Terminating...\n";

// The messages of the two scans.
inline std::string scans(int found, int real) {
  return std::to_string(found) +
         " Variables found from data-file after quick scan...\n" +
         std::to_string(real) +
         " real variables found from data-file (duplicates not included)\n";
}

// What a complete run on one variable prints from the scans on, `written`
// the scene files it writes.
inline std::string one_variable_run(int written) {
  return scans(1, 1) + "\n" + std::to_string(written) +
         " datafiles generated.\n";
}

}  // namespace korvel

#endif  // KORVEL_TESTS_EXPECTED_TEXTS_H_
