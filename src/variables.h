// variables: the variables that the data file refers to. The quick scan
// counts the REPLACE MARKs; the collection stores each distinct name in the
// VariableTable, in order of first appearance, where the array reader and
// the scene writer look names up.
#ifndef KORVEL_VARIABLES_H_
#define KORVEL_VARIABLES_H_

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scene_syntax.h"

// The name of a reference keeps at most its first 19 bytes; a header name
// of the array file may hold 20. So a 20-byte header name is no error but
// matches no variable, and only at a 21st byte is it too long.
inline constexpr std::size_t max_name_length = 19;
inline constexpr std::size_t max_header_name_length = 20;

// The distinct variable names, each cut to max_name_length bytes, with an
// index on the name with A-Z folded to a-z (no other byte is folded).
class VariableTable {
 public:
  std::size_t var_count() const { return names_.size(); }
  // The name of variable `v` as first written in the data.
  const std::string& name(std::size_t v) const { return names_[v]; }
  // Returns the index of the stored name equal to `name` (whole names, A-Z
  // folded), or nothing.
  std::optional<std::size_t> find_variable(std::string_view name) const;
  // Adds `name` if no equal name is stored; returns false if one is.
  bool add_variable(std::string_view name);

 private:
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::size_t> index_;  // folded name
};

// The name of the reference whose marks stand at `open` and `close`, cut
// to max_name_length bytes.
std::string_view reference_name(std::string_view data, std::size_t open,
                                std::size_t close);

// Counts the REPLACE MARKs outside comments and prints the count of
// variables it implies. Fewer than two marks end the run with status 0
// ("No variables or one REPLACE MARK..."); an unclosed comment with 5.
void quick_scan(const SceneSyntax& syntax, std::string_view data,
                std::ostream& out);

// Returns the distinct names of the references, in order of first
// appearance, and prints "%d real variables found...".
VariableTable collect_variables(const SceneSyntax& syntax,
                                std::string_view data, std::ostream& out);

#endif  // KORVEL_VARIABLES_H_
