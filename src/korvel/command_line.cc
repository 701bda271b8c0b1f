#include "korvel/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "common/count.h"
#include "korvel/scene_list.h"
#include "korvel/scene_name.h"
#include "korvel/status.h"

namespace korvel {

namespace {

// Every option letter, in upper case; an argument whose second character is
// none of them is ignored with a warning.
constexpr std::string_view option_letters = "ACDFINOPRS";

bool is_option_letter(char c) {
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
  const unsigned char first = static_cast<unsigned char>(arg[0]);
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
  if (arg.size() == 2 &&
      std::string_view("ACDO").find(letter) != std::string_view::npos) {
    err << format(
        "korvel: warning: '%s' has no value; write it right after the "
        "letter, as in %s%s\n",
        arg.c_str(), arg.c_str(), letter == 'C' ? "24" : "name");
  }
}

// The argument that last gave the A, C, O or S option (or its long
// option) its value (empty while none has) and what it meant; a later one
// that means something else replaces it, and is warned about.
struct EarlierOption {
  char letter;
  const char* long_name;
  std::string arg;
  std::string meaning;
  void given(const std::string& later, std::string later_meaning,
             std::ostream& err) {
    if (!arg.empty() && later_meaning != meaning) {
      if (later[1] != '-' && arg[1] != '-') {
        err << format(
            "korvel: warning: '%s' replaces the earlier '%s': only the last "
            "%c option counts\n",
            later.c_str(), arg.c_str(), letter);
      } else {
        err << format(
            "korvel: warning: '%s' replaces the earlier '%s': only the last "
            "%c option or --%s counts\n",
            later.c_str(), arg.c_str(), letter, long_name);
      }
    }
    arg = later;
    meaning = std::move(later_meaning);
  }
};
// Reads the C value as a decimal integer: blanks and tabs, an optional sign,
// then digits up to the first other character; no digits read as 0.
std::int32_t read_scene_count(const std::string& value) {
  std::size_t i = value.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  const bool negative = value[i] == '-';
  if (value[i] == '+' || value[i] == '-') ++i;
  const std::size_t end =
      std::min(value.find_first_not_of("0123456789", i), value.size());
  std::optional<std::int32_t> count =
      read_count(std::string_view(value).substr(i, end - i), negative);
  if (!count) {
    end_run(Status::bad_scene_count,
            "Number of scenes out of range ! Terminating...\n");
  }
  return *count;
}

// Reads the arguments into a RunContext: one method per option, called
// with the argument as typed, its value, and whether it came as a long
// option.
class OptionReader {
 public:
  OptionReader(RunContext& ctx, std::ostream& out, std::ostream& err)
      : ctx_(ctx), out_(out), err_(err) {}

  void data(const std::string& arg, const std::string& value, bool long_form);
  void array(const std::string& arg, const std::string& value, bool long_form);
  void count(const std::string& arg, const std::string& value, bool long_form);
  void output(const std::string& arg, const std::string& value, bool long_form);
  void script(const std::string& arg, const std::string& value, bool long_form);
  void comment_marks(const std::string& arg, const std::string& value,
                     bool long_form);
  void povray_comments(const std::string& arg, const std::string& value,
                       bool long_form);
  void comments(const std::string& arg, const std::string& value,
                bool long_form);
  void mark(const std::string& arg, const std::string& value, bool long_form);
  void decimals(const std::string& arg, const std::string& value,
                bool long_form);
  void add_null(const std::string& arg, const std::string& value,
                bool long_form);
  void frames(const std::string& arg, const std::string& value, bool long_form);
  void text(const std::string& arg, const std::string& value, bool long_form);
  void manifest(const std::string& arg, const std::string& value,
                bool long_form);

  // The warnings after the last argument.
  void finish();
  // Notes that a long option was read, for the hints that name options.
  void note_long_option() { ctx_.long_option_used = true; }

 private:
  RunContext& ctx_;
  std::ostream& out_;
  std::ostream& err_;
  bool output_name_set_ = false;  // O, --output, D or --data named the scenes
  bool count_given_ = false;
  EarlierOption earlier_array_{'A', "array", "", ""};
  EarlierOption earlier_count_{'C', "count", "", ""};
  EarlierOption earlier_output_{'O', "output", "", ""};
  EarlierOption earlier_script_{'S', "script", "", ""};
};

using OptionMethod = void (OptionReader::*)(const std::string&,
                                            const std::string&, bool);

// A long option: its name after "--", what its value is (nullptr for an
// option that takes none), the letters it stands beside, its line in the
// help text, and the method that reads it.
struct LongOption {
  std::string_view name;
  const char* value;
  const char* letters;
  const char* help;
  OptionMethod read;
};

// The long options, in the order the help text lists them.
const LongOption long_options[] = {
    {"data", "FILE", "/D", "Data file, named as given (any extension)",
     &OptionReader::data},
    {"array", "FILE", "/A", "Array file, named as given", &OptionReader::array},
    {"count", "N|all", "/C", "Scene count; all: the rows of the array file",
     &OptionReader::count},
    {"output", "TEMPLATE", "/O",
     "Scene names: one %d or %0Nd (N 1-9), as f%04d.pov",
     &OptionReader::output},
    {"script", "FILE", "/S", "Old script as given; the new one ends in .new",
     &OptionReader::script},
    {"comments", "KIND", "/P /I", "povray, dkb, qrt, vort or none",
     &OptionReader::comments},
    {"mark", "C", "/R", "REPLACE MARK, one character", &OptionReader::mark},
    {"decimals", "N", "/F", "Decimals in the scene files, 0 to 9",
     &OptionReader::decimals},
    {"frames", "LIST", "", "Scenes N, A-B, A-B:STEP only: 1,5-9,10-40:10",
     &OptionReader::frames},
    {"text", nullptr, "", "A value in \"quotes\" is a text, written unquoted",
     &OptionReader::text},
    {"manifest", "FILE", "", "Table of each scene's values, tab-separated",
     &OptionReader::manifest},
};

const LongOption* find_long_option(std::string_view name) {
  for (const LongOption& option : long_options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Warns about a long option that names a file or a count with an empty
// value.
void warn_empty_long(const std::string& arg, const LongOption& option,
                     std::ostream& err) {
  err << format(
      "korvel: warning: '%s' has no value; write it after '=', as in "
      "--%.*s=%s\n",
      arg.c_str(), static_cast<int>(option.name.size()), option.name.data(),
      option.name == "count" ? "24" : "name");
}

void OptionReader::data(const std::string&, const std::string& value,
                        bool long_form) {
  ctx_.data_name = long_form ? value : value + ".dat";
  if (!output_name_set_) {
    if (long_form) {
      name_scenes_after(value, ctx_.naming);
    } else {
      ctx_.naming.output_name = value;
    }
  }
  output_name_set_ = true;
  ctx_.data_given = true;
  out_ << format("Data-name:%s\n", ctx_.data_name.c_str());
}

void OptionReader::array(const std::string& arg, const std::string& value,
                         bool long_form) {
  if (value.empty()) return;
  const std::string name = long_form ? value : value + ".arr";
  earlier_array_.given(arg, name, err_);
  ctx_.array_name = name;
  out_ << format("Arrayfile:%s\n", ctx_.array_name.c_str());
}

void OptionReader::count(const std::string& arg, const std::string& value,
                         bool long_form) {
  count_given_ = true;
  if (long_form && value == "all") {
    earlier_count_.given(arg, "all", err_);
    ctx_.count_all = true;
    out_ << "Number of scenes requested:all\n";
    return;
  }
  const std::int32_t count = read_scene_count(value);
  if (count == 0) {
    end_run(Status::bad_scene_count,
            "Number of scenes cannot be 0 ! Terminating...\n");
  }
  earlier_count_.given(arg, std::to_string(count), err_);
  ctx_.count_all = false;
  set_scene_count(ctx_, count);
  out_ << format("Number of scenes requested:%d\n", ctx_.scene_count);
}

void OptionReader::output(const std::string& arg, const std::string& value,
                          bool long_form) {
  output_name_set_ = true;
  if (long_form && !value.empty()) {
    if (!read_scene_template(value, ctx_.naming)) {
      end_run(Status::bad_output_template,
              "Output template must hold one %d or %0Nd ! Terminating...\n");
    }
    earlier_output_.given(arg, "template " + value, err_);
    out_ << format("Output-template:%s\n", value.c_str());
    return;
  }
  earlier_output_.given(arg, "name " + value, err_);
  ctx_.naming.output_name = value;
  ctx_.naming.from_template = false;
  out_ << format("Output-name:%s\n", ctx_.naming.output_name.c_str());
}

void OptionReader::script(const std::string& arg, const std::string& value,
                          bool long_form) {
  const bool whole = long_form && !value.empty();
  earlier_script_.given(arg, (whole ? "whole " : "name ") + value, err_);
  ctx_.script_name = value;
  ctx_.script_name_whole = whole;
  ctx_.script_wanted = true;
  if (value.empty()) {
    out_ << "No script-name, using STDIN...\n";
  } else if (whole) {
    out_ << format("Script-name:%s\n", ctx_.script_name.c_str());
  } else {
    out_ << format("Script-name:%s.%s\n", ctx_.script_name.c_str(), "bat");
  }
}

void OptionReader::comment_marks(const std::string&, const std::string& value,
                                 bool) {
  ctx_.syntax.comment_rule = CommentRule::marks;
  select_comment_marks(value, ctx_.syntax.marks, out_);
}

void OptionReader::povray_comments(const std::string&, const std::string&,
                                   bool) {
  ctx_.syntax.comment_rule = CommentRule::povray;
  out_ << "Using POV-Ray comment rules...\n";
}

void OptionReader::comments(const std::string& arg, const std::string& value,
                            bool long_form) {
  std::string kind;
  for (char c : value) {
    kind += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (kind == "povray") {
    povray_comments(arg, value, long_form);
  } else if (kind == "dkb" || kind == "qrt" || kind == "vort") {
    std::string preset;
    for (char c : kind) {
      preset += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    comment_marks(arg, preset, long_form);
  } else if (kind == "none") {
    ctx_.syntax.comment_rule = CommentRule::none;
  } else {
    err_ << format(
        "korvel: warning: '%s' ignored: the comment rule is one of povray, "
        "dkb, qrt, vort or none\n",
        arg.c_str());
  }
}

void OptionReader::mark(const std::string&, const std::string& value, bool) {
  if (value.size() != 1 || value[0] == ' ' || value[0] == '\t' ||
      value[0] == '\r' || value[0] == '\n') {
    end_run(Status::bad_replace_mark,
            "Replace-mark must be one character ! Terminating...\n");
  }
  ctx_.syntax.replace_mark = value[0];
  out_ << format("Replace-mark:%c\n", value[0]);
}

void OptionReader::decimals(const std::string&, const std::string& value,
                            bool) {
  if (value.size() != 1 || value[0] < '0' || value[0] > '9') {
    end_run(Status::bad_decimals, "Decimals must be 0 to 9 ! Terminating...\n");
  }
  ctx_.decimals = value[0] - '0';
  out_ << format("Decimals:%d\n", ctx_.decimals);
}

void OptionReader::add_null(const std::string&, const std::string& value,
                            bool) {
  ctx_.naming.add_null =
      !value.empty() && (value[0] == 'a' || value[0] == 'A') ? 2 : 1;
  if (ctx_.naming.add_null == 2) out_ << "add_null = 2\n";
}

void OptionReader::frames(const std::string&, const std::string& value, bool) {
  read_frames_option(value, ctx_.frames);
  out_ << format("Frames:%s\n", value.c_str());
}

void OptionReader::text(const std::string&, const std::string&, bool) {
  ctx_.texts = true;
}

void OptionReader::manifest(const std::string&, const std::string& value,
                            bool) {
  if (value.empty()) return;
  ctx_.manifest_name = value;
  out_ << format("Manifest:%s\n", value.c_str());
}

void OptionReader::finish() {
  if (!count_given_) {
    err_ << "korvel: warning: no C option: no scene file is written (give "
            "the scene count, as in /C24)\n";
  }
  if (!ctx_.data_given) {
    err_ << "korvel: warning: no D option: no data file is read, so no "
            "variable is found (name it, as in /Dbounce)\n";
  }
}

// The method that reads option letter `letter` (either case).
OptionMethod letter_method(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'D':
      return &OptionReader::data;
    case 'A':
      return &OptionReader::array;
    case 'C':
      return &OptionReader::count;
    case 'O':
      return &OptionReader::output;
    case 'S':
      return &OptionReader::script;
    case 'I':
      return &OptionReader::comment_marks;
    case 'P':
      return &OptionReader::povray_comments;
    case 'R':
      return &OptionReader::mark;
    case 'F':
      return &OptionReader::decimals;
    case 'N':
      return &OptionReader::add_null;
    default:
      return nullptr;
  }
}

// Reads the long option at args[i] ("--" and more), and its value from
// args[i + 1] when no '=' follows its name; returns the index of the last
// argument it took.
std::size_t read_long_option(const std::vector<std::string>& args,
                             std::size_t i, OptionReader& reader,
                             std::ostream& err) {
  const std::string& arg = args[i];
  const std::size_t equals = arg.find('=');
  const std::string_view name = std::string_view(arg).substr(
      2, equals == std::string::npos ? std::string::npos : equals - 2);
  const LongOption* option = find_long_option(name);
  if (!option) {
    err << format(
        "korvel: warning: '%s' ignored: '--%.*s' is no long option (see "
        "korvel --help)\n",
        arg.c_str(), static_cast<int>(name.size()), name.data());
    return i;
  }
  std::string typed = arg;
  std::string value;
  if (!option->value) {
    if (equals != std::string::npos) {
      err << format("korvel: warning: '%s' ignored: --%.*s takes no value\n",
                    arg.c_str(), static_cast<int>(name.size()), name.data());
      return i;
    }
  } else if (equals != std::string::npos) {
    value = arg.substr(equals + 1);
  } else if (i + 1 < args.size()) {
    value = args[++i];
    typed += " " + value;
  } else {
    err << format(
        "korvel: warning: '%s' ignored: it needs a value, as in --%.*s=%s\n",
        arg.c_str(), static_cast<int>(name.size()), name.data(), option->value);
    return i;
  }
  if (value.empty() && (name == "data" || name == "array" || name == "count" ||
                        name == "output" || name == "manifest")) {
    warn_empty_long(typed, *option, err);
  }
  reader.note_long_option();
  (reader.*(option->read))(typed, value, true);
  return i;
}

// The help text's lines for the long options, from the table.
std::string long_option_help() {
  std::string text =
      "\nLong options, --name=VALUE or --name VALUE, beside their letters:\n";
  for (const LongOption& option : long_options) {
    std::string left = "--";
    left += option.name;
    if (option.value) left.append("=").append(option.value);
    text += format("    %-19s %-5s %s\n", left.c_str(), option.letters,
                   option.help);
  }
  return text;
}

}  // namespace

void set_scene_count(RunContext& ctx, std::int32_t count) {
  ctx.scene_count = count;
  ctx.naming.digit_width = static_cast<int>(std::to_string(count).size());
}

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
         "    --version = The version, as the one argument\n" +
         long_option_help() +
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

void parse_command_line(const std::vector<std::string>& args, RunContext& ctx,
                        std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && is_help_argument(args[0])) {
    end_run(Status::ok, help_text());
  }
  if (args.size() == 1 && args[0] == "--version") {
    end_run(Status::ok, "korvel " KORVEL_VERSION "\n");
  }
  OptionReader reader(ctx, out, err);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-' &&
        !is_help_argument(arg) && arg != "--version") {
      i = read_long_option(args, i, reader, err);
      continue;
    }
    if (arg.size() < 2 || !is_option_letter(arg[1])) {
      warn_ignored(arg, err);
      continue;
    }
    warn_unlikely(arg, err);
    (reader.*letter_method(arg[1]))(arg, arg.substr(2), false);
  }
  reader.finish();
}

void set_default_array_name(RunContext& ctx, std::ostream& out) {
  if (!ctx.array_name.empty()) return;
  ctx.array_name = "array.arr";
  out << format("Using default array-name:%s\n", ctx.array_name.c_str());
}

}  // namespace korvel
