// keyframes: the rows that a KeyFile makes, and the array file text that
// holds them. A track gives frame f its value on the curve between the keys
// around f (the first key's value before it, after the last key the value
// its loop gives); a vector track gives one column per component, NAME.x,
// NAME.y, NAME.z, each on its curves, or at constant speed its frames at
// equal lengths of its path. A sweep gives one row per combination of its
// dimensions' values, the first dimension varying slowest; a dimension is a
// variable and the variables zipped with it, whose values move together. A
// sampled sweep gives N rows, each dimension's value drawn as the sampling
// module says: `random` one draw per row and dimension, `latin` one stratum
// per row and dimension from a shuffled permutation. Values are computed in
// double precision and written as the shortest text that reads back as the
// nearest float. A column of texts holds each text of a track from its
// key's frame up to the next key (the first before it, then as the loop
// says), a sweep's texts as its numbers, or the frame numbers of a
// template; the array file quotes them.
#ifndef KORVEL_KEYS_KEY_ROWS_H_
#define KORVEL_KEYS_KEY_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "keys/curves.h"
#include "keys/key_file.h"

namespace korvel {

// Whether the nearest float to `value` is finite: its magnitude lies below
// the halfway point between the largest float and 2^128.
bool within_float_range(double value);

// The column names of a variable of `components` components: `name`
// itself for a number, NAME.x, NAME.y (and NAME.z) for a vector.
std::vector<std::string> column_names(const std::string& name, int components);

// The rows of a KeyFile, each value computed when it is asked for, so that
// no row is held: one column per number of a track or sweep variable (one
// per component of a vector), in the key file's order.
class KeyRows {
 public:
  // `keys` must outlive the rows.
  explicit KeyRows(const KeyFile& keys);

  // key_row_count of the key file.
  std::int64_t row_count() const { return row_count_; }
  // The number of columns.
  std::size_t column_count() const { return columns_.size(); }
  // Whether the rows are a sweep's rather than frames of tracks.
  bool is_sweep() const { return keys_.is_sweep; }
  // The key file whose rows these are.
  const KeyFile& keys() const { return keys_; }
  // The column's name: its track's or sweep variable's, with .x, .y or .z
  // for a vector's component.
  const std::string& name(std::size_t column) const {
    return columns_[column].name;
  }
  // Where the name of the column's track or variable stands in the key file.
  SourcePosition place(std::size_t column) const;
  // Whether the column holds texts rather than numbers.
  bool is_text(std::size_t column) const { return columns_[column].text; }
  // The value of the number column `column` in row `row` (from 0; frame
  // row + 1 of a track).
  double value(std::int64_t row, std::size_t column) const;
  // The text of the text column `column` in row `row`, unquoted.
  std::string text(std::int64_t row, std::size_t column) const;

 private:
  // One column: a component of a track or sweep variable.
  struct Column {
    std::size_t source;  // the track or sweep variable
    int component;       // from 0
    std::string name;
    bool text = false;
    std::size_t curve = 0;  // in curves_, for a number column of a track
    // In paths_, for a track at constant speed, or none.
    std::size_t path = no_path;
  };
  static constexpr std::size_t no_path = static_cast<std::size_t>(-1);

  // The index of the value of sweep variable `variable` in `row`; not for
  // a drawn range, whose value sampled_value gives.
  std::int64_t value_index(std::int64_t row, std::size_t variable) const;
  // The value of the drawn range `variable` in `row` of a sampled sweep.
  double sampled_value(std::int64_t row, std::size_t variable) const;

  const KeyFile& keys_;
  std::int64_t row_count_ = 0;
  std::vector<Column> columns_;
  // The curves of the number columns of tracks.
  std::vector<TrackCurve> curves_;
  // The paths of the tracks at constant speed.
  std::vector<ConstantSpeedPath> paths_;
  // Per sweep variable, the rows that one of its values lasts.
  std::vector<std::int64_t> strides_;
  // Of a sampled sweep: per sweep variable its dimension, per dimension
  // its place among the dimensions of ranges (each of which takes a draw
  // per row of a latin sweep), how many dimensions of either there are,
  // and a latin sweep's permutations, one per dimension.
  std::vector<std::size_t> dimension_;
  std::vector<std::size_t> range_dimension_;
  std::size_t dimensions_ = 0;
  std::size_t range_dimensions_ = 0;
  std::vector<std::vector<std::uint32_t>> permutations_;
};

// The text of the value of `column` in `row` (from 0) as the array file
// that write_array_text writes holds it, without its alignment; a text
// without its quotes.
std::string array_value_text(const KeyRows& rows, std::int64_t row,
                             std::size_t column);

// Writes the array text of `rows` made from the key file `file_name`: a
// comment naming the key file (its base name, any '#' dropped) and, for a
// sampled sweep, its sweep line after a ':' (": latin 50 seed 7"), the header
// (the names, '/' between them, ", " and the row count), then one line per
// row, each column's numbers aligned on their points, its texts quoted
// ('"' and '\\' escaped with '\\') and aligned on their left. Every value is
// checked first: one beyond the float range ends the run with status 1 at
// its column's name before `write` is called. The text goes to `write` in
// pieces of some kilobytes.
void write_array_text(const KeyRows& rows, const std::string& file_name,
                      const std::function<void(std::string_view)>& write);

// Returns korvel-keys' manifest: the header "frame" and every column's
// name, then for each of `row_count` rows its number (from 1) and
// value_text(row, column) for each column (row from 0): the value as the
// array file holds it, a text without its quotes.
std::string keys_manifest(
    const std::vector<std::string>& columns, std::int64_t row_count,
    const std::function<std::string(std::int64_t row, std::size_t column)>&
        value_text);

}  // namespace korvel

#endif  // KORVEL_KEYS_KEY_ROWS_H_
