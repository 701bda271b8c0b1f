#include "korvel/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "common/count.h"
#include "common/nearest_name.h"
#include "common/text.h"
#include "korvel/scene_list.h"
#include "korvel/scene_name.h"
#include "korvel/status.h"

namespace korvel {

namespace {

bool is_help_argument(const std::string& arg) {
  return arg == "--help" || arg == "-h" || arg == "/?";
}

class OptionReader;
struct Option;

// An option as it was read: the argument as typed (a long option's name and
// its value, a blank between, when the value came as the next argument),
// its value, its row of the option table, and whether it came as a long
// option.
struct GivenOption {
  const std::string& arg;
  const std::string& value;
  const Option& option;
  bool long_form;
};

using OptionMethod = void (OptionReader::*)(const GivenOption&);

// Where a letter's lines stand: in the usage text, or among the "More
// options" that only the help text shows.
enum class HelpPart { usage, more };

// One line of a letter in the usage or help text: '/', the letter and
// `shown`, then "= " and `text`, whose further lines ('\n' between) stand
// under its first.
struct LetterLine {
  const char* shown = nullptr;  // nullptr: no such line
  const char* text = nullptr;
};

// An option letter: written here in upper case, read in either case.
struct Letter {
  char letter = '\0';  // '\0': none
  OptionMethod read = nullptr;
  HelpPart part = HelpPart::usage;
  int place = 0;  // the place of its lines among those of its part
  // What follows the letter on the usage text's "Usage:" line; nullptr: the
  // letter is not on it.
  const char* synopsis = nullptr;
  bool optional = false;  // within the "Usage:" line's [ ]
  LetterLine lines[2] = {};
};

// One row of the option table: a long option and the letters it stands
// beside, or a letter alone, or a long option alone.
struct Option {
  std::string_view name = {};  // the long option's name after "--"; empty: none
  const char* value = nullptr;  // its value in the help text; nullptr: none
  const char* help = nullptr;   // its line in the help text
  OptionMethod read = nullptr;  // the method that reads the long option
  // The value shown by the warning about an empty value, of the letter ("as
  // in /C24") and of the long option ("as in --count=24"); nullptr: an empty
  // value is not warned about.
  const char* example = nullptr;
  Letter letters[2] = {};
  // An option that changes only how fast a run goes, not what it does: it
  // does not count as a long option read, so the hints that name options
  // still name letters for a command line of letters.
  bool speed_only = false;
};

// The argument that last gave the A, C, O or S option (or its long
// option) its value (empty while none has) and what it meant; a later one
// that means something else replaces it, and is warned about.
struct EarlierOption {
  std::string arg;
  std::string meaning;
  void given(const GivenOption& later, std::string later_meaning,
             std::ostream& err) {
    const char letter = later.option.letters[0].letter;
    const std::string_view long_name = later.option.name;
    if (!arg.empty() && later_meaning != meaning) {
      if (later.arg[1] != '-' && arg[1] != '-') {
        err << format(
            "korvel: warning: '%s' replaces the earlier '%s': only the last "
            "%c option counts\n",
            later.arg.c_str(), arg.c_str(), letter);
      } else {
        err << format(
            "korvel: warning: '%s' replaces the earlier '%s': only the last "
            "%c option or --%.*s counts\n",
            later.arg.c_str(), arg.c_str(), letter,
            static_cast<int>(long_name.size()), long_name.data());
      }
    }
    arg = later.arg;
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
// with the option as it was read.
class OptionReader {
 public:
  OptionReader(RunContext& ctx, std::ostream& out, std::ostream& err)
      : ctx_(ctx), out_(out), err_(err) {}

  void data(const GivenOption& given);
  void array(const GivenOption& given);
  void count(const GivenOption& given);
  void output(const GivenOption& given);
  void script(const GivenOption& given);
  void comment_marks(const GivenOption& given);
  void povray_comments(const GivenOption& given);
  void comments(const GivenOption& given);
  void mark(const GivenOption& given);
  void decimals(const GivenOption& given);
  void add_null(const GivenOption& given);
  void frames(const GivenOption& given);
  void text(const GivenOption& given);
  void vectors(const GivenOption& given);
  void manifest(const GivenOption& given);
  void threads(const GivenOption& given);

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
  EarlierOption earlier_array_;
  EarlierOption earlier_count_;
  EarlierOption earlier_output_;
  EarlierOption earlier_script_;
};

// Every option, in the order the help text lists the long options; the
// letters' lines stand in their part of the help at their places.
const Option options[] = {
    {.name = "data",
     .value = "FILE",
     .help = "Data file, named as given (any extension)",
     .read = &OptionReader::data,
     .example = "name",
     .letters = {{.letter = 'D',
                  .read = &OptionReader::data,
                  .place = 2,
                  .synopsis = "name",
                  .lines = {{"name",
                             "Filename for Data file, without extension"}}}}},
    {.name = "array",
     .value = "FILE",
     .help = "Array file, named as given",
     .read = &OptionReader::array,
     .example = "name",
     .letters = {{.letter = 'A',
                  .read = &OptionReader::array,
                  .place = 1,
                  .synopsis = "name",
                  .lines = {{"name",
                             "Filename for Array file, without extension"}}}}},
    {.name = "count",
     .value = "N|all",
     .help = "Scene count; all: the rows of the array file",
     .read = &OptionReader::count,
     .example = "24",
     .letters = {{.letter = 'C',
                  .read = &OptionReader::count,
                  .place = 3,
                  .synopsis = "count",
                  .lines = {{"count", "Required scene count"}}}}},
    {.name = "output",
     .value = "TEMPLATE",
     .help = "Scene names: one %d or %0Nd (N 1-9), as f%04d.pov",
     .read = &OptionReader::output,
     .example = "name",
     .letters = {{.letter = 'O',
                  .read = &OptionReader::output,
                  .place = 4,
                  .synopsis = "name",
                  .lines = {{"name",
                             "Filename for output file, without extension"}}}}},
    {.name = "script",
     .value = "FILE",
     .help = "Old script as given; the new one ends in .new",
     .read = &OptionReader::script,
     .letters = {{.letter = 'S',
                  .read = &OptionReader::script,
                  .place = 5,
                  .synopsis = "name",
                  .optional = true,
                  .lines = {{"name",
                             "Old script file, for ScriptGenerator"}}}}},
    {.name = "comments",
     .value = "KIND",
     .help = "povray, dkb, qrt, vort or none",
     .read = &OptionReader::comments,
     .letters = {{.letter = 'P',
                  .read = &OptionReader::povray_comments,
                  .part = HelpPart::more,
                  .place = 2,
                  .lines = {{"",
                             "Protect POV-Ray's comments: // to the line "
                             "end, nested /* */,\nstrings"}}},
                 {.letter = 'I',
                  .read = &OptionReader::comment_marks,
                  .place = 7,
                  .synopsis = "",
                  .optional = true,
                  .lines = {{"{}",
                             "Do not replace inside comments,{=start "
                             "letter,}=end letter\nYou can also define "
                             "raytracer, for example /IDKB,/IVORT,/IQRT"}}}}},
    {.name = "mark",
     .value = "C",
     .help = "REPLACE MARK, one character",
     .read = &OptionReader::mark,
     .letters = {{.letter = 'R',
                  .read = &OptionReader::mark,
                  .part = HelpPart::more,
                  .place = 1,
                  .lines = {{"c",
                             "REPLACE MARK of the data file: one "
                             "character c, default '#'"}}}}},
    {.name = "decimals",
     .value = "N",
     .help = "Decimals in the scene files, 0 to 9",
     .read = &OptionReader::decimals,
     .letters = {{.letter = 'F',
                  .read = &OptionReader::decimals,
                  .part = HelpPart::more,
                  .place = 3,
                  .lines = {{"n",
                             "n decimals in the scene files, 0 to 9, "
                             "default 3"}}}}},
    {.letters = {{.letter = 'N',
                  .read = &OptionReader::add_null,
                  .place = 6,
                  .lines = {{"A", "Output-name:name001.dat"},
                            {"N", "Output-name:name1.dat"}}}}},
    {.name = "frames",
     .value = "LIST",
     .help = "Scenes N, A-B, A-B:STEP only: 1,5-9,10-40:10",
     .read = &OptionReader::frames},
    {.name = "text",
     .value = nullptr,
     .help = "A value in \"quotes\" is a text, written unquoted",
     .read = &OptionReader::text},
    {.name = "vectors",
     .value = nullptr,
     .help = "Columns NAME.x, NAME.y (.z, .w): NAME is <x, y>",
     .read = &OptionReader::vectors},
    {.name = "manifest",
     .value = "FILE",
     .help = "Table of each scene's values, tab-separated",
     .read = &OptionReader::manifest,
     .example = "name"},
    {.name = "threads",
     .value = "N",
     .help = "Helper threads, 0 to 64; 0 for none",
     .read = &OptionReader::threads,
     .speed_only = true},
};

// The long option named `name`, or nullptr.
const Option* find_long_option(std::string_view name) {
  for (const Option& option : options) {
    if (!option.name.empty() && option.name == name) return &option;
  }
  return nullptr;
}

// Calls `f` with every option letter and its row, in the table's order.
template <typename F>
void for_each_letter(F f) {
  for (const Option& option : options) {
    for (const Letter& letter : option.letters) {
      if (letter.letter != '\0') f(option, letter);
    }
  }
}

// The letter that `c` gives (either case) and its row, or nullptrs when `c`
// is no option letter.
std::pair<const Option*, const Letter*> find_letter(char c) {
  std::pair<const Option*, const Letter*> found = {nullptr, nullptr};
  for_each_letter([&](const Option& option, const Letter& letter) {
    if (letter.letter == raise_case(c)) found = {&option, &letter};
  });
  return found;
}

// Every option letter, in alphabetical order.
std::string option_letters() {
  std::string letters;
  for_each_letter(
      [&](const Option&, const Letter& letter) { letters += letter.letter; });
  std::sort(letters.begin(), letters.end());
  return letters;
}

// The letters whose lines stand in `part`, in the order of their places.
std::vector<const Letter*> letters_in(HelpPart part) {
  std::vector<const Letter*> letters;
  for_each_letter([&](const Option&, const Letter& letter) {
    if (letter.part == part) letters.push_back(&letter);
  });
  std::sort(
      letters.begin(), letters.end(),
      [](const Letter* a, const Letter* b) { return a->place < b->place; });
  return letters;
}

// The usage text's "Usage:" line: the letters on it, the optional ones
// within [ ].
std::string synopsis_line() {
  std::string line = "Usage: Korvel (+-/)";
  std::string optional;
  for (const Letter* letter : letters_in(HelpPart::usage)) {
    if (!letter->synopsis) continue;
    const std::string form = format("/%c%s", letter->letter, letter->synopsis);
    if (!letter->optional) {
      line += " " + form;
    } else {
      optional += (optional.empty() ? "" : " ") + form;
    }
  }
  if (!optional.empty()) line += " [" + optional + "]";
  return line + "\n";
}

// The lines of the letters in `part`, each as "/Xshown  = text".
std::string letter_lines(HelpPart part) {
  std::string text;
  for (const Letter* letter : letters_in(part)) {
    for (const LetterLine& line : letter->lines) {
      if (!line.shown) continue;
      const std::string left = format("/%c%s", letter->letter, line.shown);
      std::string lead = format("    %-8s= ", left.c_str());
      std::string_view rest = line.text;
      for (;;) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        text.append(lead).append(rest.substr(0, end)) += '\n';
        if (end == rest.size()) break;
        rest.remove_prefix(end + 1);
        lead.assign(lead.size(), ' ');  // under the first line's text
      }
    }
  }
  return text;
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
    const std::string letters = option_letters();
    err << format(
        "korvel: warning: '%s' ignored: '%c' is no option letter (one of "
        "%s); an option is a first character such as '/', the option "
        "letter, then the value (/Dbounce)\n",
        arg.c_str(), arg[1], letters.c_str());
  }
}

// Warns about what the argument `arg` of the letter option `option` most
// likely does not mean: a first character that is a letter or a digit (a
// word read as an option), or no value for an option that needs one.
void warn_unlikely(const std::string& arg, const Option& option,
                   std::ostream& err) {
  const unsigned char first = static_cast<unsigned char>(arg[0]);
  if (std::isalnum(first)) {
    err << format(
        "korvel: warning: '%s' read as the %c option with the value '%s': "
        "an option begins with a character such as '/' or '-' before its "
        "letter\n",
        arg.c_str(), raise_case(arg[1]), arg.c_str() + 2);
  }
  if (arg.size() == 2 && option.example) {
    err << format(
        "korvel: warning: '%s' has no value; write it right after the "
        "letter, as in %s%s\n",
        arg.c_str(), arg.c_str(), option.example);
  }
}

// Warns about a long option that names a file or a count with an empty
// value.
void warn_empty_long(const std::string& arg, const Option& option,
                     std::ostream& err) {
  err << format(
      "korvel: warning: '%s' has no value; write it after '=', as in "
      "--%.*s=%s\n",
      arg.c_str(), static_cast<int>(option.name.size()), option.name.data(),
      option.example);
}

void OptionReader::data(const GivenOption& given) {
  const std::string& value = given.value;
  ctx_.data_name = given.long_form ? value : value + ".dat";
  if (!output_name_set_) {
    if (given.long_form) {
      name_scenes_after(value, ctx_.naming);
    } else {
      ctx_.naming.output_name = value;
    }
  }
  output_name_set_ = true;
  ctx_.data_given = true;
  out_ << format("Data-name:%s\n", ctx_.data_name.c_str());
}

void OptionReader::array(const GivenOption& given) {
  if (given.value.empty()) return;
  const std::string name = given.long_form ? given.value : given.value + ".arr";
  earlier_array_.given(given, name, err_);
  ctx_.array_name = name;
  out_ << format("Arrayfile:%s\n", ctx_.array_name.c_str());
}

void OptionReader::count(const GivenOption& given) {
  count_given_ = true;
  if (given.long_form && given.value == "all") {
    earlier_count_.given(given, "all", err_);
    ctx_.count_all = true;
    out_ << "Number of scenes requested:all\n";
    return;
  }
  const std::int32_t count = read_scene_count(given.value);
  if (count == 0) {
    end_run(Status::bad_scene_count,
            "Number of scenes cannot be 0 ! Terminating...\n");
  }
  earlier_count_.given(given, std::to_string(count), err_);
  ctx_.count_all = false;
  set_scene_count(ctx_, count);
  out_ << format("Number of scenes requested:%d\n", ctx_.scene_count);
}

void OptionReader::output(const GivenOption& given) {
  const std::string& value = given.value;
  output_name_set_ = true;
  if (given.long_form && !value.empty()) {
    if (!read_scene_template(value, ctx_.naming)) {
      end_run(Status::bad_output_template,
              "Output template must hold one %d or %0Nd ! Terminating...\n");
    }
    earlier_output_.given(given, "template " + value, err_);
    out_ << format("Output-template:%s\n", value.c_str());
    return;
  }
  earlier_output_.given(given, "name " + value, err_);
  ctx_.naming.output_name = value;
  ctx_.naming.from_template = false;
  out_ << format("Output-name:%s\n", ctx_.naming.output_name.c_str());
}

void OptionReader::script(const GivenOption& given) {
  const std::string& value = given.value;
  const bool whole = given.long_form && !value.empty();
  earlier_script_.given(given, (whole ? "whole " : "name ") + value, err_);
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

void OptionReader::comment_marks(const GivenOption& given) {
  ctx_.syntax.comment_rule = CommentRule::marks;
  select_comment_marks(given.value, ctx_.syntax.marks, out_);
}

void OptionReader::povray_comments(const GivenOption&) {
  ctx_.syntax.comment_rule = CommentRule::povray;
  out_ << "Using POV-Ray comment rules...\n";
}

void OptionReader::comments(const GivenOption& given) {
  const std::string kind = folded(given.value);
  if (kind == "povray") {
    povray_comments(given);
  } else if (kind == "dkb" || kind == "qrt" || kind == "vort") {
    const std::string preset = raised(kind);
    comment_marks({given.arg, preset, given.option, given.long_form});
  } else if (kind == "none") {
    ctx_.syntax.comment_rule = CommentRule::none;
  } else {
    err_ << format(
        "korvel: warning: '%s' ignored: the comment rule is one of povray, "
        "dkb, qrt, vort or none\n",
        given.arg.c_str());
  }
}

void OptionReader::mark(const GivenOption& given) {
  const std::string& value = given.value;
  if (value.size() != 1 || value[0] == ' ' || value[0] == '\t' ||
      value[0] == '\r' || value[0] == '\n') {
    end_run(Status::bad_replace_mark,
            "Replace-mark must be one character ! Terminating...\n");
  }
  ctx_.syntax.replace_mark = value[0];
  out_ << format("Replace-mark:%c\n", value[0]);
}

void OptionReader::decimals(const GivenOption& given) {
  const std::string& value = given.value;
  if (value.size() != 1 || value[0] < '0' || value[0] > '9') {
    end_run(Status::bad_decimals, "Decimals must be 0 to 9 ! Terminating...\n");
  }
  ctx_.decimals = value[0] - '0';
  out_ << format("Decimals:%d\n", ctx_.decimals);
}

void OptionReader::add_null(const GivenOption& given) {
  const std::string& value = given.value;
  ctx_.naming.add_null =
      !value.empty() && (value[0] == 'a' || value[0] == 'A') ? 2 : 1;
  if (ctx_.naming.add_null == 2) out_ << "add_null = 2\n";
}

void OptionReader::frames(const GivenOption& given) {
  if (!given.value.empty() && given.value[0] == '@') {
    read_frames_file(given.value.substr(1), ctx_.frames, err_);
  } else {
    read_frames_option(given.value, ctx_.frames);
  }
  out_ << format("Frames:%s\n", given.value.c_str());
}

void OptionReader::text(const GivenOption&) { ctx_.texts = true; }

void OptionReader::threads(const GivenOption& given) {
  const std::string& value = given.value;
  int count = 0;
  const auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), count);
  if (value.empty() || error != std::errc() ||
      end != value.data() + value.size() || count < 0 || count > 64 ||
      value[0] == '+') {
    err_ << format(
        "korvel: warning: '%s' ignored: the thread count is a number from 0 "
        "to 64\n",
        given.arg.c_str());
    return;
  }
  ctx_.threads = count;
}

void OptionReader::vectors(const GivenOption&) { ctx_.vectors = true; }

void OptionReader::manifest(const GivenOption& given) {
  if (given.value.empty()) return;
  ctx_.manifest_name = given.value;
  out_ << format("Manifest:%s\n", given.value.c_str());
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

// Reads the letter option at `arg`: its letter is the second character,
// its value all that follows.
void read_letter_option(const std::string& arg, OptionReader& reader,
                        std::ostream& err) {
  const auto [option, letter] = find_letter(arg[1]);
  if (!option) {
    warn_ignored(arg, err);
    return;
  }
  warn_unlikely(arg, *option, err);
  const std::string value = arg.substr(2);
  (reader.*(letter->read))({arg, value, *option, false});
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
  const Option* option = find_long_option(name);
  if (!option) {
    NearestName nearest(name, 2);
    for (const Option& known : options) nearest.offer(known.name);
    nearest.offer("help");
    nearest.offer("version");
    const std::string hint =
        nearest.nearest().empty()
            ? std::string(" (see korvel --help)")
            : "; did you mean '--" + std::string(nearest.nearest()) + "'?";
    err << format("korvel: warning: '%s' ignored: '--%.*s' is no long option",
                  arg.c_str(), static_cast<int>(name.size()), name.data())
        << hint << "\n";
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
  if (value.empty() && option->example) warn_empty_long(typed, *option, err);
  if (!option->speed_only) reader.note_long_option();
  (reader.*(option->read))({typed, value, *option, true});
  return i;
}

// The help text's lines for the long options, each with the letters it
// stands beside.
std::string long_option_help() {
  std::string text =
      "\nLong options, --name=VALUE or --name VALUE, beside their letters:\n";
  for (const Option& option : options) {
    if (option.name.empty()) continue;
    std::string left = "--";
    left += option.name;
    if (option.value) left.append("=").append(option.value);
    std::string letters;
    for (const Letter& letter : option.letters) {
      if (letter.letter == '\0') continue;
      if (!letters.empty()) letters += ' ';
      letters += format("/%c", letter.letter);
    }
    text += format("    %-19s %-5s %s\n", left.c_str(), letters.c_str(),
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
  return usage_text() + "\nMore options:\n" + letter_lines(HelpPart::more) +
         "    -h      = This help, also --help or /?, as the one argument\n"
         "    --version = The version, as the one argument\n" +
         long_option_help() +
         "\nMessages go to standard output; diagnostics and warnings, each "
         "starting\n"
         "with \"korvel:\", go to standard error.\n";
}

std::string usage_text() {
  return "\n                 Korvel, v1.3 1990\n\n" + synopsis_line() + "\n" +
         letter_lines(HelpPart::usage);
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
    if (arg.size() < 2) {
      warn_ignored(arg, err);
      continue;
    }
    read_letter_option(arg, reader, err);
  }
  reader.finish();
}

void set_default_array_name(RunContext& ctx, std::ostream& out) {
  if (!ctx.array_name.empty()) return;
  ctx.array_name = "array.arr";
  out << format("Using default array-name:%s\n", ctx.array_name.c_str());
}

}  // namespace korvel
