#include "variables.h"

#include <new>
#include <ostream>

#include "run_end.h"

namespace {

constexpr char folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// FNV-1a over the name with A-Z folded.
std::uint64_t folded_hash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : name) {
    hash = (hash ^ static_cast<unsigned char>(folded(c))) * 0x100000001b3ull;
  }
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

}  // namespace

std::size_t VariableTable::slot_of(std::string_view name,
                                   std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t tag = hash & ~index_bits;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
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
    std::size_t at = folded_hash(name((slot & index_bits) - 1)) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

std::optional<std::size_t> VariableTable::find_variable(
    std::string_view name) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint64_t slot = slots_[slot_of(name, folded_hash(name))];
  if (slot == 0) return std::nullopt;
  return static_cast<std::size_t>((slot & index_bits) - 1);
}

bool VariableTable::add_variable(std::string_view name) {
  const std::size_t count = var_count();
  return variable_of(name) == count;
}

std::size_t VariableTable::variable_of(std::string_view name) {
  if (2 * (var_count() + 1) > slots_.size()) grow();
  const std::uint64_t hash = folded_hash(name);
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

void quick_scan(const SceneSyntax& syntax, std::string_view data,
                std::ostream& out) {
  long long marks = count_marks(syntax, data);
  if (marks < 2) {
    end_run_in_data(Status::ok,
                    "No variables or one REPLACE MARK found from "
                    "data-file...Terminating...\n");
  }
  out << format("%lld Variables found from data-file after quick scan...\n",
                marks / 2);
}

VariableTable collect_variables(const SceneSyntax& syntax,
                                std::string_view data, std::ostream& out) {
  VariableTable variables;
  for_each_reference(syntax, data, [&](std::size_t open, std::size_t close) {
    variables.add_reference(
        {open, close,
         variables.variable_of(reference_name(data, open, close))});
  });
  out << format(
      "%zu real variables found from data-file (duplicates not "
      "included)\n",
      variables.var_count());
  return variables;
}
