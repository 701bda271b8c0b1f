// name_table: names looked up with A-Z folded to a-z (no other byte is
// folded): korvel's variables and the names of korvel-keys' columns. The
// index is one flat table, open addressed and kept at most half full
// (16 to 32 bytes a name besides its string).
#ifndef KORVEL_COMMON_NAME_TABLE_H_
#define KORVEL_COMMON_NAME_TABLE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace korvel {

// Moves every used slot of `old` into `slots`, which are all free, each
// from its home slot on to the first free one: the growth of an
// open-addressed table.
template <typename Slot, typename Used, typename Home>
void move_slots(const std::vector<Slot>& old, std::vector<Slot>& slots,
                Used used, Home home) {
  for (const Slot& slot : old) {
    if (!used(slot)) continue;
    std::size_t at = home(slot);
    while (used(slots[at])) at = at + 1 == slots.size() ? 0 : at + 1;
    slots[at] = slot;
  }
}

// Distinct names, numbered from 0 in the order they were added.
class NameTable {
 public:
  std::size_t size() const { return names_.size(); }
  // Name `k` as first added.
  const std::string& name(std::size_t k) const { return names_[k]; }
  // Returns the number of the stored name equal to `name`, or nothing.
  std::optional<std::size_t> find(std::string_view name) const {
    return find(name, hash_of(name));
  }
  // Same as above, for a name whose hash_of is `hash`.
  std::optional<std::size_t> find(std::string_view name,
                                  std::uint64_t hash) const;
  // Returns the number of the stored name equal to `name`, added first
  // when there is none.
  std::size_t index_of(std::string_view name) {
    return index_of(name, hash_of(name));
  }
  // Same as above, for a name whose hash_of is `hash`.
  std::size_t index_of(std::string_view name, std::uint64_t hash);
  // Adds `name` if no equal name is stored; returns false if one is.
  bool add(std::string_view name) {
    const std::size_t count = size();
    return index_of(name) == count;
  }
  // The hash of `name` that the index files it under.
  static std::uint64_t hash_of(std::string_view name);
  // Starts fetching into the cache the index slot where a name of hash
  // `hash` is first looked for.
  void prefetch(std::uint64_t hash) const;
  // Sets aside room for `count` names.
  void reserve(std::size_t count) { names_.reserve(count); }

 private:
  // The slot where `name`, whose hash is `hash`, stands or would stand.
  std::size_t slot_of(std::string_view name, std::uint64_t hash) const;
  // Doubles the index.
  void grow();

  std::vector<std::string> names_;
  // Per slot: 0 when free, otherwise the name's number + 1 in the low 32
  // bits and the high bits of its hash above.
  std::vector<std::uint64_t> slots_;
};

}  // namespace korvel

#endif  // KORVEL_COMMON_NAME_TABLE_H_
