#include "korvel/value_table.h"

#include <new>

namespace korvel {

std::size_t ValueTable::add_block(std::size_t width, std::size_t room) {
  blocks.emplace_back();
  blocks.back().width = width;
  blocks.back().rows.reserve(room * width);
  return blocks.size() - 1;
}

void ValueTable::leave(Place& place) {
  if (place.block != no_block && --blocks[place.block].live == 0) {
    std::vector<float>().swap(blocks[place.block].rows);
  }
  place = Place();
}

void ValueTable::place(std::size_t v, std::size_t block, std::size_t column) {
  if (places.size() <= v) places.resize(v + 1);
  leave(places[v]);
  if (!vector_of.empty()) {
    const auto found = vector_of.find(v);
    if (found != vector_of.end()) {
      Vector& vector = vectors[found->second];
      for (std::size_t c = 0; c < vector.count; ++c) {
        leave(vector.components[c]);
      }
      vector.count = 0;
    }
  }
  ++blocks[block].live;
  places[v] = {static_cast<std::uint32_t>(block),
               static_cast<std::uint32_t>(column)};
}

void ValueTable::place_vector(std::size_t v, std::size_t block,
                              const std::array<std::size_t, 4>& columns,
                              std::size_t count) {
  if (places.size() <= v) places.resize(v + 1);
  leave(places[v]);
  const auto [found, added] = vector_of.emplace(v, vectors.size());
  if (added) vectors.emplace_back();
  Vector& vector = vectors[found->second];
  for (std::size_t c = 0; c < vector.count; ++c) leave(vector.components[c]);
  vector.variable = v;
  vector.count = count;
  for (std::size_t c = 0; c < count; ++c) {
    ++blocks[block].live;
    vector.components[c] = {static_cast<std::uint32_t>(block),
                            static_cast<std::uint32_t>(columns[c])};
  }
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
