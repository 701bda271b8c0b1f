#include "variables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "data_buffer.h"

namespace {

constexpr std::uint64_t ones = 0x0101010101010101ull;

// Folds the bytes 'A'..'Z' of an 8-byte word to 'a'..'z', all eight at
// once: a byte gets 0x20 added when 0x40 < byte < 0x5B.
std::uint64_t fold_word(std::uint64_t x) {
  const std::uint64_t low = x & (ones * 0x7F);
  const std::uint64_t upper = (ones * (0x7F + 'Z' + 1) - low) & ~x &
                              (low + ones * (0x7F - ('A' - 1))) & (ones * 0x80);
  return x | (upper >> 2);
}

// The bytes [at, at + n) of `name`, n from 1 to 8, as a word padded with
// zero bytes; a shorter word is put together byte by byte, since a load of
// partly stored bytes stalls.
std::uint64_t word_at(std::string_view name, std::size_t at, std::size_t n) {
  std::uint64_t word = 0;
  if (n == 8) {
    std::memcpy(&word, name.data() + at, 8);
    return word;
  }
  for (std::size_t k = 0; k < n; ++k) {
    word |= std::uint64_t{static_cast<unsigned char>(name[at + k])} << (8 * k);
  }
  return word;
}

std::uint64_t folded_hash(std::string_view name) {
  std::uint64_t hash = name.size() * 0x9E3779B97F4A7C15ull;
  for (std::size_t at = 0; at < name.size(); at += 8) {
    const std::size_t n = std::min<std::size_t>(8, name.size() - at);
    hash = (hash ^ fold_word(word_at(name, at, n))) * 0xBF58476D1CE4E5B9ull;
  }
  hash ^= hash >> 32;
  hash *= 0xD6E8FEB86659FD93ull;
  return hash ^ (hash >> 32);
}

bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t at = 0; at < a.size(); at += 8) {
    const std::size_t n = std::min<std::size_t>(8, a.size() - at);
    if (fold_word(word_at(a, at, n)) != fold_word(word_at(b, at, n))) {
      return false;
    }
  }
  return true;
}

// The slot that holds `name`, or the empty slot where it belongs.
std::size_t find_slot(const VariableTable& variables, std::string_view name,
                      std::uint64_t hash) {
  const std::size_t mask = variables.slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const VariableTable::Slot& slot = variables.slots[i];
    if (slot.position == 0) return i;
    if (slot.hash == hash &&
        equal_folded(variables.names[slot.position - 1], name)) {
      return i;
    }
  }
}

// Doubles the table, keeping it at most half full.
void grow(VariableTable& variables) {
  std::vector<VariableTable::Slot> old(
      std::max<std::size_t>(16, 2 * variables.slots.size()));
  old.swap(variables.slots);
  const std::size_t mask = variables.slots.size() - 1;
  for (const VariableTable::Slot& slot : old) {
    if (slot.position == 0) continue;
    std::size_t i = slot.hash & mask;
    while (variables.slots[i].position != 0) i = (i + 1) & mask;
    variables.slots[i] = slot;
  }
}

}  // namespace

void quick_scan(const RunContext& ctx, std::string_view data,
                std::ostream& out) {
  long long marks = 0;
  std::size_t i = next_mark_or_comment(ctx, data, 0);
  while (i < data.size()) {
    if (std::size_t length = comment_length_at(ctx, data, i)) {
      i += length;
    } else {
      if (data[i] == '#') ++marks;
      ++i;
    }
    i = next_mark_or_comment(ctx, data, i);
  }
  if (marks < 2) {
    end_run(0,
            "No variables or one REPLACE MARK found from "
            "data-file...Terminating...\n");
  }
  out << format("%lld Variables found from data-file after quick scan...\n",
                marks / 2);
}

void for_each_reference(
    const RunContext& ctx, std::string_view data,
    const std::function<void(std::size_t open, std::size_t close)>&
        on_reference) {
  std::size_t i = next_mark_or_comment(ctx, data, 0);
  while (i < data.size()) {
    if (std::size_t length = comment_length_at(ctx, data, i)) {
      i += length;
    } else if (data[i] == '#') {
      if (i + 1 < data.size() && data[i + 1] == '#') {
        end_run(8, "Variables must have name! Terminating...\n");
      }
      std::size_t close = data.find('#', i + 1);
      if (close == std::string_view::npos) {
        end_run(8, "REPLACE MARK without a partner! Terminating...\n");
      }
      on_reference(i, close);
      i = close + 1;
    } else {
      ++i;
    }
    i = next_mark_or_comment(ctx, data, i);
  }
}

std::string_view reference_name(std::string_view data, std::size_t open,
                                std::size_t close) {
  std::size_t length = close - open - 1;
  return data.substr(open + 1,
                     length < max_name_length ? length : max_name_length);
}

void collect_variables(const RunContext& ctx, std::string_view data,
                       VariableTable& variables, std::ostream& out) {
  for_each_reference(ctx, data, [&](std::size_t open, std::size_t close) {
    add_variable(variables, reference_name(data, open, close));
  });
  out << format("%zu real variables found from data-file (duplicates not "
                "included)\n",
                variables.var_count());
}

std::optional<std::size_t> find_variable(const VariableTable& variables,
                                         std::string_view name) {
  if (variables.slots.empty()) return std::nullopt;
  const VariableTable::Slot& slot =
      variables.slots[find_slot(variables, name, folded_hash(name))];
  if (slot.position == 0) return std::nullopt;
  return slot.position - 1;
}

bool add_variable(VariableTable& variables, std::string_view name) {
  if (2 * (variables.names.size() + 1) > variables.slots.size()) {
    grow(variables);
  }
  const std::uint64_t hash = folded_hash(name);
  VariableTable::Slot& slot = variables.slots[find_slot(variables, name, hash)];
  if (slot.position != 0) return false;
  variables.names.emplace_back(name);
  slot = {hash, variables.names.size()};
  return true;
}
