#include "key_file.h"

#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "array_input.h"
#include "run_end.h"
#include "source_position.h"
#include "variables.h"

namespace {

constexpr const char* curve_words =
    "linear, step, ease-in, ease-out, ease, spline";

bool is_name_byte(char c) {
  return is_digit(c) || c == '_' || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

// A word of the key file, in quotes for a message; a long one is cut.
std::string quote(std::string_view word) { return quoted(word, 40); }

std::optional<Curve> curve_named(std::string_view word) {
  static constexpr std::pair<std::string_view, Curve> curves[] = {
      {"linear", Curve::linear},   {"step", Curve::step},
      {"ease-in", Curve::ease_in}, {"ease-out", Curve::ease_out},
      {"ease", Curve::ease},       {"spline", Curve::spline}};
  for (const auto& [name, curve] : curves) {
    if (word == name) return curve;
  }
  return std::nullopt;
}

// "frames", "sweep" and the curve words with A-Z folded, as names compare.
bool is_reserved_word(std::string_view word) {
  std::string folded(word);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded == "frames" || folded == "sweep" || curve_named(folded);
}

// The digits of a whole number from 1 to `limit`, or nothing.
std::optional<std::int64_t> whole_number(std::string_view text,
                                         std::int64_t limit) {
  if (text.empty()) return std::nullopt;
  std::int64_t number = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    number = number * 10 + (c - '0');
    if (number > limit) return std::nullopt;
  }
  if (number < 1) return std::nullopt;
  return number;
}

// A number: an optional sign, digits with an optional point (at least one
// digit), an optional exponent e or E with an optional sign and digits.
// Nothing for any other text; a number beyond the double range is infinite,
// one too small for it zero.
std::optional<double> number(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t unsigned_start = i;
  std::size_t digits = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i) ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent_start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == exponent_start) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // from_chars takes no '+'; the '-' it reads itself.
  const std::size_t start = text[0] == '+' ? unsigned_start : 0;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // strtod tells an overflow (HUGE_VAL) from an underflow (zero).
    value = std::strtod(std::string(text).c_str(), nullptr);
  }
  return value;
}

// The number of values first + k * step, k = 0, 1, ..., that do not pass
// `last` or lie within 1e-9 * |step| of it: 0 for none, more than max_rows
// for too many. Counting from the quotient alone could miss the last step
// by rounding, so the steps on either side of it are tried.
std::int64_t range_count(double first, double last, double step) {
  const double tolerance = 1e-9 * std::fabs(step);
  auto holds = [&](std::int64_t k) {
    const double value = first + static_cast<double>(k) * step;
    return (step > 0 ? value <= last : value >= last) ||
           std::fabs(value - last) <= tolerance;
  };
  const double quotient = (last - first) / step;
  if (!(quotient < 2.0 * max_rows)) return max_rows + 1;
  std::int64_t k = quotient < 0 ? -1 : static_cast<std::int64_t>(quotient);
  while (k < max_rows && holds(k + 1)) ++k;
  while (k >= 0 && !holds(k)) --k;
  return k + 1;
}

// A word of the key file, held only until the next one is read.
struct Word {
  std::string text;
  SourcePosition place;
};

class KeyFileReader {
 public:
  KeyFileReader(Input& in, const std::string& file_name)
      : in_(in), file_name_(file_name) {}

  KeyFile read() {
    Word word;
    if (!start_line(word)) {
      fault(in_.position(),
            "the key file is empty: it begins with 'frames N' or "
            "'sweep'");
    }
    read_first_line(word);
    if (!start_line(word)) {
      fault(in_.position(), keys_.is_sweep ? "no variable after 'sweep'"
                                           : "no track after 'frames N'");
    }
    std::int64_t rows = 1;
    do {
      check_not_first_word(word);
      if (keys_.is_sweep) {
        const SourcePosition place = word.place;
        read_sweep_variable(word);
        rows *= keys_.sweep.back().count;
        if (rows > max_rows) {
          fault(place, format("the sweep makes more than %lld rows",
                              static_cast<long long>(max_rows)));
        }
      } else {
        read_track(word);
      }
    } while (start_line(word));
    return std::move(keys_);
  }

 private:
  [[noreturn]] void fault(SourcePosition place, const std::string& what) const {
    key_file_fault(file_name_, place, what);
  }

  // Reads the first word of the next line that holds one into `word`.
  // Returns false at the end of the file.
  bool start_line(Word& word) {
    for (;;) {
      if (next_word(word)) return true;
      if (in_.peek() < 0) return false;
      in_.advance();  // the line end
    }
  }

  // Reads the next word of the current line into `word`. Returns false,
  // with line_end_ where the line ends, at a line end (not consumed) or
  // the end of the file. A comment counts as a blank, so it ends a word
  // and keeps the line going, whatever line ends it holds.
  bool next_word(Word& word) {
    int c;
    for (;;) {
      c = in_.peek();
      if (c == '#') {
        const SourcePosition at = in_.position();
        in_.advance();
        if (!in_.skip_past('#')) fault(at, "unclosed comment");
      } else if (c == '\n' || c < 0) {
        line_end_ = in_.position();
        return false;
      } else if (is_space(c)) {
        in_.advance();
      } else {
        break;
      }
    }
    word.place = in_.position();
    word.text.clear();
    while (c >= 0 && c != '#' && !is_space(c)) {
      if (word.text.size() == max_key_word_length) {
        fault(word.place,
              format("a word of more than %zu bytes: ", max_key_word_length) +
                  quote(word.text));
      }
      word.text.push_back(static_cast<char>(c));
      in_.advance();
      c = in_.peek();
    }
    return true;
  }

  // Reads the next word of the line; a line that ends before it ends the
  // run with `missing`, at the line's end.
  void expect_word(Word& word, const char* missing) {
    if (!next_word(word)) fault(line_end_, missing);
  }

  // Ends the run when the current line holds another word; `what` names
  // the word before it.
  void expect_line_end(const std::string& what) {
    Word extra;
    if (next_word(extra)) {
      fault(extra.place, "expected the end of the line after " + what +
                             ", not " + quote(extra.text));
    }
  }

  void read_first_line(Word& word) {
    if (word.text == "sweep") {
      keys_.is_sweep = true;
      expect_line_end("'sweep'");
      return;
    }
    if (word.text != "frames") {
      fault(word.place, "a key file begins with 'frames N' or 'sweep', not " +
                            quote(word.text));
    }
    expect_word(word, "expected the frame count after 'frames'");
    std::optional<std::int64_t> frames = whole_number(word.text, max_rows);
    if (!frames) {
      fault(word.place,
            format("the frame count is a whole number from 1 to %lld, not ",
                   static_cast<long long>(max_rows)) +
                quote(word.text));
    }
    keys_.frame_count = *frames;
    expect_line_end("the frame count");
  }

  // "frames" and "sweep" stand only on the first line.
  void check_not_first_word(const Word& word) const {
    if (word.text != "frames" && word.text != "sweep") return;
    if ((word.text == "sweep") == keys_.is_sweep) {
      fault(word.place, quote(word.text) + " stands once, on the first line");
    }
    fault(word.place, "a key file holds tracks or a sweep, not both");
  }

  // Checks the name that begins a line and that no earlier line took it.
  std::string read_name(const Word& word) {
    const std::string_view name = word.text;
    if (is_reserved_word(name)) {
      fault(word.place, quote(name) + " is a word of key files, not a name");
    }
    bool valid = !name.empty() && name.size() <= max_key_name_length;
    for (char c : name) valid = valid && is_name_byte(c);
    if (!valid) {
      if (!keys_.is_sweep && name.find(':') != std::string_view::npos) {
        fault(word.place, "a track begins with its name, not the key " +
                              quote(name) + ": a track stays on one line");
      }
      fault(word.place,
            format("a name is 1 to %zu letters, digits and '_', not ",
                   max_key_name_length) +
                quote(name));
    }
    if (!names_.add_variable(name)) {
      const std::size_t earlier = *names_.find_variable(name);
      fault(word.place,
            "the name " + quote(name) +
                format(" is taken on line %lld", name_lines_[earlier]) +
                " (names are compared with A-Z as a-z)");
    }
    name_lines_.push_back(word.place.line);
    return std::string(name);
  }

  // The value of `text`, which stands at `place`.
  double read_value(std::string_view text, SourcePosition place) const {
    std::optional<double> value = number(text);
    if (!value) {
      fault(place,
            "a value is a number such as 2, -0.5 or 1e-3, not " + quote(text));
    }
    if (beyond_float_range(text)) {
      fault(place, quote(text) + " is beyond the float range");
    }
    return *value;
  }

  // The track whose name is `word`, and the rest of its line.
  void read_track(Word& word) {
    Track track;
    track.name = read_name(word);
    track.place = word.place;
    if (!next_word(word)) {
      fault(track.place, "the track " + quote(track.name) + " has no keys");
    }
    // A curve word that awaits its second key, and where it stands.
    std::string pending;
    SourcePosition pending_place;
    do {
      if (std::optional<Curve> curve = curve_named(word.text)) {
        if (track.keys.empty() || !pending.empty()) {
          fault(word.place,
                "curve word " + quote(word.text) + " without a key before it");
        }
        pending = word.text;
        pending_place = word.place;
        track.curves.push_back(*curve);
      } else if (word.text.find(':') != std::string::npos) {
        if (!track.keys.empty() && pending.empty()) {
          track.curves.push_back(Curve::linear);
        }
        pending.clear();
        track.keys.push_back(read_key(word, track));
      } else {
        fault(word.place,
              std::string("expected a key FRAME:VALUE or a curve word (") +
                  curve_words + "), not " + quote(word.text));
      }
    } while (next_word(word));
    if (!pending.empty()) {
      fault(pending_place,
            "curve word " + quote(pending) + " without a key after it");
    }
    keys_.tracks.push_back(std::move(track));
  }

  Key read_key(const Word& word, const Track& track) const {
    const std::size_t colon = word.text.find(':');
    const std::string_view text = word.text;
    const std::string_view frame_text = text.substr(0, colon);
    std::optional<std::int64_t> frame =
        whole_number(frame_text, keys_.frame_count);
    if (!frame) {
      fault(word.place,
            format("the frame of a key is a whole number from 1 to %lld, not ",
                   static_cast<long long>(keys_.frame_count)) +
                quote(frame_text));
    }
    if (!track.keys.empty() && *frame <= track.keys.back().frame) {
      fault(word.place,
            format("frame %lld after frame %lld: the frames of a track "
                   "increase from key to key",
                   static_cast<long long>(*frame),
                   static_cast<long long>(track.keys.back().frame)));
    }
    SourcePosition value_place = word.place;
    value_place.column += static_cast<long long>(colon + 1);
    return {*frame, read_value(text.substr(colon + 1), value_place)};
  }

  // The sweep variable whose name is `word`, and the rest of its line: a
  // list of values, or a range when its second word is "to". The first
  // value is checked before the second word is read, as both forms begin
  // with it.
  void read_sweep_variable(Word& word) {
    SweepVariable variable;
    variable.name = read_name(word);
    variable.place = word.place;
    if (!next_word(word)) {
      fault(variable.place,
            "the sweep variable " + quote(variable.name) + " has no values");
    }
    const double first = read_value(word.text, word.place);
    Word next;
    bool more = next_word(next);
    if (more && next.text == "to") {
      read_range(word, first, variable);
    } else {
      variable.values.push_back(first);
      for (; more; more = next_word(next)) {
        variable.values.push_back(read_value(next.text, next.place));
      }
      variable.count = static_cast<std::int64_t>(variable.values.size());
    }
    keys_.sweep.push_back(std::move(variable));
  }

  // FIRST to LAST step STEP, `first` being FIRST, of the value
  // `first_value`, and the rest of the line after "to" still unread.
  void read_range(const Word& first, double first_value,
                  SweepVariable& variable) {
    variable.is_range = true;
    variable.first = first_value;
    Word last;
    expect_word(last, "expected LAST after 'to'");
    variable.last = read_value(last.text, last.place);
    Word step;
    expect_word(step, "expected 'step STEP' after LAST");
    if (step.text != "step") {
      fault(step.place,
            "expected 'step STEP' after LAST, not " + quote(step.text));
    }
    expect_word(step, "expected STEP after 'step'");
    variable.step = read_value(step.text, step.place);
    expect_line_end("STEP");
    if (variable.step == 0) fault(step.place, "a step of 0 never ends");
    variable.count = range_count(variable.first, variable.last, variable.step);
    if (variable.count == 0) {
      fault(first.place, "no value from " + first.text + " to " + last.text +
                             " in steps of " + step.text);
    }
    if (variable.count > max_rows) {
      fault(variable.place, format("the sweep makes more than %lld rows",
                                   static_cast<long long>(max_rows)));
    }
  }

  Input& in_;
  const std::string& file_name_;
  SourcePosition line_end_;  // where the latest line that next_word ended ends
  KeyFile keys_;
  VariableTable names_;
  std::vector<long long> name_lines_;
};

}  // namespace

KeyFile load_key_file(const std::string& file_name, FileIdentity& identity) {
  auto file_fault = [&](int error) {
    end_run(Status::keys_file_failed,
            file_error_line(file_name, error, "korvel-keys"));
  };
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) file_fault(errno);
  Input in(fd, file_fault);
  identity = open_file_identity(fd);
  return KeyFileReader(in, file_name).read();
}

KeyFile read_key_file(std::string_view text, const std::string& file_name) {
  Input in(text);
  return KeyFileReader(in, file_name).read();
}

void key_file_fault(const std::string& file_name, SourcePosition place,
                    const std::string& what) {
  end_run(Status::key_file_fault,
          position_line("korvel-keys", file_name, place, what));
}
bool within_float_range(double value) {
  return std::fabs(value) < 0x1.ffffffp+127;
}

double sweep_value(const SweepVariable& variable, std::int64_t k) {
  if (!variable.is_range) return variable.values[static_cast<std::size_t>(k)];
  const double value = variable.first + static_cast<double>(k) * variable.step;
  if (k == variable.count - 1 &&
      std::fabs(value - variable.last) <= 1e-9 * std::fabs(variable.step)) {
    return variable.last;
  }
  return value;
}
