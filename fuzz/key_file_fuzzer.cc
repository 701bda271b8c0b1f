// Fuzzes the key file reader of korvel-keys: the input is a key file. A
// fault must end the reading with status 1 and a message that places it
// within the input. A key file that reads must hold what the reader
// promises (32-bit frames in order, a curve between each two keys, vectors
// of one size, texts only by step, zipped lines of equal length, a bounded
// sweep, a sampled sweep's dimensions all ranges or all lists and its drawn
// values within their ranges, constant speed only on vectors without
// step), and, when its rows are few, its array text must be read back by
// korvel's own reader (with --text) as the floats nearest the computed
// values and the texts' own bytes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "keys/key_file.h"
#include "keys/key_rows.h"
#include "keys/sampling.h"
#include "keys/status.h"
#include "korvel/array_reader.h"
#include "korvel/variables.h"

using namespace korvel;

namespace {

// The most values whose array text is written and read back per input.
constexpr std::int64_t max_values_written = 20000;

void check(bool holds) {
  if (!holds) std::abort();
}

// A message "korvel-keys: fuzz.key:LINE:COLUMN: WHAT\n" with LINE at most
// one past the input's lines.
void check_fault(const RunEnd& end, std::string_view text) {
  check(end.status == static_cast<int>(KeysStatus::key_file_fault));
  const std::string prefix = "korvel-keys: fuzz.key:";
  check(end.text.compare(0, prefix.size(), prefix) == 0);
  check(end.text.size() > prefix.size() && end.text.back() == '\n');
  char* rest = nullptr;
  const long line = std::strtol(end.text.c_str() + prefix.size(), &rest, 10);
  check(*rest == ':');
  const long column = std::strtol(rest + 1, &rest, 10);
  check(rest[0] == ':' && rest[1] == ' ');
  long lines = 1;
  for (char c : text) lines += c == '\n';
  check(line >= 1 && line <= lines && column >= 1);
  check(static_cast<std::size_t>(column) <= text.size() + 1);
}

void check_track(const Track& track) {
  if (track.is_frame_number) {
    check(!track.constant_speed);
    check(track.is_text && track.keys.empty() &&
          track.numbers.number_width >= 0 && track.numbers.number_width <= 9);
    return;
  }
  check(!track.keys.empty());
  if (track.is_text) {
    check(track.texts.size() == track.keys.size() && track.components == 1);
    check(loop_takes_texts(track.loop));
    for (Curve curve : track.curves) check(curve == Curve::step);
  }
  check(track.curves.size() == track.keys.size() - 1);
  if (track.constant_speed) {
    check(track.components >= 2 && !track.is_text);
    for (Curve curve : track.curves) check(curve != Curve::step);
  }
  check(track.components >= 1 && track.components <= max_components);
  check(track.components == 1 || track.name.size() <= max_vector_name_length);
  std::int64_t previous = min_key_frame - 1;
  for (const Key& key : track.keys) {
    check(key.frame > previous && key.frame <= max_key_frame);
    check(within_float_range(key.value) && within_float_range(key.y) &&
          within_float_range(key.z));
    check(track.components >= 2 || key.y == 0);
    check(track.components >= 3 || key.z == 0);
    previous = key.frame;
  }
}

// A sampled sweep: N rows within its bound; drawn ranges of no count,
// lists of at least one value; a dimension all ranges or all lists of one
// length.
void check_sampled(const KeyFile& keys) {
  check(keys.sample_count >= 1 &&
        keys.sample_count <=
            (keys.sampling == Sampling::latin ? max_latin_rows : max_rows));
  check(key_row_count(keys) == keys.sample_count);
  for (std::size_t v = 0; v < keys.sweep.size(); ++v) {
    const SweepVariable& variable = keys.sweep[v];
    check(variable.components >= 1 && variable.components <= max_components);
    if (variable.is_range) {
      check(variable.count == 0 && variable.components == 1 &&
            !variable.is_text && variable.step == 0);
      check(within_float_range(variable.first) &&
            within_float_range(variable.last));
    } else {
      check(variable.count >= 1);
      check(variable.is_text ? variable.texts.size() ==
                                   static_cast<std::size_t>(variable.count)
                             : variable.values.size() ==
                                   static_cast<std::size_t>(
                                       variable.count * variable.components));
    }
    if (variable.zipped) {
      check(variable.is_range == keys.sweep[v - 1].is_range);
      check(variable.count == keys.sweep[v - 1].count);
    }
  }
}

// A row of a sampled sweep: each drawn range's value between its FIRST and
// LAST, but for the rounding of its formula (a few units in the last place
// of the larger of the two), and the same when asked again.
void check_sampled_rows(const KeyRows& rows) {
  const KeyFile& keys = rows.keys();
  std::vector<std::size_t> variable_of;
  for (std::size_t v = 0; v < keys.sweep.size(); ++v) {
    const int columns = keys.sweep[v].components;
    for (int c = 0; c < columns; ++c) variable_of.push_back(v);
  }
  check(variable_of.size() == rows.column_count());
  for (std::int64_t r = 0; r < std::min<std::int64_t>(rows.row_count(), 64);
       ++r) {
    for (std::size_t c = 0; c < rows.column_count(); ++c) {
      const SweepVariable& variable = keys.sweep[variable_of[c]];
      if (!variable.is_range) continue;
      const double value = rows.value(r, c);
      check(value == rows.value(r, c));
      const double slack = 0x1p-50 * std::fmax(std::fabs(variable.first),
                                               std::fabs(variable.last));
      check(std::fmin(variable.first, variable.last) - slack <= value &&
            value <= std::fmax(variable.first, variable.last) + slack);
    }
  }
}

void check_record(const KeyFile& keys) {
  if (!keys.is_sweep) {
    check(keys.frame_count >= 1 && keys.frame_count <= max_rows);
    check(!keys.tracks.empty() && keys.sweep.empty());
    for (const Track& track : keys.tracks) {
      check_track(track);
    }
    return;
  }
  check(!keys.sweep.empty() && keys.tracks.empty());
  check(!keys.sweep.front().zipped);
  if (keys.sampling != Sampling::every) {
    check_sampled(keys);
    return;
  }
  check(keys.sample_count == 0 && keys.seed == 0);
  std::int64_t rows = 1;
  for (std::size_t v = 0; v < keys.sweep.size(); ++v) {
    const SweepVariable& variable = keys.sweep[v];
    check(variable.count >= 1);
    check(variable.components >= 1 && variable.components <= max_components);
    check(!variable.is_range || variable.components == 1);
    if (variable.is_text) {
      check(!variable.is_range && variable.values.empty());
      check(variable.texts.size() == static_cast<std::size_t>(variable.count));
    } else if (!variable.is_range) {
      check(variable.values.size() ==
            static_cast<std::size_t>(variable.count * variable.components));
    }
    if (variable.zipped) {
      check(variable.count == keys.sweep[v - 1].count);
    } else {
      rows *= variable.count;
    }
    check(rows <= max_rows);
  }
  check(rows == key_row_count(keys));
}

// Writes the array text and reads it back with korvel's reader, with
// --text: each number as the nearest float, each text as its bytes.
void check_round_trip(const KeyRows& rows) {
  std::string text;
  try {
    write_array_text(rows, "fuzz.key",
                     [&](std::string_view piece) { text += piece; });
  } catch (const RunEnd& end) {
    // a spline beyond the float range
    check(end.status == static_cast<int>(KeysStatus::key_file_fault) &&
          text.empty());
    return;
  }
  VariableTable variables;
  for (std::size_t c = 0; c < rows.column_count(); ++c) {
    check(variables.add_variable(rows.name(c)));
  }
  std::ostringstream out;
  ValueTable values;
  try {
    values = read_array_text(text, "keys.arr",
                             static_cast<std::int32_t>(rows.row_count()),
                             variables, out, out, true);
  } catch (const RunEnd&) {
    std::abort();
  }
  for (std::size_t c = 0; c < rows.column_count(); ++c) {
    for (std::int64_t r = 0; r < rows.row_count(); ++r) {
      const float read = values.value(c, r + 1);
      if (rows.is_text(c)) {
        check(ValueTable::is_text(read) &&
              values.text(read) == rows.text(r, c));
        continue;
      }
      const float nearest = static_cast<float>(rows.value(r, c));
      check(std::bit_cast<std::uint32_t>(nearest) ==
            std::bit_cast<std::uint32_t>(values.value(c, r + 1)));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  KeyFile keys;
  try {
    keys = read_key_file(text, "fuzz.key");
  } catch (const RunEnd& end) {
    check_fault(end, text);
    return 0;
  }
  check_record(keys);
  // A latin sweep holds its permutations: a small one only.
  if (keys.sampling == Sampling::latin && keys.sample_count > 100000) return 0;
  const KeyRows rows(keys);
  if (keys.is_sweep && keys.sampling != Sampling::every) {
    check_sampled_rows(rows);
  }
  const std::int64_t values =
      rows.row_count() * static_cast<std::int64_t>(rows.column_count());
  if (rows.row_count() <= max_values_written && values <= max_values_written) {
    check_round_trip(rows);
  }
  return 0;
}
