#include "variables.h"

#include <new>
#include <ostream>

#include "run_end.h"

namespace {

constexpr char folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// FNV-1a over the name with A-Z folded, then mixed so that its low bits,
// which pick the slot, depend on every bit of every byte: FNV-1a's own low
// bits see only the low bits of the bytes, and names that differ in a digit
// or two then crowd into runs of slots.
std::uint64_t folded_hash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : name) {
    hash = (hash ^ static_cast<unsigned char>(folded(c))) * 0x100000001b3ull;
  }
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  return hash;
}

bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (folded(a[k]) != folded(b[k])) return false;
  }
  return true;
}

constexpr std::uint64_t index_bits = 0xffffffffull;

// The slot where a name whose hash (or slot) holds `high` in its high 32
// bits is first looked for: from those bits, so that the index grows
// without reading a name again.
std::size_t home_slot(std::uint64_t high, std::size_t mask) {
  return static_cast<std::size_t>(high >> 32) & mask;
}

}  // namespace

std::uint64_t VariableTable::hash_of(std::string_view name) {
  return folded_hash(name);
}

void VariableTable::prefetch(std::uint64_t hash) const {
  if (slots_.empty()) return;
  __builtin_prefetch(&slots_[home_slot(hash, slots_.size() - 1)]);
}

std::size_t VariableTable::slot_of(std::string_view name,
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

void VariableTable::grow() {
  std::vector<std::uint64_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : 2 * old.size(), 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::uint64_t slot : old) {
    if (slot == 0) continue;
    std::size_t at = home_slot(slot, mask);
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

std::optional<std::size_t> VariableTable::find_variable(
    std::string_view name) const {
  return find_variable(name, folded_hash(name));
}

std::optional<std::size_t> VariableTable::find_variable(
    std::string_view name, std::uint64_t hash) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint64_t slot = slots_[slot_of(name, hash)];
  if (slot == 0) return std::nullopt;
  return static_cast<std::size_t>((slot & index_bits) - 1);
}

bool VariableTable::add_variable(std::string_view name) {
  const std::size_t count = var_count();
  return variable_of(name) == count;
}

std::size_t VariableTable::variable_of(std::string_view name) {
  return variable_of(name, folded_hash(name));
}

std::size_t VariableTable::variable_of(std::string_view name,
                                       std::uint64_t hash) {
  if (2 * (var_count() + 1) > slots_.size()) grow();
  std::uint64_t& slot = slots_[slot_of(name, hash)];
  if (slot != 0) return static_cast<std::size_t>((slot & index_bits) - 1);
  // The index holds names' numbers in 32 bits.
  if (var_count() >= index_bits - 1) throw std::bad_alloc();
  slot = (hash & ~index_bits) | (var_count() + 1);
  names_.emplace_back(name);
  return var_count() - 1;
}

std::string_view reference_name(std::string_view data, std::size_t open,
                                std::size_t close) {
  std::size_t length = close - open - 1;
  return data.substr(open + 1,
                     length < max_name_length ? length : max_name_length);
}

std::size_t quick_scan(const SceneSyntax& syntax, std::string_view data,
                       std::ostream& out) {
  long long marks = count_marks(syntax, data);
  if (marks < 2) {
    end_run_in_data(Status::ok,
                    "No variables or one REPLACE MARK found from "
                    "data-file...Terminating...\n");
  }
  out << format("%lld Variables found from data-file after quick scan...\n",
                marks / 2);
  return static_cast<std::size_t>(marks / 2);
}

VariableTable collect_variables(const SceneSyntax& syntax,
                                std::string_view data, std::ostream& out,
                                std::size_t expected) {
  VariableTable variables;
  // A speed trick (its gain is in the README's Performance section): room
  // set aside once, as the references' record and the names grown by
  // doubling cost a copy of each and fresh pages at every step.
  variables.reserve(expected);
  // A speed trick (its gain is in the README's Performance section): the
  // references are looked up a batch at a time, the index slot of each
  // name being fetched into the cache while the ones before it are found,
  // as the slot a name needs is seldom in the cache.
  constexpr std::size_t batch_size = 16;
  struct Pending {
    std::size_t open, close;
    std::uint64_t hash;
  };
  Pending batch[batch_size];
  std::size_t pending = 0;
  const auto look_up = [&] {
    for (std::size_t k = 0; k < pending; ++k) {
      const Pending& p = batch[k];
      variables.add_reference(
          {p.open, p.close,
           variables.variable_of(reference_name(data, p.open, p.close),
                                 p.hash)});
    }
    pending = 0;
  };
  for_each_reference(syntax, data, [&](std::size_t open, std::size_t close) {
    const std::uint64_t hash =
        VariableTable::hash_of(reference_name(data, open, close));
    variables.prefetch(hash);
    batch[pending++] = {open, close, hash};
    if (pending == batch_size) look_up();
  });
  look_up();
  out << format(
      "%zu real variables found from data-file (duplicates not "
      "included)\n",
      variables.var_count());
  return variables;
}
