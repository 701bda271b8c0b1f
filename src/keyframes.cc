#include "keyframes.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "run_end.h"

namespace {

// Room for the shortest text of any float: "-1.17549435e-38" has 15 bytes.
constexpr std::size_t max_float_text = 32;

// The pieces handed to write_array_text's `write` are about this long.
constexpr std::size_t piece_size = 64 * 1024;

// The value at t (0 < t < 1) of `curve` from value a to value b over h
// frames, with tangents m0 and m1 (value per frame) at its ends.
double curve_value(Curve curve, double a, double b, double m0, double m1,
                   double h, double t) {
  const double t2 = t * t;
  const double t3 = t2 * t;
  switch (curve) {
    case Curve::linear:
      return a + (b - a) * t;
    case Curve::step:
      return a;
    case Curve::ease_in:
      return a + (b - a) * t2;
    case Curve::ease_out:
      return a + (b - a) * (2 * t - t2);
    case Curve::ease:
      return a + (b - a) * (3 * t2 - 2 * t3);
    case Curve::spline:
      return a * (2 * t3 - 3 * t2 + 1) + h * m0 * (t3 - 2 * t2 + t) +
             b * (-2 * t3 + 3 * t2) + h * m1 * (t3 - t2);
  }
  return a;
}

// The tangent at each key of `keys`: the slope from the key before it to
// the key after it, or to its one neighbour at either end.
std::vector<double> spline_tangents(const std::vector<Key>& keys) {
  std::vector<double> tangents(keys.size(), 0.0);
  if (keys.size() < 2) return tangents;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Key& before = keys[i == 0 ? 0 : i - 1];
    const Key& after = keys[i + 1 == keys.size() ? i : i + 1];
    tangents[i] = (after.value - before.value) /
                  static_cast<double>(after.frame - before.frame);
  }
  return tangents;
}

// The shortest text that reads back as `value`, at `text`; returns its
// length.
std::size_t float_text(float value, char* text) {
  return static_cast<std::size_t>(
      std::to_chars(text, text + max_float_text, value).ptr - text);
}

// The bytes of a value's text before its point or exponent.
std::size_t head_length(const char* text, std::size_t length) {
  return static_cast<std::size_t>(
      std::find_if(text, text + length,
                   [](char c) { return c == '.' || c == 'e'; }) -
      text);
}

// Per column, the widest text before and from the point.
struct Layout {
  std::vector<std::size_t> head;
  std::vector<std::size_t> tail;
};

// Measures every value's text and checks that the value has a float.
Layout lay_out(const KeyRows& rows, const std::string& file_name) {
  Layout layout;
  layout.head.assign(rows.column_count(), 0);
  layout.tail.assign(rows.column_count(), 0);
  char text[max_float_text];
  for (std::int64_t r = 0; r < rows.row_count(); ++r) {
    for (std::size_t c = 0; c < rows.column_count(); ++c) {
      const double value = rows.value(r, c);
      if (!within_float_range(value)) {
        key_file_fault(
            file_name, rows.place(c),
            "'" + rows.name(c) +
                format("' reaches %.9g %s %lld, beyond the float "
                       "range",
                       value, rows.is_sweep() ? "in row" : "at frame",
                       static_cast<long long>(r + 1)));
      }
      const std::size_t length = float_text(static_cast<float>(value), text);
      const std::size_t head = head_length(text, length);
      layout.head[c] = std::max(layout.head[c], head);
      layout.tail[c] = std::max(layout.tail[c], length - head);
    }
  }
  return layout;
}

// The comment and the header of the group.
std::string array_head(const KeyRows& rows, const std::string& file_name) {
  std::string base = file_name.substr(file_name.rfind('/') + 1);
  std::erase(base, '#');
  std::string head = "# made by korvel-keys from " + base + " #\n";
  for (std::size_t c = 0; c < rows.column_count(); ++c) {
    if (c > 0) head += '/';
    head += rows.name(c);
  }
  head += format(", %lld\n", static_cast<long long>(rows.row_count()));
  return head;
}

}  // namespace

KeyRows::KeyRows(const KeyFile& keys) : keys_(keys) {
  if (!keys.is_sweep) {
    row_count_ = keys.frame_count;
    for (const Track& track : keys.tracks) {
      tangents_.push_back(spline_tangents(track.keys));
    }
    return;
  }
  strides_.assign(keys.sweep.size(), 1);
  row_count_ = 1;
  for (std::size_t v = keys.sweep.size(); v-- > 0;) {
    strides_[v] = row_count_;
    row_count_ *= keys.sweep[v].count;
  }
}

std::size_t KeyRows::column_count() const {
  return keys_.is_sweep ? keys_.sweep.size() : keys_.tracks.size();
}

const std::string& KeyRows::name(std::size_t column) const {
  return keys_.is_sweep ? keys_.sweep[column].name : keys_.tracks[column].name;
}

SourcePosition KeyRows::place(std::size_t column) const {
  return keys_.is_sweep ? keys_.sweep[column].place
                        : keys_.tracks[column].place;
}

double KeyRows::value(std::int64_t row, std::size_t column) const {
  if (!keys_.is_sweep) return track_value(column, row + 1);
  const SweepVariable& variable = keys_.sweep[column];
  return sweep_value(variable, row / strides_[column] % variable.count);
}

double KeyRows::track_value(std::size_t track, std::int64_t frame) const {
  const std::vector<Key>& keys = keys_.tracks[track].keys;
  if (frame <= keys.front().frame) return keys.front().value;
  if (frame >= keys.back().frame) return keys.back().value;
  const auto after = std::upper_bound(
      keys.begin(), keys.end(), frame,
      [](std::int64_t f, const Key& key) { return f < key.frame; });
  const std::size_t i = static_cast<std::size_t>(after - keys.begin()) - 1;
  const Key& from = keys[i];
  const Key& to = keys[i + 1];
  if (frame == from.frame) return from.value;
  const double h = static_cast<double>(to.frame - from.frame);
  const double t = static_cast<double>(frame - from.frame) / h;
  const std::vector<double>& tangents = tangents_[track];
  return curve_value(keys_.tracks[track].curves[i], from.value, to.value,
                     tangents[i], tangents[i + 1], h, t);
}

void write_array_text(const KeyRows& rows, const std::string& file_name,
                      const std::function<void(std::string_view)>& write) {
  const Layout layout = lay_out(rows, file_name);
  std::string piece = array_head(rows, file_name);
  const std::size_t last = rows.column_count() - 1;
  char text[max_float_text];
  for (std::int64_t r = 0; r < rows.row_count(); ++r) {
    for (std::size_t c = 0; c <= last; ++c) {
      const std::size_t length =
          float_text(static_cast<float>(rows.value(r, c)), text);
      const std::size_t head = head_length(text, length);
      piece.append(layout.head[c] - head, ' ');
      piece.append(text, length);
      if (c < last) piece.append(layout.tail[c] - (length - head) + 2, ' ');
    }
    piece += '\n';
    if (piece.size() >= piece_size) {
      write(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) write(piece);
}
