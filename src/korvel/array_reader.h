// array_reader: the ValueTable and the reader of the array file that fills
// it. Groups of header names ('/' between, ',' after), a row count, then
// that many rows of one value per name; '#'...'#' comments may stand in the
// gaps before a group and before a row. Reading ends once every variable
// of the VariableTable has been matched by a header name; a variable
// matched twice counts once.
#ifndef KORVEL_KORVEL_ARRAY_READER_H_
#define KORVEL_KORVEL_ARRAY_READER_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/buffered_input.h"
#include "common/output_file.h"
#include "korvel/run_context.h"
#include "korvel/variables.h"

namespace korvel {

// One value per variable and scene, kept as the array file gives them: a
// block for each group that matched a variable, holding the group's kept
// rows one after another, a row being the values of its matched columns
// side by side in column order; and for each variable its place, the block
// and the column in the block's rows. A variable matched again takes the
// later group's column, and a block whose every column a later group took
// lets its rows go. A block grows only as the array file supplies its rows,
// so nothing is sized by scene_count ahead of the rows.
// value(v, s) is variable v's value for scene s (from 1).
// A slot holds a number, or a text as a quiet NaN (which no number read is)
// whose sign and payload give the text's place in one arena of text bytes:
// a text costs its bytes and its end in the arena, and a slot stays 32 bits.
struct ValueTable {
  struct Block {
    std::vector<float> rows;  // width values a row
    std::size_t width = 0;
    std::size_t live = 0;  // columns that are still a variable's place
  };
  static constexpr std::uint32_t no_block = 0xFFFFFFFFu;
  struct Place {
    std::uint32_t block = no_block;
    std::uint32_t column = 0;
  };
  std::vector<Block> blocks;
  std::vector<Place> places;  // by variable
  // The fewest rows of a group that matched a name: the scene count that
  // --count=all asks for.
  std::int32_t fewest_rows = 0;
  std::string text_bytes;              // every text, back to back
  std::vector<std::size_t> text_ends;  // where each ends in text_bytes
  static constexpr std::size_t max_texts = std::size_t{1} << 23;

  float value(std::size_t v, std::int64_t s) const {
    const Place place = places[v];
    const Block& block = blocks[place.block];
    return block
        .rows[static_cast<std::size_t>(s - 1) * block.width + place.column];
  }
  // The rows kept for variable v.
  std::size_t row_count(std::size_t v) const {
    const Block& block = blocks[places[v].block];
    return block.rows.size() / block.width;
  }
  // Adds a block of `width` columns (at least 1) with room for `room` rows,
  // and returns its place among the blocks.
  std::size_t add_block(std::size_t width, std::size_t room) {
    blocks.emplace_back();
    blocks.back().width = width;
    blocks.back().rows.reserve(room * width);
    return blocks.size() - 1;
  }
  // Gives variable v the column `column` of block `block`. A block none of
  // whose columns is a variable's place any more lets its rows go.
  void place(std::size_t v, std::size_t block, std::size_t column) {
    if (places.size() <= v) places.resize(v + 1);
    const std::uint32_t before = places[v].block;
    if (before != no_block && --blocks[before].live == 0) {
      std::vector<float>().swap(blocks[before].rows);
    }
    ++blocks[block].live;
    places[v] = {static_cast<std::uint32_t>(block),
                 static_cast<std::uint32_t>(column)};
  }
  // Adds a row of zeros to the last block and returns it.
  float* add_row() {
    Block& block = blocks.back();
    block.rows.resize(block.rows.size() + block.width);
    return block.rows.data() + block.rows.size() - block.width;
  }
  static bool is_text(float value) {
    return (std::bit_cast<std::uint32_t>(value) & 0x7FC00000u) == 0x7FC00000u;
  }
  // The place among the texts of the text that `value` holds
  // (is_text(value)).
  static std::size_t text_index(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    return (bits & 0x3FFFFFu) | (bits >> 31) << 22;
  }
  // The bytes of the text that `value` holds (is_text(value)).
  std::string_view text(float value) const {
    const std::size_t k = text_index(value);
    const std::size_t begin = k == 0 ? 0 : text_ends[k - 1];
    return std::string_view(text_bytes).substr(begin, text_ends[k] - begin);
  }
  // Keeps `text` and returns the slot value that holds it. Throws
  // std::bad_alloc beyond max_texts texts.
  float add_text(std::string_view text) {
    const std::size_t k = text_ends.size();
    if (k == max_texts) throw std::bad_alloc();
    text_bytes.append(text);
    text_ends.push_back(text_bytes.size());
    return std::bit_cast<float>(static_cast<std::uint32_t>(
        0x7FC00000u | (k & 0x3FFFFFu) | (k >> 22) << 31));
  }
};

// Prints an empty line, then reads ctx.array_name and returns the values of
// every variable for scenes 1 to ctx.scene_count (with ctx.count_all, for
// every row: values.fewest_rows then gives the count). Sets files.array to
// the file's identity, then calls `on_open`, if given, before reading.
// Any problem prints its listing and ends the run with status 10, after a
// line on `err`: the file error, or "korvel: NAME:LINE:COLUMN: WHAT" and
// the line of its likely cause (array_diagnostics.h). An end of the file
// with variables unread ends the run in the data (end_run_in_data), with a
// note at the first reference of each of the first ten and the header
// name it may be a slip for. Memory: the values kept, one buffer, the
// header of the group being read, the texts (each distinct one once) and
// at most 1 MB of header names kept for those notes.
ValueTable read_array_file(const RunContext& ctx,
                           const VariableTable& variables, std::ostream& out,
                           std::ostream& err, RunFiles& files,
                           const std::function<void()>& on_open = {});

// Same as above on an array text in memory, called `name` in diagnostics
// (the empty line is printed all the same), with `texts` for --text. Tests
// and fuzzers use it.
ValueTable read_array_text(std::string_view text, std::string_view name,
                           std::int32_t scene_count,
                           const VariableTable& variables, std::ostream& out,
                           std::ostream& err, bool texts = false);

}  // namespace korvel

#endif  // KORVEL_KORVEL_ARRAY_READER_H_
