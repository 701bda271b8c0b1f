// array_reader: the reader of the array file, which fills the ValueTable
// (value_table.h). Groups of header names ('/' between, ',' after), a row
// count, then that many rows of one value per name; '#'...'#' comments may
// stand in the gaps before a group and before a row. Reading ends once every
// variable of the VariableTable has been matched by a header name; a variable
// matched twice counts once. With --vectors, a variable NAME that no header
// name matches is matched by a group that holds its columns NAME.x and
// NAME.y (vector_columns.h).
#ifndef KORVEL_KORVEL_ARRAY_READER_H_
#define KORVEL_KORVEL_ARRAY_READER_H_

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string_view>

#include "common/buffered_input.h"
#include "korvel/array_parts.h"
#include "korvel/run_context.h"
#include "korvel/run_files.h"
#include "korvel/value_table.h"
#include "korvel/variables.h"

namespace korvel {

// Prints an empty line, then reads ctx.array_name and returns the values of
// every variable for scenes 1 to ctx.scene_count (with ctx.count_all, for
// every row: values.fewest_rows then gives the count). Sets files.array to
// the file's identity, then calls `on_open`, if given, before reading.
// Any problem prints its listing and ends the run with status 10, after a
// line on `err`: the file error, or "korvel: NAME:LINE:COLUMN: WHAT" and
// the line of its likely cause (array_diagnostics.h). An end of the file
// with variables unread ends the run in the data (end_run_in_data), with a
// note at the first reference of each of the first ten and the header
// name it may be a slip for. A regular file of layout.fewest_bytes or
// more is parsed ahead in parts on helper_threads(ctx.threads,
// most_part_threads) helpers (array_parts.h), which changes nothing of
// what is read or printed. Memory: the values kept, one buffer, the
// header of the group being read, the texts (each distinct one once), at
// most 1 MB of header names kept for those notes, and for each helper its
// window and layout.parts_ahead parts of layout.most_kept bytes.
ValueTable read_array_file(const RunContext& ctx,
                           const VariableTable& variables, std::ostream& out,
                           std::ostream& err, RunFiles& files,
                           const std::function<void()>& on_open = {},
                           const PartLayout& layout = {});

// Same as above on an array text in memory, called `name` in diagnostics
// (the empty line is printed all the same), with `texts` for --text and
// `vectors` for --vectors. Tests and fuzzers use it.
ValueTable read_array_text(std::string_view text, std::string_view name,
                           std::int32_t scene_count,
                           const VariableTable& variables, std::ostream& out,
                           std::ostream& err, bool texts = false,
                           bool vectors = false);

}  // namespace korvel

#endif  // KORVEL_KORVEL_ARRAY_READER_H_
