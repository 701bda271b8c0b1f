// value_table: the ValueTable, every variable's value for every scene, as
// the array reader fills it from the array file and the scene assembler and
// the manifest read it.
#ifndef KORVEL_KORVEL_VALUE_TABLE_H_
#define KORVEL_KORVEL_VALUE_TABLE_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvel {

// One value per variable and scene, kept as the array file gives them: a
// block for each group that matched a variable, holding the group's kept
// rows one after another, a row being the values of its matched columns
// side by side in column order; and for each variable its place, the block
// and the column in the block's rows. A variable matched again takes the
// later group's column, and a block whose every column a later group took
// lets its rows go. A block grows only as the array file supplies its rows,
// so nothing is sized by scene_count ahead of the rows.
// A slot holds a number, or a text as a quiet NaN (which no number read is)
// whose sign and payload give the text's place in one arena of text bytes:
// a text costs its bytes and its end in the arena, and a slot stays 32 bits.
// A variable that --vectors reads as a vector has no place of its own but a
// place for each of its components, which keep their block's rows as a
// variable's place does.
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
  std::vector<Place> places;  // by variable; none for a vector
  // A variable read as a vector: the places of its components, x and y,
  // then z and w where its group holds them; count 0 once a later group
  // gives the variable a column.
  struct Vector {
    std::size_t variable = 0;
    std::size_t count = 0;
    std::array<Place, 4> components = {};
  };
  std::vector<Vector> vectors;
  std::unordered_map<std::size_t, std::size_t> vector_of;  // by variable
  // The fewest rows of a group that matched a name: the scene count that
  // --count=all asks for.
  std::int32_t fewest_rows = 0;
  std::string text_bytes;              // every distinct text, back to back
  std::vector<std::size_t> text_ends;  // where each ends in text_bytes
  static constexpr std::size_t max_texts = std::size_t{1} << 23;
  // Thrown by add_text for a distinct text beyond max_texts.
  struct TooManyTexts {};

  // Variable v's value for scene s (from 1); v is not a vector.
  float value(std::size_t v, std::int64_t s) const {
    const Place place = places[v];
    const Block& block = blocks[place.block];
    return block
        .rows[static_cast<std::size_t>(s - 1) * block.width + place.column];
  }
  // The rows kept for variable v, which is not a vector.
  std::size_t row_count(std::size_t v) const {
    const Block& block = blocks[places[v].block];
    return block.rows.size() / block.width;
  }
  // Adds a block of `width` columns (at least 1) with room for `room` rows,
  // and returns its place among the blocks.
  std::size_t add_block(std::size_t width, std::size_t room);
  // Gives variable v the column `column` of block `block`, in place of its
  // earlier column or vector. A block none of whose columns is a variable's
  // or a component's place any more lets its rows go.
  void place(std::size_t v, std::size_t block, std::size_t column);
  // Makes variable v the vector of the `count` (2 to 4) columns `columns`
  // of block `block`, x, y, z and w in this order, in place of its earlier
  // column or vector.
  void place_vector(std::size_t v, std::size_t block,
                    const std::array<std::size_t, 4>& columns,
                    std::size_t count);
  // Adds a row of zeros to the last block and returns it.
  float* add_row() {
    Block& block = blocks.back();
    block.rows.resize(block.rows.size() + block.width);
    return block.rows.data() + block.rows.size() - block.width;
  }
  // Whether the slot value `value` holds a text, not a number.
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
  // Returns the slot value that holds `text`, kept once a run: a text
  // kept before is found by its hash. Throws TooManyTexts for a distinct
  // text beyond max_texts.
  float add_text(std::string_view text);

 private:
  // Gives up `place`, which then is none.
  void leave(Place& place);
  // The slot value of text k.
  static float text_slot(std::size_t k) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(
        0x7FC00000u | (k & 0x3FFFFFu) | (k >> 22) << 31));
  }
  // The bytes of text k.
  std::string_view text_at(std::size_t k) const {
    const std::size_t begin = k == 0 ? 0 : text_ends[k - 1];
    return std::string_view(text_bytes).substr(begin, text_ends[k] - begin);
  }
  // The index of the texts: per slot 0 when free, else 1 + a text's place;
  // open addressed and kept at most half full.
  std::vector<std::uint32_t> text_slots_;
};

}  // namespace korvel

#endif  // KORVEL_KORVEL_VALUE_TABLE_H_
