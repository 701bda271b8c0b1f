#include "korvel/value_table.h"

#include <new>

namespace korvel {

std::size_t ValueTable::add_block(std::size_t width, std::size_t room) {
  blocks.emplace_back();
  blocks.back().width = width;
  blocks.back().rows.reserve(room * width);
  return blocks.size() - 1;
}

void ValueTable::place(std::size_t v, std::size_t block, std::size_t column) {
  if (places.size() <= v) places.resize(v + 1);
  const std::uint32_t before = places[v].block;
  if (before != no_block && --blocks[before].live == 0) {
    std::vector<float>().swap(blocks[before].rows);
  }
  ++blocks[block].live;
  places[v] = {static_cast<std::uint32_t>(block),
               static_cast<std::uint32_t>(column)};
}

float ValueTable::add_text(std::string_view text) {
  const std::size_t k = text_ends.size();
  if (k == max_texts) throw std::bad_alloc();
  text_bytes.append(text);
  text_ends.push_back(text_bytes.size());
  return std::bit_cast<float>(static_cast<std::uint32_t>(
      0x7FC00000u | (k & 0x3FFFFFu) | (k >> 22) << 31));
}

}  // namespace korvel
