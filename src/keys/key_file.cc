#include "keys/key_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/buffered_input.h"
#include "common/count.h"
#include "common/input_file.h"
#include "common/name_table.h"
#include "common/nearest_name.h"
#include "common/number_syntax.h"
#include "common/quoted_text.h"
#include "common/source_position.h"
#include "keys/sampling.h"
#include "keys/status.h"

namespace korvel {

namespace {

constexpr const char* curve_words =
    "linear, step, ease-in, ease-out, ease, spline, smooth, natural, bounce, "
    "back";

constexpr const char* loop_words = "hold, repeat, pingpong or offset";

// Every word that is no name, as the message that refuses one lists them.
constexpr const char* reserved_words =
    "frames, sweep, then, hold, repeat, pingpong, offset and the curve words "
    "linear, step, ease-in, ease-out, ease, spline, smooth, natural, bounce, "
    "back";

bool is_name_byte(char c) {
  return is_digit(c) || c == '_' || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

// A word of the key file, in quotes for a message; a long one is cut.
std::string quote(std::string_view word) { return quoted(word, 40); }

// The hint for a slip: "; did you mean 'WORD'?" for the nearest of `words`
// (those that may stand where `word` does, in the manual's order) within
// two edits of `word`, the first among equals; nothing when none is. An
// empty word is never offered.
std::string suggestion(std::string_view word,
                       std::initializer_list<std::string_view> words) {
  NearestName nearest(word, 2);
  for (std::string_view candidate : words) nearest.offer(candidate);
  if (nearest.nearest().empty()) return "";
  return "; did you mean '" + std::string(nearest.nearest()) + "'?";
}

std::optional<Curve> curve_named(std::string_view word) {
  static constexpr std::pair<std::string_view, Curve> curves[] = {
      {"linear", Curve::linear},   {"step", Curve::step},
      {"ease-in", Curve::ease_in}, {"ease-out", Curve::ease_out},
      {"ease", Curve::ease},       {"spline", Curve::spline},
      {"smooth", Curve::smooth},   {"natural", Curve::natural},
      {"bounce", Curve::bounce},   {"back", Curve::back}};
  for (const auto& [name, curve] : curves) {
    if (word == name) return curve;
  }
  return std::nullopt;
}

std::optional<Loop> loop_named(std::string_view word) {
  static constexpr std::pair<std::string_view, Loop> loops[] = {
      {"hold", Loop::hold},
      {"repeat", Loop::repeat},
      {"pingpong", Loop::pingpong},
      {"offset", Loop::offset}};
  for (const auto& [name, loop] : loops) {
    if (word == name) return loop;
  }
  return std::nullopt;
}

// "frames", "sweep", "then", the loop words and the curve words with A-Z
// folded, as names compare.
bool is_reserved_word(std::string_view word) {
  const std::string name = folded(word);
  return name == "frames" || name == "sweep" || name == "then" ||
         loop_named(name) || curve_named(name);
}

// The digits of a whole number from 1 to `limit`, or nothing.
std::optional<std::int64_t> whole_number(std::string_view text,
                                         std::int64_t limit) {
  const CountDigits digits =
      read_count_digits(text, static_cast<std::uint64_t>(limit));
  if (digits.length == 0 || digits.length != text.size() || digits.beyond ||
      digits.number < 1) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(digits.number);
}

// The frame of a key: digits with an optional '-' before them, a whole
// number from min_key_frame to max_key_frame, or nothing.
std::optional<std::int64_t> key_frame(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = text.substr(negative ? 1 : 0);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                     [](char c) { return is_digit(c); })) {
    return std::nullopt;
  }
  const std::optional<std::int32_t> frame = read_count(digits, negative);
  if (!frame) return std::nullopt;
  return *frame;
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

// A value of a key or of a sweep's list: a number (size 1), a vector or a
// text.
struct Value {
  double components[max_components] = {0, 0, 0};
  int size = 1;
  bool is_text = false;
  std::string text;
};

// A value's size as a message says it.
std::string size_name(int size) {
  return size == 1 ? "a number" : format("a vector of %d", size);
}

// `place` moved `columns` bytes on along its line.
SourcePosition moved(SourcePosition place, std::size_t columns) {
  place.column += static_cast<long long>(columns);
  return place;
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
    do {
      check_not_first_word(word);
      if (keys_.is_sweep) {
        read_sweep_line(word);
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
  // the end of the file. A comment runs to the end of its line, so it ends
  // a word and the line, which then ends where the comment begins. Inside
  // the brackets of a vector or the quotes of a text, which open at a
  // word's start or after its ':', blanks do not end the word, nor does '#'
  // inside a text.
  bool next_word(Word& word) {
    int c;
    for (;;) {
      c = in_.peek();
      if (c == '#') {
        line_end_ = in_.position();
        skip_comment();
        return false;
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
    bool in_vector = false;
    while (c >= 0 && c != '\n' && c != '#' && (in_vector || !is_space(c))) {
      const bool value_start = word.text.empty() || word.text.back() == ':';
      if (c == '"' && value_start) {
        read_quoted(word);
        c = in_.peek();
        continue;
      }
      if (c == '<' && value_start) {
        in_vector = true;
      } else if (c == '>') {
        in_vector = false;
      }
      add_byte(word, c);
      in_.advance();
      c = in_.peek();
    }
    return true;
  }

  // Adds the byte `c` to `word`, which holds at most max_key_word_length.
  void add_byte(Word& word, int c) const {
    if (word.text.size() == max_key_word_length) {
      fault(word.place,
            format("a word of more than %zu bytes: ", max_key_word_length) +
                quote(word.text));
    }
    word.text.push_back(static_cast<char>(c));
  }

  // Adds the quoted text that begins at the next byte, a '"', to `word`,
  // as it stands, up to its closing quote; ends the run at a line end or
  // the end of the file before it.
  void read_quoted(Word& word) {
    const SourcePosition open = in_.position();
    if (!read_quoted_text(in_, QuotedBytes::as_written,
                          [&](int c) { add_byte(word, c); })) {
      fault(open, "text not closed before the end of the line");
    }
  }

  // Moves up to the end of the comment's line, which it leaves unread.
  void skip_comment() {
    for (;;) {
      const std::string_view ahead = in_.ahead();
      const std::size_t end = ahead.find('\n');
      if (end != std::string_view::npos) {
        in_.skip_ahead(end);
        return;
      }
      in_.skip_ahead(ahead.size());
      if (in_.peek() < 0) return;
    }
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
      Word kind;
      if (!next_word(kind)) return;
      if (kind.text != "random" && kind.text != "latin") {
        fault(kind.place, "expected the end of the line after 'sweep', not " +
                              quote(kind.text) +
                              suggestion(kind.text, {"random", "latin"}));
      }
      read_sampling(kind);
      return;
    }
    if (word.text != "frames") {
      fault(word.place, "a key file begins with 'frames N' or 'sweep', not " +
                            quote(word.text) +
                            suggestion(word.text, {"frames", "sweep"}));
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

  // The rest of `sweep random N seed S` or `sweep latin N seed S`, `kind`
  // being "random" or "latin".
  void read_sampling(const Word& kind) {
    const bool latin = kind.text == "latin";
    keys_.sampling = latin ? Sampling::latin : Sampling::random;
    const std::int64_t most = latin ? max_latin_rows : max_rows;
    const std::string count_missing =
        "expected the row count after " + quote(kind.text);
    Word word;
    expect_word(word, count_missing.c_str());
    const std::optional<std::int64_t> count = whole_number(word.text, most);
    if (!count) {
      fault(word.place,
            format("the row count of '%s' is a whole number from 1 to %lld, "
                   "not ",
                   kind.text.c_str(), static_cast<long long>(most)) +
                quote(word.text));
    }
    keys_.sample_count = *count;
    expect_word(word,
                "a sampled sweep needs a seed, as in 'sweep random 100 seed "
                "1'");
    if (word.text != "seed") {
      fault(word.place, "expected 'seed S' after the row count, not " +
                            quote(word.text) + suggestion(word.text, {"seed"}));
    }
    expect_word(word, "expected the seed after 'seed'");
    const CountDigits seed =
        read_count_digits(word.text, std::numeric_limits<std::uint64_t>::max());
    if (seed.length == 0 || seed.length != word.text.size() || seed.beyond) {
      fault(word.place,
            "the seed is a whole number from 0 to 18446744073709551615, not " +
                quote(word.text));
    }
    keys_.seed = seed.number;
    expect_line_end("the seed");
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
      fault(word.place, quote(name) + " is a word of key files, not a name (" +
                            reserved_words + ")");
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
    if (!names_.add(name)) {
      const std::size_t earlier = *names_.find(name);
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
    const NumberScan scan = scan_number(text, BareExponent::refused);
    if (scan.length == 0 || scan.length != text.size()) {
      fault(place,
            "a value is a number such as 2, -0.5 or 1e-3, not " + quote(text));
    }
    if (beyond_float_range(text)) {
      fault(place, quote(text) + " is beyond the float range");
    }
    return read_double(text);
  }

  // The number, vector or text `text`, which stands at `place`.
  Value read_any_value(std::string_view text, SourcePosition place) const {
    if (!text.empty() && text[0] == '"') return read_text(text, place);
    Value value;
    if (text.empty() || text[0] != '<') {
      value.components[0] = read_value(text, place);
      return value;
    }
    const std::size_t close = text.find('>');
    if (close == std::string_view::npos) {
      fault(place, "a vector <x, y> or <x, y, z> ends with '>' on its line: " +
                       quote(text));
    }
    if (close + 1 != text.size()) {
      fault(moved(place, close + 1),
            "expected a blank after the vector's "
            "'>', not " +
                quote(text.substr(close + 1)));
    }
    value.size = 0;
    for (std::size_t start = 1;;) {
      std::size_t end = std::min(text.find(',', start), close);
      if (value.size == max_components) {
        fault(place,
              "a vector has 2 or 3 components, not more: " + quote(text));
      }
      std::size_t first = start;
      while (first < end && is_space(text[first])) ++first;
      std::size_t last = end;
      while (last > first && is_space(text[last - 1])) --last;
      value.components[value.size++] =
          read_value(text.substr(first, last - first), moved(place, first));
      if (end == close) break;
      start = end + 1;
    }
    if (value.size < 2) {
      fault(place, "a vector has 2 or 3 components, not 1: " + quote(text));
    }
    return value;
  }

  // The text that `word`, at `place`, quotes whole.
  Value read_text(std::string_view word, SourcePosition place) const {
    Value value;
    value.is_text = true;
    std::size_t close = 0;
    value.text = unquoted_text(word, close);
    if (close + 1 != word.size()) {
      fault(moved(place, close + 1), "expected a blank after the text, not " +
                                         quote(word.substr(close + 1)));
    }
    return value;
  }

  // Ends the run unless `value` is of the kind of `first` (texts or
  // numbers) and its size; `what` names the variable's values.
  void check_same_size(const Value& value, bool first_is_text, int first_size,
                       SourcePosition place, const char* what) const {
    if (value.is_text == first_is_text && value.size == first_size) return;
    auto kind = [](bool is_text, int size) {
      return is_text ? std::string("a text") : size_name(size);
    };
    fault(place,
          kind(value.is_text, value.size) + " after " +
              kind(first_is_text, first_size) + ": " + what +
              (value.is_text != first_is_text ? " are all texts or all numbers"
                                              : " are all of one size"));
  }

  // A vector's name leaves room for the ".x" of its columns.
  void check_vector_name(const std::string& name, SourcePosition place,
                         int components) const {
    if (components == 1 || name.size() <= max_vector_name_length) return;
    fault(place, format("the name of a vector is at most %zu bytes, for its "
                        "columns NAME.x, NAME.y, NAME.z: ",
                        max_vector_name_length) +
                     quote(name));
  }

  // The track whose name is `word`, and the rest of its line.
  void read_track(Word& word) {
    if (word.text == "+") {
      fault(word.place,
            "'+' zips a line of a sweep with the one before it; "
            "tracks stand alone");
    }
    Track track;
    track.name = read_name(word);
    track.place = word.place;
    if (!next_word(word)) {
      fault(track.place, "the track " + quote(track.name) + " has no keys");
    }
    if (word.text == "number") {
      read_frame_numbers(word, track);
      keys_.tracks.push_back(std::move(track));
      return;
    }
    // A curve word that awaits its second key, and where it stands.
    std::string pending;
    SourcePosition pending_place;
    do {
      if (word.text == "then" || word.text == "constant-speed") {
        if (pending.empty()) read_track_end(word, track);
        break;  // a curve word before it is the fault
      }
      if (std::optional<Curve> curve = curve_named(word.text)) {
        if (track.keys.empty() || !pending.empty()) {
          fault(word.place,
                "curve word " + quote(word.text) + " without a key before it");
        }
        if (track.is_text && *curve != Curve::step) {
          fault(word.place,
                "texts do not move along a curve; write the keys alone");
        }
        pending = word.text;
        pending_place = word.place;
        track.curves.push_back(*curve);
      } else if (word.text.find(':') != std::string::npos) {
        if (!track.keys.empty() && pending.empty()) {
          track.curves.push_back(track.is_text ? Curve::step : Curve::linear);
        }
        pending.clear();
        read_key(word, track);
      } else {
        fault(word.place,
              std::string("expected a key FRAME:VALUE or a curve word (") +
                  curve_words + "), not " + quote(word.text) +
                  suggestion(word.text,
                             {"then", "linear", "step", "ease-in", "ease-out",
                              "ease", "spline", "smooth", "natural", "bounce",
                              "back", "constant-speed"}));
      }
    } while (next_word(word));
    if (!pending.empty()) {
      fault(pending_place,
            "curve word " + quote(pending) + " without a key after it");
    }
    keys_.tracks.push_back(std::move(track));
  }

  // The end of a track's line after its last key, from `word` ("then" or
  // "constant-speed"): `then LOOP` and `constant-speed`, each at most
  // once, in either order.
  void read_track_end(Word& word, Track& track) {
    bool looped = false;
    std::string before;  // the words read, for a message
    for (;;) {
      if (word.text == "then" && !looped) {
        read_loop(word, track);
        looped = true;
        before = "'then " + word.text + "'";
      } else if (word.text == "constant-speed" && !track.constant_speed) {
        read_constant_speed(word, track);
        before = "'constant-speed'";
      } else {
        fault(word.place,
              std::string("expected ") + (looped ? "" : "'then LOOP' or ") +
                  "the end of the line after " + before + ", not " +
                  quote(word.text) +
                  suggestion(word.text,
                             {looped ? "" : "then",
                              track.constant_speed ? "" : "constant-speed"}));
      }
      if (!next_word(word)) return;
    }
  }

  // `constant-speed` after the track's last key, `word` being it: the
  // track must be a vector without `step`.
  void read_constant_speed(const Word& word, Track& track) const {
    if (track.keys.empty()) {
      fault(word.place, "'constant-speed' without a key before it");
    }
    if (track.components == 1 ||
        std::find(track.curves.begin(), track.curves.end(), Curve::step) !=
            track.curves.end()) {
      fault(word.place, "constant-speed needs a vector track without step");
    }
    track.constant_speed = true;
  }

  // `then LOOP` after the track's last key, `word` being "then"; `word` is
  // left at the loop word.
  void read_loop(Word& word, Track& track) {
    if (track.keys.empty()) {
      fault(word.place, "'then' without a key before it");
    }
    const std::string missing =
        std::string("expected a loop word after 'then' (") + loop_words + ")";
    expect_word(word, missing.c_str());
    std::optional<Loop> loop = loop_named(word.text);
    if (!loop) {
      fault(word.place, missing + ", not " + quote(word.text) +
                            suggestion(word.text, {"hold", "repeat", "pingpong",
                                                   "offset"}));
    }
    if (track.is_text && !loop_takes_texts(*loop)) {
      fault(word.place,
            "texts cannot be added up: a track of texts may "
            "'then hold', 'then repeat' or 'then pingpong'");
    }
    track.loop = *loop;
  }

  // The key `word` of `track`, added to it.
  void read_key(const Word& word, Track& track) const {
    const std::size_t colon = word.text.find(':');
    const std::string_view text = word.text;
    const std::string_view frame_text = text.substr(0, colon);
    const std::optional<std::int64_t> frame = key_frame(frame_text);
    if (!frame) {
      fault(word.place,
            format("the frame of a key is a whole number from %lld to %lld, "
                   "not ",
                   static_cast<long long>(min_key_frame),
                   static_cast<long long>(max_key_frame)) +
                quote(frame_text));
    }
    if (!track.keys.empty() && *frame <= track.keys.back().frame) {
      fault(word.place,
            format("frame %lld after frame %lld: the frames of a track "
                   "increase from key to key",
                   static_cast<long long>(*frame),
                   static_cast<long long>(track.keys.back().frame)));
    }
    Value value =
        read_any_value(text.substr(colon + 1), moved(word.place, colon + 1));
    if (track.keys.empty()) {
      check_vector_name(track.name, track.place, value.size);
      track.components = value.size;
      track.is_text = value.is_text;
    } else {
      check_same_size(value, track.is_text, track.components, word.place,
                      "the keys of a track");
    }
    track.keys.push_back({*frame, value.components[0], value.components[1],
                          value.components[2]});
    if (value.is_text) track.texts.push_back(std::move(value.text));
  }

  // `number TEMPLATE`, `word` being "number": the frame numbers as texts,
  // by the template of korvel's --output; it ends the line.
  void read_frame_numbers(Word& word, Track& track) {
    const char* missing = "expected a template such as %04d after 'number'";
    expect_word(word, missing);
    std::string_view text = word.text;
    std::string unquoted_text;
    if (!text.empty() && text[0] == '"') {
      unquoted_text = read_text(text, word.place).text;
      text = unquoted_text;
    }
    if (!read_output_template(text, track.numbers)) {
      fault(word.place,
            "a template holds one %d or %0Nd (N from 1 to 9), and %% for a "
            "'%', not " +
                quote(word.text));
    }
    track.is_frame_number = true;
    track.is_text = true;
    expect_line_end("the template");
  }

  // A line of a sweep: a variable, or `+` and a variable zipped with the
  // one before it.
  void read_sweep_line(Word& word) {
    const SourcePosition line_start = word.place;
    const bool zipped = word.text == "+";
    if (zipped) {
      if (keys_.sweep.empty()) {
        fault(word.place,
              "'+' zips a line with the one before it, and the first line "
              "has none");
      }
      expect_word(word, "expected a sweep variable's name after '+'");
    }
    read_sweep_variable(word);
    SweepVariable& variable = keys_.sweep.back();
    variable.zipped = zipped;
    const bool sampled = keys_.sampling != Sampling::every;
    if (zipped) {
      const SweepVariable& before = keys_.sweep[keys_.sweep.size() - 2];
      if (sampled && variable.is_range != before.is_range) {
        fault(line_start,
              std::string(variable.is_range ? "a range" : "a list") +
                  " zipped with " +
                  (before.is_range ? "the range " : "the list ") +
                  quote(before.name) +
                  ": the lines of a dimension of a sampled sweep are all "
                  "ranges or all lists");
      }
      if (variable.count != before.count) {
        fault(line_start, format("%lld values zipped with the %lld of ",
                                 static_cast<long long>(variable.count),
                                 static_cast<long long>(before.count)) +
                              quote(before.name) +
                              ": zipped lines have as many values");
      }
    }
    // A sampled sweep makes its N rows whatever its lists hold.
    if (sampled) return;
    // The rows so far, kept as the lines come; a count of at most
    // max_rows times one of at most max_rows cannot overflow.
    if (!zipped) sweep_rows_ *= variable.count;
    if (sweep_rows_ > max_rows) {
      fault(variable.place, format("the sweep makes more than %lld rows",
                                   static_cast<long long>(max_rows)));
    }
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
    Value first = read_any_value(word.text, word.place);
    Word next;
    bool more = next_word(next);
    if (more && next.text == "to") {
      if (first.size != 1 || first.is_text) {
        fault(word.place, "a range runs from number to number, not from " +
                              quote(word.text));
      }
      read_range(word, first.components[0], variable);
    } else {
      check_vector_name(variable.name, variable.place, first.size);
      variable.components = first.size;
      variable.is_text = first.is_text;
      add_value(variable, first);
      for (; more; more = next_word(next)) {
        Value value = read_any_value(next.text, next.place);
        check_same_size(value, first.is_text, first.size, next.place,
                        "the values of a list");
        add_value(variable, value);
      }
    }
    keys_.sweep.push_back(std::move(variable));
  }

  static void add_value(SweepVariable& variable, Value& value) {
    if (value.is_text) {
      variable.texts.push_back(std::move(value.text));
    } else {
      variable.values.insert(variable.values.end(), value.components,
                             value.components + value.size);
    }
    ++variable.count;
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
    if (keys_.sampling != Sampling::every) {
      // Drawn values: first + u * (last - first) for a fraction u.
      if (next_word(step)) {
        fault(step.place,
              step.text == "step"
                  ? "a sampled sweep draws a range's values: 'FIRST to "
                    "LAST' takes no step"
                  : "expected the end of the line after LAST, not " +
                        quote(step.text));
      }
      return;
    }
    expect_word(step, "expected 'step STEP' after LAST");
    if (step.text != "step") {
      fault(step.place, "expected 'step STEP' after LAST, not " +
                            quote(step.text) + suggestion(step.text, {"step"}));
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
  std::int64_t sweep_rows_ = 1;  // the rows of the sweep's lines so far
  NameTable names_;
  std::vector<long long> name_lines_;
};

}  // namespace

KeyFile load_key_file(const std::string& file_name, FileIdentity& identity) {
  auto file_fault = [&](int error) {
    end_run(KeysStatus::file_failed,
            file_error_line(file_name, error, "korvel-keys"));
  };
  const int fd = open_input(file_name);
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
  end_run(KeysStatus::key_file_fault,
          position_line("korvel-keys", file_name, place, what));
}

std::int64_t key_row_count(const KeyFile& keys) {
  if (!keys.is_sweep) return keys.frame_count;
  if (keys.sampling != Sampling::every) return keys.sample_count;
  std::int64_t rows = 1;
  for (const SweepVariable& variable : keys.sweep) {
    if (variable.zipped) continue;
    rows *= variable.count;
    if (rows > max_rows) return max_rows + 1;
  }
  return rows;
}

std::string sampling_text(const KeyFile& keys) {
  if (!keys.is_sweep || keys.sampling == Sampling::every) return "";
  return format("%s %lld seed %llu",
                keys.sampling == Sampling::latin ? "latin" : "random",
                static_cast<long long>(keys.sample_count),
                static_cast<unsigned long long>(keys.seed));
}

}  // namespace korvel
