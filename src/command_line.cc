/*
 * Turns the arguments into RunContext settings in one pass from left to right: an argument whose
 * second character is no option letter is warned about and skipped, and the others get their
 * warnings and are then applied by a switch on that letter. Progress messages go to `out` and
 * warnings to `err`, while a bad C, R or F value ends the run on the spot. Options that were left
 * out can only be known once the loop is over, so the warnings about them come last.
 * set_default_array_name() fills in a name only where none is set, so it belongs after
 * parse_command_line().
 */
#include "command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "decimal_count.h"
#include "run_end.h"

namespace {

// Every option letter, in upper case; an argument whose second character is
// none of them is ignored with a warning.
constexpr std::string_view option_letters = "ACDFINOPRS";

bool is_option_letter(char c) {
  // Folds a to z by arithmetic, whatever the locale: 'd' - 'a' + 'A' gives 'D'. Other characters
  // are looked up as they are.
  const char upper =
      c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return option_letters.find(upper) != std::string_view::npos;
}

bool is_help_argument(const std::string& arg) {
  return arg == "--help" || arg == "-h" || arg == "/?";
}

// Warns about an argument that is ignored: too short to hold an option
// letter, or its second character none of them.
void warn_ignored(const std::string& arg, std::ostream& err) {
  // Tested first, because these arguments have two or more characters and would otherwise be
  // reported as having a wrong option letter.
  if (is_help_argument(arg) || arg == "--version") {
    err << format(
        "korvel: warning: '%s' ignored: the %s is printed only when it is "
        "the one argument\n",
        arg.c_str(), arg == "--version" ? "version" : "help");
  } else if (arg.size() < 2) {
    err << format(
        "korvel: warning: '%s' ignored: too short for an option, which is a "
        "first character such as '/', the option letter, then the value "
        "(/Dbounce)\n",
        arg.c_str());
  } else {
    // The length goes along with the pointer because a string_view promises no closing null byte.
    // arg[1] exists here, as shorter arguments took the branch above.
    err << format(
        "korvel: warning: '%s' ignored: '%c' is no option letter (one of "
        "%.*s); an option is a first character such as '/', the option "
        "letter, then the value (/Dbounce)\n",
        arg.c_str(), arg[1], static_cast<int>(option_letters.size()),
        option_letters.data());
  }
}

// Warns about what an option's argument most likely does not mean: a first
// character that is a letter or a digit (a word read as an option), or no
// value for an option that needs one.
void warn_unlikely(const std::string& arg, std::ostream& err) {
  // The character functions accept only unsigned char values and EOF, so a byte above 127 must not
  // reach them as a negative char. The caller has checked that arg holds at least two characters.
  const unsigned char first = static_cast<unsigned char>(arg[0]);
  // The word "scene", for example, is read as the C option with the value "ene".
  if (std::isalnum(first)) {
    err << format(
        "korvel: warning: '%s' read as the %c option with the value '%s': "
        "an option begins with a character such as '/' or '-' before its "
        "letter\n",
        arg.c_str(), std::toupper(static_cast<unsigned char>(arg[1])),
        arg.c_str() + 2);
  }
  const char letter =
      static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1])));
  // S, N and P are not listed because they work without a value, nor are R and F, whose cases end
  // the run without one.
  if (arg.size() == 2 &&
      std::string_view("ACDO").find(letter) != std::string_view::npos) {
    err << format(
        "korvel: warning: '%s' has no value; write it right after the "
        "letter, as in %s%s\n",
        arg.c_str(), arg.c_str(), letter == 'C' ? "24" : "name");
  }
}

// The argument that last gave the A, C, O or S option its value (empty
// while none has); a later one with another value replaces it, and is
// warned about.
struct EarlierOption {
  std::string arg;
  void given(const std::string& later, bool changed, std::ostream& err) {
    // Silent the first time, and also when the same value is given again.
    if (!arg.empty() && changed) {
      err << format(
          "korvel: warning: '%s' replaces the earlier '%s': only the last "
          "%c option counts\n",
          later.c_str(), arg.c_str(),
          std::toupper(static_cast<unsigned char>(later[1])));
    }
    // Kept even when nothing changed, so that a later warning names the argument given last.
    arg = later;
  }
};

// Reads the C value as a decimal integer: blanks and tabs, an optional sign,
// then digits up to the first other character; no digits read as 0.
std::int32_t read_scene_count(const std::string& value) {
  // For " -12x", i goes from 1 to 2 past the sign and end is 4, so "12" is converted with
  // `negative` set.
  std::size_t i = value.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  const bool negative = value[i] == '-';
  if (value[i] == '+' || value[i] == '-') ++i;
  // With digits up to the end of the value the search returns npos, which min() turns into the
  // size; a lone sign leaves an empty range.
  const std::size_t end = std::min(value.find_first_not_of("0123456789", i),
                                   value.size());
  std::optional<std::int32_t> count =
      decimal_count(std::string_view(value).substr(i, end - i), negative);
  // The dereference below relies on end_run() not returning.
  if (!count) {
    end_run(Status::bad_scene_count,
            "Number of scenes out of range ! Terminating...\n");
  }
  return *count;
}

}  // namespace

std::string help_text() {
  return usage_text() +
         "\nMore options:\n"
         "    /Rc     = REPLACE MARK of the data file: one character c, "
         "default '#'\n"
         "    /P      = Protect POV-Ray's comments: // to the line end, "
         "nested /* */,\n"
         "              strings\n"
         "    /Fn     = n decimals in the scene files, 0 to 9, default 3\n"
         "    -h      = This help, also --help or /?, as the one argument\n"
         "    --version = The version, as the one argument\n"
         "\nMessages go to standard output; diagnostics and warnings, each "
         "starting\n"
         "with \"korvel:\", go to standard error.\n";
}

std::string usage_text() {
  return "\n                 Korvel, v1.3 1990\n\n"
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
}

// `args` holds the arguments without the program's name, as args[0] is already compared with the
// help options.
void parse_command_line(const std::vector<std::string>& args, RunContext& ctx,
                        std::ostream& out, std::ostream& err) {
  // Beside other arguments, the help and version options fall through to the loop, where none has
  // an option letter second and warn_ignored() explains them.
  if (args.size() == 1 && is_help_argument(args[0])) {
    end_run(Status::ok, help_text());
  }
  if (args.size() == 1 && args[0] == "--version") {
    end_run(Status::ok, "korvel " KORVEL_VERSION "\n");
  }
  // Set by the first D or O option. From then on a D option leaves the output name alone, while an
  // O option still replaces it.
  bool output_name_set = false;
  bool data_given = false;
  bool count_given = false;
  EarlierOption earlier_array, earlier_count, earlier_output, earlier_script;
  for (const std::string& arg : args) {
    if (arg.size() < 2 || !is_option_letter(arg[1])) {
      warn_ignored(arg, err);
      continue;
    }
    // Comes before the switch so that the warning is out even when the value then ends the run, as
    // a bare /C does.
    warn_unlikely(arg, err);
    const std::string value = arg.substr(2);
    // Each letter of option_letters needs a case here, in both upper and lower case; without one
    // it would pass the check above and be dropped without a word.
    switch (arg[1]) {
      case 'D':
      case 'd':
        ctx.data_name = value + ".dat";
        if (!output_name_set) ctx.naming.output_name = value;
        output_name_set = true;
        data_given = true;
        out << format("Data-name:%s\n", ctx.data_name.c_str());
        break;
      case 'A':
      case 'a':
        // An A option without a name keeps the earlier array name, or leaves it empty for
        // set_default_array_name().
        if (value.empty()) break;
        earlier_array.given(arg, ctx.array_name != value + ".arr", err);
        ctx.array_name = value + ".arr";
        out << format("Arrayfile:%s\n", ctx.array_name.c_str());
        break;
      case 'C':
      case 'c': {
        // The old count is saved because given() must compare it with the new one, which is stored
        // before the call; the A, O and S cases compare before they assign.
        const std::int32_t earlier = ctx.scene_count;
        ctx.scene_count = read_scene_count(value);
        if (ctx.scene_count == 0) {
          end_run(Status::bad_scene_count,
                  "Number of scenes cannot be 0 ! Terminating...\n");
        }
        earlier_count.given(arg, ctx.scene_count != earlier, err);
        count_given = true;
        // The width is the length of the count as text: 24 gives 2 and 100 gives 3.
        ctx.naming.digit_width = static_cast<int>(std::to_string(ctx.scene_count).size());
        out << format("Number of scenes requested:%d\n", ctx.scene_count);
        break;
      }
      case 'O':
      case 'o':
        earlier_output.given(arg, ctx.naming.output_name != value, err);
        ctx.naming.output_name = value;
        output_name_set = true;
        out << format("Output-name:%s\n", ctx.naming.output_name.c_str());
        break;
      case 'S':
      case 's':
        earlier_script.given(arg, ctx.script_name != value, err);
        ctx.script_name = value;
        // Set with an empty name too, which is how a script from standard input is asked for.
        ctx.script_wanted = true;
        if (value.empty()) {
          out << "No script-name, using STDIN...\n";
        } else {
          out << format("Script-name:%s.%s\n", ctx.script_name.c_str(), "bat");
        }
        break;
      case 'I':
      case 'i':
        ctx.syntax.comment_rule = CommentRule::marks;
        select_comment_marks(value, ctx.syntax.marks, out);
        break;
      case 'P':
      case 'p':
        ctx.syntax.comment_rule = CommentRule::povray;
        out << "Using POV-Ray comment rules...\n";
        break;
      case 'R':
      case 'r':
        // The size test stands first, so value[0] is read only when there is exactly one
        // character.
        if (value.size() != 1 || value[0] == ' ' || value[0] == '\t' ||
            value[0] == '\r' || value[0] == '\n') {
          end_run(Status::bad_replace_mark,
                  "Replace-mark must be one character ! Terminating...\n");
        }
        ctx.syntax.replace_mark = value[0];
        out << format("Replace-mark:%c\n", value[0]);
        break;
      case 'F':
      case 'f':
        if (value.size() != 1 || value[0] < '0' || value[0] > '9') {
          end_run(Status::bad_decimals,
                  "Decimals must be 0 to 9 ! Terminating...\n");
        }
        ctx.decimals = value[0] - '0';
        out << format("Decimals:%d\n", ctx.decimals);
        break;
      case 'N':
      case 'n':
        // Only a value that begins with A or a gives 2; /NN, a bare /N and anything else give 1.
        ctx.naming.add_null = !value.empty() && (value[0] == 'a' || value[0] == 'A') ? 2 : 1;
        if (ctx.naming.add_null == 2) out << "add_null = 2\n";
        break;
      default:
        break;
    }
  }
  if (!count_given) {
    err << "korvel: warning: no C option: no scene file is written (give "
           "the scene count, as in /C24)\n";
  }
  if (!data_given) {
    err << "korvel: warning: no D option: no data file is read, so no "
           "variable is found (name it, as in /Dbounce)\n";
  }
}

void set_default_array_name(RunContext& ctx, std::ostream& out) {
  if (!ctx.array_name.empty()) return;
  ctx.array_name = "array.arr";
  out << format("Using default array-name:%s\n", ctx.array_name.c_str());
}
