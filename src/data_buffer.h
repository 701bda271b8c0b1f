// data_buffer: loads the data file whole into the DataBuffer, turns the
// value of an I option into the CommentMarks, and holds the one comment
// rule by which every pass over the data recognises a comment.
#ifndef KORVEL_DATA_BUFFER_H_
#define KORVEL_DATA_BUFFER_H_

#include <cstddef>
#include <iosfwd>
#include <string_view>

#include "run_context.h"

// Reads ctx.data_name to its end into a DataBuffer (bytes unchanged, never
// relying on the file's size, so a FIFO works too). A file that cannot be
// opened or read ends the run with "Cannot open data-file (%s)...", 10.
DataBuffer load_data_file(const RunContext& ctx);

// Sets `marks` from the value of an I option: the presets DKB, QRT, VORT
// (first three letters, any case) and the default pair for an empty value
// print their message on `out`; any other value of L characters gives its
// first L / 2 characters and the next L / 2, a one-character value leaving
// the marks as they were.
void select_comment_marks(std::string_view value, CommentMarks& marks,
                          std::ostream& out);

// Returns 0 when no comment begins at position p of `data`, otherwise the
// number of bytes from p through the last byte of the comment's end mark.
// The end mark is searched from p itself. No comment is recognised while
// skip_comments is clear or the marks are empty. A comment without an end
// mark ends the run with status 5.
std::size_t comment_length_at(const RunContext& ctx, std::string_view data,
                              std::size_t p);

// Returns the first position from p on that holds a '#' or may begin a
// comment (the first byte of comment_start), or data.size() if none.
// The passes use it to skip ordinary text quickly.
std::size_t next_mark_or_comment(const RunContext& ctx, std::string_view data,
                                 std::size_t p);

#endif  // KORVEL_DATA_BUFFER_H_
