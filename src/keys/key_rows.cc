/*
 * Turns the tracks or sweep of a key file into a grid of rows and columns and writes it as aligned
 * array text or as a manifest. The KeyRows constructor prepares the curves, paths, strides or
 * permutations, after which value and text compute a cell from its row and column alone, in any
 * order. Array output takes two passes over that grid: lay_out measures the columns and ends the
 * run on a number beyond the float range, then write_array_text computes the cells again and hands
 * them over in pieces. Rows count from 0 inside, while frames and messages count from 1.
 */
#include "keys/key_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/manifest_fields.h"
#include "common/output_template.h"
#include "common/quoted_text.h"
#include "keys/sampling.h"
#include "keys/status.h"

namespace korvel {

namespace {

// Room for the shortest text of any float: "-1.17549435e-38" has 15 bytes.
constexpr std::size_t max_float_text = 32;

// The pieces handed to write_array_text's `write` are about this long.
constexpr std::size_t piece_size = 64 * 1024;

// Component `c` (from 0) of `key`.
double component(const Key& key, int c) {
  return c == 0 ? key.value : c == 1 ? key.y : key.z;
}

// The keys of a track with component `c` as their value.
std::vector<Key> component_keys(const Track& track, int c) {
  std::vector<Key> keys;
  keys.reserve(track.keys.size());
  for (const Key& key : track.keys)
    keys.push_back({key.frame, component(key, c)});
  return keys;
}

// Value k (from 0 to count - 1) of a sweep variable.
double sweep_value(const SweepVariable& variable, std::int64_t k) {
  // A range's final value snaps to its written end: 0 to 0.3 step 0.1 gives 3 * 0.1 =
  // 0.30000000000000004 at k = 3, within 1e-10 of 0.3, so 0.3 is returned. A range whose steps
  // miss the end keeps its computed value.
  if (!variable.is_range) return variable.values[static_cast<std::size_t>(k)];
  const double value = variable.first + static_cast<double>(k) * variable.step;
  if (k == variable.count - 1 &&
      std::fabs(value - variable.last) <= 1e-9 * std::fabs(variable.step)) {
    return variable.last;
  }
  return value;
}

// Component `c` of value k of a sweep variable.
double sweep_component(const SweepVariable& variable, std::int64_t k, int c) {
  if (variable.components == 1) return sweep_value(variable, k);
  // The components of each value lie side by side: with three components, component 1 of value 2
  // is at index 2 * 3 + 1 = 7.
  return variable.values[static_cast<std::size_t>(k * variable.components + c)];
}

// The shortest text that reads back as `value`, at `text`; returns its
// length.
std::size_t float_text(float value, char* text) {
  // to_chars writes no terminating zero, so callers must carry the length along with the buffer.
  return static_cast<std::size_t>(
      std::to_chars(text, text + max_float_text, value).ptr - text);
}

// The bytes of a value's text before its point or exponent.
std::size_t head_length(const char* text, std::size_t length) {
  // "-1.5e+10" gives 2, for "-1"; a text such as "12" has neither mark, so its whole length
  // counts.
  return static_cast<std::size_t>(
      std::find_if(text, text + length,
                   [](char c) { return c == '.' || c == 'e'; }) -
      text);
}

// Per column, the widest text before and from the point; for a column of
// texts, the widest quoted text as `head`.
struct Layout {
  std::vector<std::size_t> head;
  std::vector<std::size_t> tail;
};

// Measures every value's text and checks that the value has a float.
Layout lay_out(const KeyRows& rows, const std::string& file_name) {
  // This pass covers all rows before write_array_text hands anything over, so a fault here leaves
  // no partial output. Only the widths are kept, not the values.
  Layout layout;
  layout.head.assign(rows.column_count(), 0);
  layout.tail.assign(rows.column_count(), 0);
  char text[max_float_text];
  for (std::int64_t r = 0; r < rows.row_count(); ++r) {
    for (std::size_t c = 0; c < rows.column_count(); ++c) {
      if (rows.is_text(c)) {
        layout.head[c] =
            std::max(layout.head[c], quoted_text(rows.text(r, c)).size());
        continue;
      }
      const double value = rows.value(r, c);
      // The check must come before the cast to float below, which is undefined for a double beyond
      // the float range. NaN fails it too.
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
      // The two maxima may come from different rows: "-12.5" and "3.25" give head 3 and tail 3, a
      // column 6 wide with the points in line.
      layout.head[c] = std::max(layout.head[c], head);
      layout.tail[c] = std::max(layout.tail[c], length - head);
    }
  }
  return layout;
}

// The comment and the header of the group.
std::string array_head(const KeyRows& rows, const std::string& file_name) {
  // Without a '/' rfind returns npos, and npos + 1 wraps to 0, which keeps the whole name.
  std::string base = file_name.substr(file_name.rfind('/') + 1);
  // A '#' closes the comment, so one inside the file name would end it early.
  std::erase(base, '#');
  const std::string sampling = sampling_text(rows.keys());
  std::string head = "# made by korvel-keys from " + base +
                     (sampling.empty() ? "" : ": " + sampling) + " #\n";
  for (std::size_t c = 0; c < rows.column_count(); ++c) {
    if (c > 0) head += '/';
    head += rows.name(c);
  }
  head += format(", %lld\n", static_cast<long long>(rows.row_count()));
  return head;
}

}  // namespace

bool within_float_range(double value) {
  // The bound is halfway between the largest float and 2^128. A double below it rounds to a finite
  // float, while the bound itself would round to infinity, hence the strict comparison.
  return std::fabs(value) < 0x1.ffffffp+127;
}

std::vector<std::string> column_names(const std::string& name, int components) {
  if (components == 1) return {name};
  std::vector<std::string> names;
  for (int c = 0; c < components; ++c) names.push_back(name + '.' + "xyz"[c]);
  return names;
}

KeyRows::KeyRows(const KeyFile& keys) : keys_(keys) {
  row_count_ = key_row_count(keys);
  const std::size_t sources =
      keys.is_sweep ? keys.sweep.size() : keys.tracks.size();
  for (std::size_t s = 0; s < sources; ++s) {
    const std::string& name =
        keys.is_sweep ? keys.sweep[s].name : keys.tracks[s].name;
    const int components =
        keys.is_sweep ? keys.sweep[s].components : keys.tracks[s].components;
    std::vector<std::string> names = column_names(name, components);
    const bool text =
        keys.is_sweep ? keys.sweep[s].is_text : keys.tracks[s].is_text;
    const bool constant_speed = !keys.is_sweep && keys.tracks[s].constant_speed;
    std::vector<TrackCurve> path;
    for (int c = 0; c < components; ++c) {
      // The sizes are taken before the push, so they are the indexes that this column's curve or
      // its track's path will get. All components of a constant-speed track share one path index,
      // since the path is added only after this loop. Sweep and text columns get no curve, and
      // their curve index is never used.
      columns_.push_back({s, c, std::move(names[c]), text, curves_.size(),
                          constant_speed ? paths_.size() : no_path});
      if (keys.is_sweep || text) continue;
      const Track& track = keys.tracks[s];
      TrackCurve curve(component_keys(track, c), track.curves, track.loop);
      if (constant_speed) {
        path.push_back(std::move(curve));
      } else {
        curves_.push_back(std::move(curve));
      }
    }
    if (constant_speed) paths_.emplace_back(std::move(path));
  }
  if (!keys.is_sweep) return;
  if (keys.sampling != Sampling::every) {
    // Numbers the dimensions, and among them those made of ranges. Range a, range b zipped with
    // it, list c and range d give dimension_ 0, 0, 1, 2 and range_dimension_ 0, 1, 1; the entry
    // for c goes unused. The first variable is never zipped, so dimensions_ - 1 cannot wrap.
    for (const SweepVariable& variable : keys.sweep) {
      if (!variable.zipped) {
        ++dimensions_;
        range_dimension_.push_back(range_dimensions_);
        if (variable.is_range) ++range_dimensions_;
      }
      dimension_.push_back(dimensions_ - 1);
    }
    if (keys.sampling == Sampling::latin) {
      permutations_ =
          latin_permutations(keys.seed, dimensions_, keys.sample_count);
    }
    return;
  }
  // A zipped variable adds no dimension: it and the variables before it
  // down to its dimension's first share one stride.
  strides_.assign(keys.sweep.size(), 1);
  // Going backwards makes the last dimension change fastest: counts 2 and 3 give strides 3 and 1.
  // The product stays small because a sweep has at most max_rows rows.
  std::int64_t stride = 1;
  for (std::size_t v = keys.sweep.size(); v-- > 0;) {
    strides_[v] = stride;
    if (!keys.sweep[v].zipped) stride *= keys.sweep[v].count;
  }
}

SourcePosition KeyRows::place(std::size_t column) const {
  const std::size_t s = columns_[column].source;
  return keys_.is_sweep ? keys_.sweep[s].place : keys_.tracks[s].place;
}

std::int64_t KeyRows::value_index(std::int64_t row,
                                  std::size_t variable) const {
  const std::int64_t count = keys_.sweep[variable].count;
  switch (keys_.sampling) {
    case Sampling::every:
      break;
    case Sampling::random: {
      // Row by row, dimension by dimension: one draw each.
      const std::uint64_t draw =
          static_cast<std::uint64_t>(row) * dimensions_ + dimension_[variable];
      // The draw number depends on the dimension, not the variable, so zipped lists get the same
      // index. With 3 dimensions, row 2 of dimension 1 uses draw 7.
      return fraction_index(draw_fraction(splitmix64_draw(keys_.seed, draw)),
                            count);
    }
    case Sampling::latin: {
      const std::int64_t stratum =
          permutations_[dimension_[variable]][static_cast<std::size_t>(row)];
      return stratum_item(stratum, count, keys_.sample_count);
    }
  }
  // With counts 2 and 3, row 4 takes value 4 / 3 % 2 = 1 of the first variable and 4 / 1 % 3 = 1
  // of the second.
  return row / strides_[variable] % count;
}

double KeyRows::sampled_value(std::int64_t row, std::size_t variable) const {
  const SweepVariable& range = keys_.sweep[variable];
  const std::size_t dimension = dimension_[variable];
  const std::uint64_t n = static_cast<std::uint64_t>(keys_.sample_count);
  const std::uint64_t r = static_cast<std::uint64_t>(row);
  if (keys_.sampling == Sampling::random) {
    // Uses the same numbering as value_index, in which lists take up draws too. Zipped ranges
    // share u, each applying it to its own ends.
    const double u =
        draw_fraction(splitmix64_draw(keys_.seed, r * dimensions_ + dimension));
    return range_value(range.first, range.last, u);
  }
  // After the permutations' draws, row by row, one draw per dimension of
  // ranges.
  const std::uint64_t draw = dimensions_ * (n - 1) + r * range_dimensions_ +
                             range_dimension_[dimension];
  const double u = draw_fraction(splitmix64_draw(keys_.seed, draw));
  const std::int64_t stratum =
      permutations_[dimension][static_cast<std::size_t>(row)];
  return stratum_value(range.first, range.last, stratum, u, keys_.sample_count);
}

double KeyRows::value(std::int64_t row, std::size_t column) const {
  const Column& c = columns_[column];
  if (!keys_.is_sweep) {
    if (c.path != no_path) return paths_[c.path].value(row + 1, c.component);
    return curves_[c.curve].value(row + 1);
  }
  const SweepVariable& variable = keys_.sweep[c.source];
  // A sampled range has count 0 and no list behind it, so it must not reach value_index.
  if (variable.is_range && keys_.sampling != Sampling::every) {
    return sampled_value(row, c.source);
  }
  return sweep_component(variable, value_index(row, c.source), c.component);
}

std::string KeyRows::text(std::int64_t row, std::size_t column) const {
  const Column& c = columns_[column];
  if (keys_.is_sweep) {
    return keys_.sweep[c.source]
        .texts[static_cast<std::size_t>(value_index(row, c.source))];
  }
  const Track& track = keys_.tracks[c.source];
  // Such a track has no keys, so this must return before front() and back() are called.
  if (track.is_frame_number) return numbered_name(track.numbers, row + 1);
  const std::int64_t frame = loop_place(track.loop, track.keys.front().frame,
                                        track.keys.back().frame, row + 1)
                                 .frame;
  // Finds the last key at or before the frame, relying on strictly increasing key frames. With
  // keys at 1, 10 and 20, frames 10 to 19 take the second text; a frame before the first key takes
  // the first.
  const auto after = std::upper_bound(
      track.keys.begin(), track.keys.end(), frame,
      [](std::int64_t f, const Key& key) { return f < key.frame; });
  const std::size_t key =
      after == track.keys.begin()
          ? 0
          : static_cast<std::size_t>(after - track.keys.begin()) - 1;
  return track.texts[key];
}

std::string array_value_text(const KeyRows& rows, std::int64_t row,
                             std::size_t column) {
  // A text comes back bare here, whereas write_array_text quotes it. Numbers go through the same
  // float cast and formatting in both, so their digits agree.
  if (rows.is_text(column)) return rows.text(row, column);
  char text[max_float_text];
  return std::string(
      text, float_text(static_cast<float>(rows.value(row, column)), text));
}

void write_array_text(const KeyRows& rows, const std::string& file_name,
                      const std::function<void(std::string_view)>& write) {
  const Layout layout = lay_out(rows, file_name);
  std::string piece = array_head(rows, file_name);
  // Needs at least one column, as 0 - 1 would wrap.
  const std::size_t last = rows.column_count() - 1;
  char text[max_float_text];
  for (std::int64_t r = 0; r < rows.row_count(); ++r) {
    for (std::size_t c = 0; c <= last; ++c) {
      if (rows.is_text(c)) {
        const std::string quoted = quoted_text(rows.text(r, c));
        piece += quoted;
        // Texts are aligned left and numbers by their point, with two blanks between columns and
        // none after the last. The subtractions cannot wrap because lay_out measured these same
        // cells.
        if (c < last) piece.append(layout.head[c] - quoted.size() + 2, ' ');
        continue;
      }
      const std::size_t length =
          float_text(static_cast<float>(rows.value(r, c)), text);
      const std::size_t head = head_length(text, length);
      piece.append(layout.head[c] - head, ' ');
      piece.append(text, length);
      if (c < last) piece.append(layout.tail[c] - (length - head) + 2, ' ');
    }
    piece += '\n';
    // Checked only after a whole row, so a piece never splits one. `write` must use or copy its
    // view before returning, because the buffer is then cleared and reused.
    if (piece.size() >= piece_size) {
      write(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) write(piece);
}

std::string keys_manifest(
    const std::vector<std::string>& columns, std::int64_t row_count,
    const std::function<std::string(std::int64_t row, std::size_t column)>&
        value_text) {
  // The heading line is followed by one line per row, numbered from 1, for sweeps as well as
  // tracks. `fields` is reused, each row overwriting all its entries, and the whole manifest is
  // built in memory.
  std::string out;
  append_manifest_line("frame", columns, out);
  std::vector<std::string> fields(columns.size());
  for (std::int64_t row = 0; row < row_count; ++row) {
    for (std::size_t c = 0; c < columns.size(); ++c)
      fields[c] = value_text(row, c);
    append_manifest_line(std::to_string(row + 1), fields, out);
  }
  return out;
}

}  // namespace korvel
