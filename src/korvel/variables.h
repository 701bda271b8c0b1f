// variables: the variables that the data file refers to. The quick scan
// counts the REPLACE MARKs; the collection stores each distinct name in the
// VariableTable, in order of first appearance, where the array reader
// looks names up, and records each reference's place and variable, which
// the scene writer puts together without reading the data again.
#ifndef KORVEL_KORVEL_VARIABLES_H_
#define KORVEL_KORVEL_VARIABLES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/name_table.h"
#include "korvel/scene_syntax.h"

namespace korvel {

// The name of a reference keeps at most its first 19 bytes; a header name
// of the array file may hold 20. So a 20-byte header name is no error but
// matches no variable, and only at a 21st byte is it too long.
inline constexpr std::size_t max_name_length = 19;
inline constexpr std::size_t max_header_name_length = 20;

// A reference of the data: its marks stand at `open` and `close`, and it
// names variable `variable`.
struct Reference {
  std::size_t open;
  std::size_t close;
  std::size_t variable;
};

// The distinct variable names, each cut to max_name_length bytes, in a
// NameTable (A-Z folded), and the data's references in order.
class VariableTable {
 public:
  std::size_t var_count() const { return names_.size(); }
  // The name of variable `v` as first written in the data, cut to
  // max_name_length bytes.
  const std::string& name(std::size_t v) const { return names_.name(v); }
  // The name of variable `v` as first written in the data, whole.
  const std::string& first_written(std::size_t v) const {
    const auto whole = whole_names_.find(v);
    return whole == whole_names_.end() ? names_.name(v) : whole->second;
  }
  // Records that variable `v` was first written as `whole`, which is longer
  // than max_name_length bytes.
  void keep_whole_name(std::size_t v, std::string_view whole) {
    whole_names_.emplace(v, whole);
  }
  // Returns the index of the stored name equal to `name` (whole names, A-Z
  // folded), or nothing.
  std::optional<std::size_t> find_variable(std::string_view name) const {
    return names_.find(name);
  }
  // Same as above, for a name whose hash_of is `hash`.
  std::optional<std::size_t> find_variable(std::string_view name,
                                           std::uint64_t hash) const {
    return names_.find(name, hash);
  }
  // Adds `name` if no equal name is stored; returns false if one is.
  bool add_variable(std::string_view name) { return names_.add(name); }
  // Returns the index of the stored name equal to `name`, added first when
  // there is none.
  std::size_t variable_of(std::string_view name) {
    return names_.index_of(name);
  }
  // Same as above, for a name whose hash_of is `hash`.
  std::size_t variable_of(std::string_view name, std::uint64_t hash) {
    return names_.index_of(name, hash);
  }
  // The hash of `name` that the index files it under.
  static std::uint64_t hash_of(std::string_view name) {
    return NameTable::hash_of(name);
  }
  // Starts fetching into the cache the index slot of a name of hash `hash`.
  void prefetch(std::uint64_t hash) const { names_.prefetch(hash); }
  // The references recorded by collect_variables, in the data's order.
  const std::vector<Reference>& references() const { return references_; }
  // Sets aside room for `references` references and as many names, but for
  // at most max_reserved_names names, as many references may name few.
  void reserve(std::size_t references) {
    references_.reserve(references);
    names_.reserve(std::min(references, max_reserved_names));
  }
  static constexpr std::size_t max_reserved_names = std::size_t{1} << 22;
  // Records a reference to variable `variable`.
  void add_reference(const Reference& reference) {
    references_.push_back(reference);
  }

 private:
  NameTable names_;
  // The names longer than max_name_length bytes as first written.
  std::unordered_map<std::size_t, std::string> whole_names_;
  std::vector<Reference> references_;
};

// The name of the reference whose marks stand at `open` and `close`, cut
// to max_name_length bytes.
std::string_view reference_name(std::string_view data, std::size_t open,
                                std::size_t close);

// Counts the REPLACE MARKs outside comments, prints the count of
// variables it implies, and returns that count. Fewer than two marks end
// the run with status 0 ("No variables or one REPLACE MARK..."); an
// unclosed comment with 5.
std::size_t quick_scan(const SceneSyntax& syntax, std::string_view data,
                       std::ostream& out);

// Returns the distinct names of the references, in order of first
// appearance, with every reference recorded, and prints "%d real
// variables found...". `expected` is how many references the quick scan
// counted: room for that many references and names is set aside at once.
VariableTable collect_variables(const SceneSyntax& syntax,
                                std::string_view data, std::ostream& out,
                                std::size_t expected = 0);

}  // namespace korvel

#endif  // KORVEL_KORVEL_VARIABLES_H_
