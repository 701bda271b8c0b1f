// variables: discovery of the variables that the data file refers to.
// A variable reference is a '#', a name of at least one byte, and the next
// '#'; outside comments the marks pair up in order. Names are cut to their
// first 19 bytes and compared with A-Z folded to a-z.
#ifndef KORVEL_VARIABLES_H_
#define KORVEL_VARIABLES_H_

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "run_context.h"

// The longest name kept of a reference; longer text between the marks is cut.
inline constexpr std::size_t max_name_length = 19;

// Counts the REPLACE MARKs outside comments and prints the count of
// variables it implies. Fewer than two marks end the run with status 0
// ("No variables or one REPLACE MARK..."); an unclosed comment with 5.
void quick_scan(const RunContext& ctx, std::string_view data,
                std::ostream& out);

// Calls `on_reference(open, close)` for each variable reference outside
// comments, in order: `open` and `close` are the positions of its two marks.
// A reference without a name, or a last mark without a partner, ends the run
// with status 8. This is the one reading of references that every pass uses.
void for_each_reference(
    const RunContext& ctx, std::string_view data,
    const std::function<void(std::size_t open, std::size_t close)>&
        on_reference);

// The name of the reference whose marks stand at `open` and `close`.
std::string_view reference_name(std::string_view data, std::size_t open,
                                std::size_t close);

// Stores every distinct name in `variables`, in order of first appearance,
// and prints "%d real variables found...".
void collect_variables(const RunContext& ctx, std::string_view data,
                       VariableTable& variables, std::ostream& out);

// Returns the index of the stored name equal to `name` (A-Z folded, whole
// names), or nothing. Costs O(1) on average.
std::optional<std::size_t> find_variable(const VariableTable& variables,
                                         std::string_view name);

// Adds `name` if no equal name is stored; returns false if one is.
bool add_variable(VariableTable& variables, std::string_view name);

#endif  // KORVEL_VARIABLES_H_
