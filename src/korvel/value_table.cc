/*
 * Keeps scene values in row blocks and points each variable, or each component of a vector, at a
 * block and column. Placing a variable first gives up its earlier places, and the live counts tell
 * when a block's rows can go. Distinct texts share one byte arena, are found again through a hash
 * index and come back as NaN slot values.
 */
#include "korvel/value_table.h"

#include <functional>
#include <new>

#include "common/name_table.h"

namespace korvel {

std::size_t ValueTable::add_block(std::size_t width, std::size_t room) {
  blocks.emplace_back();
  blocks.back().width = width;
  blocks.back().rows.reserve(room * width);
  return blocks.size() - 1;
}

void ValueTable::leave(Place& place) {
  if (place.block != no_block && --blocks[place.block].live == 0) {
    // Swapping with an empty vector frees the storage, which clear() would keep as capacity.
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
      // The entry stays in vector_of with no components, so a later place_vector for v reuses it.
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
  const std::hash<std::string_view> hash;
  const std::size_t k = text_ends.size();
  // Keeps the table at most half full: 64 slots at first, 128 on the next call once 32 texts are
  // stored. The free slots end the probe below.
  if (2 * (k + 1) > text_slots_.size()) {
    std::vector<std::uint32_t> old = std::move(text_slots_);
    text_slots_.assign(old.empty() ? 64 : 2 * old.size(), 0);
    const std::size_t mask = text_slots_.size() - 1;
    // Slots hold no hash, so each text is hashed again from the arena.
    move_slots(
        old, text_slots_, [](std::uint32_t slot) { return slot != 0; },
        [&](std::uint32_t slot) { return hash(text_at(slot - 1)) & mask; });
  }
  const std::size_t mask = text_slots_.size() - 1;
  std::size_t at = hash(text) & mask;
  for (; text_slots_[at] != 0; at = (at + 1) & mask) {
    if (text_at(text_slots_[at] - 1) == text) {
      return text_slot(text_slots_[at] - 1);
    }
  }
  // Tested after the search, so a text already stored is still found once max_texts are held.
  if (k == max_texts) throw TooManyTexts();
  text_bytes.append(text);
  text_ends.push_back(text_bytes.size());
  text_slots_[at] = static_cast<std::uint32_t>(k + 1);
  return text_slot(k);
}

}  // namespace korvel
