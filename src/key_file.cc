#include "key_file.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "run_end.h"
#include "variables.h"

namespace {

constexpr const char* curve_words =
    "linear, step, ease-in, ease-out, ease, spline";

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_byte(char c) {
  return is_digit(c) || c == '_' || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

// A word of the key file, in quotes for a message; a long one is cut.
std::string quoted(std::string_view word) {
  constexpr std::size_t longest = 40;
  std::string text(1, '\'');
  text.append(word.substr(0, longest));
  if (word.size() > longest) text += "...";
  text += '\'';
  return text;
}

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

struct Word {
  std::string_view text;
  Place place;
};

// The words of one line; `end` is where the line ends.
struct Line {
  std::vector<Word> words;
  Place end;
};

class KeyFileReader {
 public:
  KeyFileReader(std::string_view text, const std::string& file_name)
      : text_(text), file_name_(file_name) {}

  KeyFile read() {
    split_lines();
    if (lines_.empty()) {
      fault(end_,
            "the key file is empty: it begins with 'frames N' or "
            "'sweep'");
    }
    read_first_line(lines_[0]);
    if (lines_.size() == 1) {
      fault(end_, keys_.is_sweep ? "no variable after 'sweep'"
                                 : "no track after 'frames N'");
    }
    std::int64_t rows = 1;
    for (std::size_t i = 1; i < lines_.size(); ++i) {
      const Line& line = lines_[i];
      check_not_first_word(line.words[0]);
      if (keys_.is_sweep) {
        read_sweep_variable(line);
        rows *= keys_.sweep.back().count;
        if (rows > max_rows) {
          fault(line.words[0].place,
                format("the sweep makes more than %lld rows",
                       static_cast<long long>(max_rows)));
        }
      } else {
        read_track(line);
      }
    }
    return std::move(keys_);
  }

 private:
  [[noreturn]] void fault(Place place, const std::string& what) const {
    key_file_fault(file_name_, place, what);
  }

  // Cuts the text into lines of words. A comment counts as a blank, so it
  // ends a word and keeps the line going, whatever line ends it holds.
  void split_lines() {
    Place place;
    Line line;
    std::size_t word_start = 0;
    Place word_place;
    bool in_word = false;
    auto end_word = [&](std::size_t at) {
      if (!in_word) return;
      line.words.push_back(
          {text_.substr(word_start, at - word_start), word_place});
      in_word = false;
    };
    for (std::size_t i = 0; i < text_.size(); ++i) {
      const char c = text_[i];
      if (c == '#') {
        end_word(i);
        const std::size_t close = text_.find('#', i + 1);
        if (close == std::string_view::npos) fault(place, "unclosed comment");
        for (; i < close; ++i) advance(place, text_[i]);
      } else if (c == '\n' || is_blank(c)) {
        end_word(i);
        if (c == '\n') {
          line.end = place;
          if (!line.words.empty()) lines_.push_back(std::move(line));
          line = Line();
        }
      } else if (!in_word) {
        in_word = true;
        word_start = i;
        word_place = place;
      }
      advance(place, c);
    }
    end_word(text_.size());
    line.end = place;
    if (!line.words.empty()) lines_.push_back(std::move(line));
    end_ = place;
  }

  static void advance(Place& place, char c) {
    if (c == '\n') {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
  }

  void read_first_line(const Line& line) {
    const Word& first = line.words[0];
    if (first.text == "sweep") {
      keys_.is_sweep = true;
      if (line.words.size() > 1) {
        fault(line.words[1].place,
              "expected the end of the line after 'sweep', not " +
                  quoted(line.words[1].text));
      }
      return;
    }
    if (first.text != "frames") {
      fault(first.place, "a key file begins with 'frames N' or 'sweep', not " +
                             quoted(first.text));
    }
    if (line.words.size() < 2) {
      fault(line.end, "expected the frame count after 'frames'");
    }
    const Word& count = line.words[1];
    std::optional<std::int64_t> frames = whole_number(count.text, max_rows);
    if (!frames) {
      fault(count.place,
            format("the frame count is a whole number from 1 to %lld, not ",
                   static_cast<long long>(max_rows)) +
                quoted(count.text));
    }
    keys_.frame_count = *frames;
    if (line.words.size() > 2) {
      fault(line.words[2].place,
            "expected the end of the line after the frame count, not " +
                quoted(line.words[2].text));
    }
  }

  // "frames" and "sweep" stand only on the first line.
  void check_not_first_word(const Word& word) const {
    if (word.text != "frames" && word.text != "sweep") return;
    if ((word.text == "sweep") == keys_.is_sweep) {
      fault(word.place, quoted(word.text) + " stands once, on the first line");
    }
    fault(word.place, "a key file holds tracks or a sweep, not both");
  }

  // Checks the name that begins a line and that no earlier line took it.
  std::string read_name(const Word& word) {
    const std::string_view name = word.text;
    if (is_reserved_word(name)) {
      fault(word.place, quoted(name) + " is a word of key files, not a name");
    }
    bool valid = !name.empty() && name.size() <= max_key_name_length;
    for (char c : name) valid = valid && is_name_byte(c);
    if (!valid) {
      if (!keys_.is_sweep && name.find(':') != std::string_view::npos) {
        fault(word.place, "a track begins with its name, not the key " +
                              quoted(name) + ": a track stays on one line");
      }
      fault(word.place,
            format("a name is 1 to %zu letters, digits and '_', not ",
                   max_key_name_length) +
                quoted(name));
    }
    if (!names_.add_variable(name)) {
      const std::size_t earlier = *names_.find_variable(name);
      fault(word.place,
            "the name " + quoted(name) +
                format(" is taken on line %ld", name_lines_[earlier]) +
                " (names are compared with A-Z as a-z)");
    }
    name_lines_.push_back(word.place.line);
    return std::string(name);
  }

  // The value of `text`, which stands at `place`.
  double read_value(std::string_view text, Place place) const {
    std::optional<double> value = number(text);
    if (!value) {
      fault(place,
            "a value is a number such as 2, -0.5 or 1e-3, not " + quoted(text));
    }
    if (!within_float_range(*value)) {
      fault(place, quoted(text) + " is beyond the float range");
    }
    return *value;
  }

  void read_track(const Line& line) {
    Track track;
    track.name = read_name(line.words[0]);
    track.place = line.words[0].place;
    if (line.words.size() == 1) {
      fault(track.place, "the track " + quoted(track.name) + " has no keys");
    }
    const Word* pending = nullptr;  // a curve word that awaits its second key
    for (std::size_t i = 1; i < line.words.size(); ++i) {
      const Word& word = line.words[i];
      if (std::optional<Curve> curve = curve_named(word.text)) {
        if (track.keys.empty() || pending) {
          fault(word.place,
                "curve word " + quoted(word.text) + " without a key before it");
        }
        pending = &word;
        track.curves.push_back(*curve);
      } else if (word.text.find(':') != std::string_view::npos) {
        if (!track.keys.empty() && !pending) {
          track.curves.push_back(Curve::linear);
        }
        pending = nullptr;
        track.keys.push_back(read_key(word, track));
      } else {
        fault(word.place,
              std::string("expected a key FRAME:VALUE or a curve word (") +
                  curve_words + "), not " + quoted(word.text));
      }
    }
    if (pending) {
      fault(pending->place,
            "curve word " + quoted(pending->text) + " without a key after it");
    }
    keys_.tracks.push_back(std::move(track));
  }

  Key read_key(const Word& word, const Track& track) const {
    const std::size_t colon = word.text.find(':');
    const std::string_view frame_text = word.text.substr(0, colon);
    std::optional<std::int64_t> frame =
        whole_number(frame_text, keys_.frame_count);
    if (!frame) {
      fault(word.place,
            format("the frame of a key is a whole number from 1 to %lld, not ",
                   static_cast<long long>(keys_.frame_count)) +
                quoted(frame_text));
    }
    if (!track.keys.empty() && *frame <= track.keys.back().frame) {
      fault(word.place,
            format("frame %lld after frame %lld: the frames of a track "
                   "increase from key to key",
                   static_cast<long long>(*frame),
                   static_cast<long long>(track.keys.back().frame)));
    }
    Place value_place = word.place;
    value_place.column += static_cast<long>(colon + 1);
    return {*frame, read_value(word.text.substr(colon + 1), value_place)};
  }

  void read_sweep_variable(const Line& line) {
    SweepVariable variable;
    variable.name = read_name(line.words[0]);
    variable.place = line.words[0].place;
    const std::vector<Word>& words = line.words;
    if (words.size() == 1) {
      fault(variable.place,
            "the sweep variable " + quoted(variable.name) + " has no values");
    }
    if (words.size() >= 3 && words[2].text == "to") {
      read_range(line, variable);
    } else {
      for (std::size_t i = 1; i < words.size(); ++i) {
        variable.values.push_back(read_value(words[i].text, words[i].place));
      }
      variable.count = static_cast<std::int64_t>(variable.values.size());
    }
    keys_.sweep.push_back(std::move(variable));
  }

  // FIRST to LAST step STEP, the words 1 to 5 of `line`.
  void read_range(const Line& line, SweepVariable& variable) const {
    const std::vector<Word>& words = line.words;
    variable.is_range = true;
    variable.first = read_value(words[1].text, words[1].place);
    if (words.size() < 4) fault(line.end, "expected LAST after 'to'");
    variable.last = read_value(words[3].text, words[3].place);
    if (words.size() < 5) fault(line.end, "expected 'step STEP' after LAST");
    if (words[4].text != "step") {
      fault(words[4].place,
            "expected 'step STEP' after LAST, not " + quoted(words[4].text));
    }
    if (words.size() < 6) fault(line.end, "expected STEP after 'step'");
    variable.step = read_value(words[5].text, words[5].place);
    if (words.size() > 6) {
      fault(words[6].place, "expected the end of the line after STEP, not " +
                                quoted(words[6].text));
    }
    if (variable.step == 0) fault(words[5].place, "a step of 0 never ends");
    variable.count = range_count(variable.first, variable.last, variable.step);
    if (variable.count == 0) {
      fault(words[1].place, "no value from " + std::string(words[1].text) +
                                " to " + std::string(words[3].text) +
                                " in steps of " + std::string(words[5].text));
    }
    if (variable.count > max_rows) {
      fault(variable.place, format("the sweep makes more than %lld rows",
                                   static_cast<long long>(max_rows)));
    }
  }

  std::string_view text_;
  const std::string& file_name_;
  std::vector<Line> lines_;
  Place end_;
  KeyFile keys_;
  VariableTable names_;
  std::vector<long> name_lines_;
};

}  // namespace

KeyFile read_key_file(std::string_view text, const std::string& file_name) {
  return KeyFileReader(text, file_name).read();
}

void key_file_fault(const std::string& file_name, Place place,
                    const std::string& what) {
  end_run(Status::key_file_fault,
          "korvel-keys: " + file_name +
              format(":%ld:%ld: ", place.line, place.column) + what + "\n");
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
