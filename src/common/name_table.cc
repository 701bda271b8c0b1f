#include "common/name_table.h"

#include <new>

namespace korvel {

namespace {

// FNV-1a over the name with A-Z folded, then mixed so that its low bits,
// which pick the slot, depend on every bit of every byte: FNV-1a's own low
// bits see only the low bits of the bytes, and names that differ in a digit
// or two then crowd into runs of slots.
std::uint64_t folded_hash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : name) {
    hash = (hash ^ static_cast<unsigned char>(fold_case(c))) * 0x100000001b3ull;
  }
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  return hash;
}

constexpr std::uint64_t index_bits = 0xffffffffull;

// The slot where a name whose hash (or slot) holds `high` in its high 32
// bits is first looked for: from those bits, so that the index grows
// without reading a name again.
std::size_t home_slot(std::uint64_t high, std::size_t mask) {
  return static_cast<std::size_t>(high >> 32) & mask;
}

}  // namespace

std::uint64_t NameTable::hash_of(std::string_view name) {
  return folded_hash(name);
}

void NameTable::prefetch(std::uint64_t hash) const {
  if (slots_.empty()) return;
  __builtin_prefetch(&slots_[home_slot(hash, slots_.size() - 1)]);
}

std::size_t NameTable::slot_of(std::string_view name,
                               std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t tag = hash & ~index_bits;
  for (std::size_t at = home_slot(hash, mask);; at = (at + 1) & mask) {
    const std::uint64_t slot = slots_[at];
    if (slot == 0) return at;
    if ((slot & ~index_bits) == tag &&
        same_folded(names_[(slot & index_bits) - 1], name)) {
      return at;
    }
  }
}

void NameTable::grow() {
  std::vector<std::uint64_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : 2 * old.size(), 0);
  const std::size_t mask = slots_.size() - 1;
  move_slots(
      old, slots_, [](std::uint64_t slot) { return slot != 0; },
      [mask](std::uint64_t slot) { return home_slot(slot, mask); });
}

std::optional<std::size_t> NameTable::find(std::string_view name,
                                           std::uint64_t hash) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint64_t slot = slots_[slot_of(name, hash)];
  if (slot == 0) return std::nullopt;
  return static_cast<std::size_t>((slot & index_bits) - 1);
}

std::size_t NameTable::index_of(std::string_view name, std::uint64_t hash) {
  if (2 * (size() + 1) > slots_.size()) grow();
  std::uint64_t& slot = slots_[slot_of(name, hash)];
  if (slot != 0) return static_cast<std::size_t>((slot & index_bits) - 1);
  // The index holds names' numbers in 32 bits.
  if (size() >= index_bits - 1) throw std::bad_alloc();
  slot = (hash & ~index_bits) | (size() + 1);
  names_.emplace_back(name);
  return size() - 1;
}

}  // namespace korvel
