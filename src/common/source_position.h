// source_position: what korvel and korvel-keys both need to say
// FILE:LINE:COLUMN of a byte of an input file and to quote that file's text
// in a message.
#ifndef KORVEL_COMMON_SOURCE_POSITION_H_
#define KORVEL_COMMON_SOURCE_POSITION_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel {

// A place in an input file: its line and its column in bytes, both from 1.
struct SourcePosition {
  long long line = 1;
  long long column = 1;
};

// The place of byte `offset` of `text`, a whole input file: lines end at
// LF (a CR before it is the line's last byte). Counts the lines up to
// `offset`, so a diagnostic pays for it only when it is written.
SourcePosition position_at(std::string_view text, std::size_t offset);

// Bytes of an input file as a message quotes them: between single quotes,
// a control byte written as \n, \t, \r or \xNN. Only the first `longest`
// bytes are quoted, then "..." stands before the closing quote.
std::string quoted(std::string_view bytes,
                   std::size_t longest = std::string_view::npos);

// The line "PROGRAM: FILE:LINE:COLUMN: WHAT\n", joined whole (a NUL byte
// does not cut it).
std::string position_line(std::string_view program, std::string_view file,
                          SourcePosition at, std::string_view what);

}  // namespace korvel

#endif  // KORVEL_COMMON_SOURCE_POSITION_H_
