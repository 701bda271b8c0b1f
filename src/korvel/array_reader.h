// array_reader: the reader of the array file, which fills the ValueTable
// (value_table.h). Groups of header names ('/' between, ',' after), a row
// count, then that many rows of one value per name; '#'...'#' comments may
// stand in the gaps before a group and before a row. Reading ends once every
// variable of the VariableTable has been matched by a header name; a variable
// matched twice counts once.
#ifndef KORVEL_KORVEL_ARRAY_READER_H_
#define KORVEL_KORVEL_ARRAY_READER_H_

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string_view>

#include "common/buffered_input.h"
#include "korvel/run_context.h"
#include "korvel/run_files.h"
#include "korvel/value_table.h"
#include "korvel/variables.h"

namespace korvel {

// Prints an empty line, then reads ctx.array_name and returns the values of
// every variable for scenes 1 to ctx.scene_count (with ctx.count_all, for
// every row, the row count of no group being checked against a scene
// count; values.fewest_rows then gives the count), with ctx.texts texts
// among them where a value begins with '"'; sets files.array to the
// identity of the file read, then calls `on_open`, if given, before
// anything is read. Any problem prints its listing and ends the
// run with status 10; before the listing, `err` gets
// the file's name and the system's reason when it cannot be opened or
// read, and otherwise "korvel: NAME:LINE:COLUMN: WHAT" (lines and columns
// in bytes from 1, frames from 1), followed by lines naming the likely
// cause where one shows: a header name with blanks at its ends that would
// name an unread variable, or, where rows stand one per line, the first
// line of the group whose count of values differs from the header's, or,
// without ctx.texts, that a value beginning with '"' needs --text. An end
// of the file with variables still unread ends the run in the data
// (end_run_in_data) with a DataFileNote for each of the first ten, at its
// first reference: "'NAME' is referenced here", and "; did you mean
// 'HEADER'?" for the nearest header name read (nearest_header_name) unless
// the blanks line names it. The file is closed when this returns. Memory:
// the values kept, a buffer of array_chunk_size bytes, the header of the
// group being read, each name in it its bytes and one more, as much again
// for the names of every header read, and each text kept its bytes and its
// end (a row that repeats the text of the row before in its column shares
// it).
ValueTable read_array_file(const RunContext& ctx,
                           const VariableTable& variables, std::ostream& out,
                           std::ostream& err, RunFiles& files,
                           const std::function<void()>& on_open = {});

// Same as above on an array text in memory, called `name` in diagnostics
// (the empty line is printed all the same), with `texts` for --text. Tests
// and fuzzers use it.
ValueTable read_array_text(std::string_view text, std::string_view name,
                           std::int32_t scene_count,
                           const VariableTable& variables, std::ostream& out,
                           std::ostream& err, bool texts = false);

}  // namespace korvel

#endif  // KORVEL_KORVEL_ARRAY_READER_H_
