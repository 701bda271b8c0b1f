// array_reader: the ValueTable and the reader of the array file that fills
// it. Groups of header names ('/' between, ',' after), a row count, then
// that many rows of one value per name; '#'...'#' comments may stand in the
// gaps before a group and before a row. Reading ends once every variable
// of the VariableTable has been matched by a header name; a variable
// matched twice counts once.
#ifndef KORVEL_ARRAY_READER_H_
#define KORVEL_ARRAY_READER_H_

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <vector>

#include "array_input.h"
#include "output_file.h"
#include "run_context.h"
#include "variables.h"

// One value per variable and scene. Each variable's column grows only as
// the array file supplies its values, so nothing is sized by scene_count
// ahead of the rows. value(v, s) is variable v's value for scene s (from 1).
struct ValueTable {
  std::vector<std::vector<float>> columns;
  // The fewest rows of a group that matched a name: the scene count that
  // --count=all asks for.
  std::int32_t fewest_rows = 0;
  float value(std::size_t v, std::int64_t s) const {
    return columns[v][static_cast<std::size_t>(s - 1)];
  }
};

// Prints an empty line, then reads ctx.array_name and returns the values of
// every variable for scenes 1 to ctx.scene_count (with ctx.count_all, for
// every row, the row count of no group being checked against a scene
// count; values.fewest_rows then gives the count); sets files.array to the
// identity of the file read. Any problem prints its listing and ends the
// run with status 10; before the listing, `err` gets
// the file's name and the system's reason when it cannot be opened or
// read, and otherwise "korvel: NAME:LINE:COLUMN: WHAT" (lines and columns
// in bytes from 1, frames from 1), followed by lines naming the likely
// cause where one shows: a header name with blanks at its ends that would
// name an unread variable, or, where rows stand one per line, the first
// line of the group whose count of values differs from the header's. An
// end of the file with variables still unread ends the run in the data
// (end_run_in_data) with a DataFileNote for each of the first ten, at its
// first reference: "'NAME' is referenced here", and "; did you mean
// 'HEADER'?" for the nearest header name read (nearest_header_name) unless
// the blanks line names it. The file is closed when this returns. Memory:
// the values kept, a buffer of array_chunk_size bytes, and the header of
// the group being read, each name in it its bytes and one more, and as
// much again for the names of every header read.
ValueTable read_array_file(const RunContext& ctx,
                           const VariableTable& variables, std::ostream& out,
                           std::ostream& err, RunFiles& files);

// Same as above on an array text in memory, called `name` in diagnostics
// (the empty line is printed all the same). Tests and fuzzers use it.
ValueTable read_array_text(std::string_view text, std::string_view name,
                           std::int32_t scene_count,
                           const VariableTable& variables, std::ostream& out,
                           std::ostream& err);

#endif  // KORVEL_ARRAY_READER_H_
