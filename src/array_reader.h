// array_reader: reads the array file into the ValueTable.
// Groups of header names ('/' between, ',' after), a row count, then that
// many rows of one value per name; '#'...'#' comments may stand in the gaps
// before a group and before a row. Reading ends once every variable of the
// VariableTable has been matched by a header name.
#ifndef KORVEL_ARRAY_READER_H_
#define KORVEL_ARRAY_READER_H_

#include <iosfwd>
#include <string_view>

#include "run_context.h"

// Prints an empty line, then reads ctx.array_name through a large buffer
// (never whole) and returns the values of every variable for scenes 1 to
// ctx.scene_count. Any problem prints its listing to `out` and ends the run
// with status 10. The file is closed when this returns.
ValueTable read_array_file(const RunContext& ctx,
                           const VariableTable& variables, std::ostream& out);

// Same as above on an array text in memory, without opening a file (the
// empty line is printed all the same). Tests and fuzzers use it.
ValueTable read_array_text(std::string_view text, const RunContext& ctx,
                           const VariableTable& variables, std::ostream& out);

#endif  // KORVEL_ARRAY_READER_H_
