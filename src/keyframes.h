// keyframes: the rows that a KeyFile makes, and the array file text that
// holds them. A track gives frame f its value on the curve between the keys
// around f (the first key's value before it, the last key's after it); a
// sweep gives one row per combination of its variables' values, the first
// variable varying slowest. Values are computed in double precision and
// written as the shortest text that reads back as the nearest float.
#ifndef KORVEL_KEYFRAMES_H_
#define KORVEL_KEYFRAMES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "key_file.h"

// The rows of a KeyFile, each value computed when it is asked for, so that
// no row is held: one column per track or sweep variable, in the key
// file's order.
class KeyRows {
 public:
  // `keys` must outlive the rows.
  explicit KeyRows(const KeyFile& keys);

  // frame_count for tracks, the product of the value counts for a sweep.
  std::int64_t row_count() const { return row_count_; }
  // The number of tracks or sweep variables.
  std::size_t column_count() const;
  // Whether the rows are a sweep's rather than frames of tracks.
  bool is_sweep() const { return keys_.is_sweep; }
  // The name of the column's track or sweep variable.
  const std::string& name(std::size_t column) const;
  // Where the column's name stands in the key file.
  SourcePosition place(std::size_t column) const;
  // The value of `column` in row `row` (from 0; frame row + 1 of a track).
  double value(std::int64_t row, std::size_t column) const;

 private:
  double track_value(std::size_t track, std::int64_t frame) const;

  const KeyFile& keys_;
  std::int64_t row_count_ = 0;
  // Per track, the spline tangent at each key, in value per frame.
  std::vector<std::vector<double>> tangents_;
  // Per sweep variable, the rows that one of its values lasts.
  std::vector<std::int64_t> strides_;
};

// Writes the array text of `rows` made from the key file `file_name`: a
// comment naming the key file (its base name, any '#' dropped), the header
// (the names, '/' between them, ", " and the row count), then one line per
// row, each column's values aligned on their points. Every value is
// checked first: one beyond the float range ends the run with status 1 at
// its column's name before `write` is called. The text goes to `write` in
// pieces of some kilobytes.
void write_array_text(const KeyRows& rows, const std::string& file_name,
                      const std::function<void(std::string_view)>& write);

#endif  // KORVEL_KEYFRAMES_H_
