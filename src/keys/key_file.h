// key_file: reads a key file, the input of korvel-keys, into a KeyFile.
// Blanks and line ends separate words; a '#' begins a comment that runs to
// the end of its line. The first line is `frames N` or `sweep`. Each later
// line is one track (a name, then keys FRAME:VALUE with an optional curve
// word between two keys, and optionally `then LOOP` and `constant-speed`
// after the last, in either order) or one sweep variable (a name, then
// values v1 v2 ..., or FIRST to LAST step STEP; a line that begins with
// `+` is zipped with the line before it).
// `sweep random N seed S` and `sweep latin N seed S` draw N rows, their
// ranges FIRST to LAST without a step. A value is a number, a vector
// <x, y> or <x, y, z>, blanks allowed inside its brackets, or a text "..."
// on one line, \" standing for " and \\ for \, blanks and '#' inside it
// text. `NAME number TEMPLATE` is a track of frame numbers.
#ifndef KORVEL_KEYS_KEY_FILE_H_
#define KORVEL_KEYS_KEY_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/name_walk.h"
#include "common/output_template.h"
#include "common/source_position.h"
#include "keys/curves.h"

namespace korvel {

// The most frames of a track file, and the most rows of a sweep: the
// largest scene count Korvel takes.
inline constexpr std::int64_t max_rows = 2147483647;

// The frames a key may stand at: any 32-bit whole number. A key outside
// the frames 1 to N still shapes its track's curve and loop.
inline constexpr std::int64_t min_key_frame = -2147483648LL;
inline constexpr std::int64_t max_key_frame = 2147483647;

// The longest name of a track or sweep variable.
inline constexpr std::size_t max_key_name_length = 19;

// The longest word of a key file, in bytes: a longer one is a fault, found
// before more of it is read.
inline constexpr std::size_t max_key_word_length = 4096;

// The longest name of a vector track or sweep variable: each of its
// columns is named NAME.x, NAME.y, NAME.z.
inline constexpr std::size_t max_vector_name_length = max_key_name_length - 2;

// The most components of a vector value.
inline constexpr int max_components = 3;

// One variable of a track file: keys with strictly increasing frames from
// min_key_frame to max_key_frame, of which only those from 1 to frame_count
// are rows, and curves[i] the curve from keys[i] to keys[i + 1].
// Every key has `components` components: 1 for a number, 2 or 3 for a
// vector, whose name then has at most max_vector_name_length characters.
// A track of texts has texts[i] for keys[i] (whose numbers are 0), only
// `step` curves and a loop that loop_takes_texts. A track of frame numbers
// has no keys: its text at frame f is numbered_name(numbers, f). A track at
// constant speed is a vector track without `step`.
struct Track {
  std::string name;
  SourcePosition place;  // of the name
  std::vector<Key> keys;
  std::vector<Curve> curves;
  Loop loop = Loop::hold;
  int components = 1;
  bool is_text = false;
  std::vector<std::string> texts;
  bool is_frame_number = false;
  OutputTemplate numbers;
  // Its frames placed along its path at equal lengths of path: a vector
  // track without `step` only.
  bool constant_speed = false;
};

// One variable of a sweep: `count` values, either the list `values` or, for
// a range, first + k * step for k from 0 to count - 1, the last one `last`
// itself when it lies within 1e-9 * |step| of that step. A list of vectors
// has `components` 2 or 3 and holds the components of each value in turn
// in `values`. A list of texts has them in `texts` and no `values`. A
// variable `zipped` with the one before it (never the first) has as many
// values and moves together with it, as one dimension of the sweep. In a
// sampled sweep a range `first to last` has no step and `count` 0: its
// values are drawn; the variables of one dimension are all such ranges or
// all lists of one length.
struct SweepVariable {
  std::string name;
  SourcePosition place;  // of the name
  bool is_range = false;
  bool zipped = false;
  int components = 1;
  bool is_text = false;
  std::vector<std::string> texts;
  std::vector<double> values;
  double first = 0;
  double last = 0;
  double step = 0;
  std::int64_t count = 0;
};

// How the rows of a sweep are made: every combination of its dimensions'
// values, or `sample_count` rows drawn from the seed, each dimension on its
// own (random) or as a Latin hypercube (latin).
enum class Sampling { every, random, latin };

// What a key file holds: tracks over frames 1..frame_count, or a sweep.
// Every number in it lies within the float range, so every value of a sweep
// does too (a range's values lie between FIRST and LAST, a drawn one to
// within the rounding of its formula); a sweep makes at most max_rows rows,
// a latin sweep at most max_latin_rows.
struct KeyFile {
  bool is_sweep = false;
  Sampling sampling = Sampling::every;
  std::int64_t sample_count = 0;  // the rows of a sampled sweep
  std::uint64_t seed = 0;         // of a sampled sweep
  std::int64_t frame_count = 0;
  std::vector<Track> tracks;
  std::vector<SweepVariable> sweep;
};

// Reads the key file `file_name` and sets `identity` to the file's. It is
// read as a stream, through a buffer of array_chunk_size bytes, a word at a
// time, so a FIFO or /dev/stdin is read as it comes, and its faults are
// found in the order of its lines: the first one ends the run with status 1
// and the text "korvel-keys: FILE:LINE:COLUMN: WHAT\n", FILE being
// `file_name`, before any more is read. A file that cannot be opened or
// read ends the run with status 1 and "korvel-keys: FILE: REASON\n".
// Memory: the buffer, the word being read (at most max_key_word_length
// bytes) and what the KeyFile holds.
KeyFile load_key_file(const std::string& file_name, FileIdentity& identity);

// Same as above on the key text `text` in memory. Tests and fuzzers use it.
KeyFile read_key_file(std::string_view text, const std::string& file_name);

// Ends the run with status 1 and the message of a fault at `place` of the
// key file `file_name`.
[[noreturn]] void key_file_fault(const std::string& file_name,
                                 SourcePosition place, const std::string& what);

// The number of rows of `keys`: frame_count for tracks, sample_count for a
// sampled sweep, the product of the dimensions' value counts for a sweep
// of every combination (more than max_rows counted as max_rows + 1).
// Computes no value, so a sweep whose variables are read so far can be
// counted too.
std::int64_t key_row_count(const KeyFile& keys);

// The sampled sweep's line after `sweep`, as the array file's comment
// records it: "random 100 seed 1", or "latin 50 seed 7"; empty for tracks
// and a sweep of every combination.
std::string sampling_text(const KeyFile& keys);

}  // namespace korvel

#endif  // KORVEL_KEYS_KEY_FILE_H_
