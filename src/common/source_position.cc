/*
 * Turns a byte offset into a line and column, makes input bytes printable, and joins such pieces
 * into one message line.
 */
#include "common/source_position.h"

#include <algorithm>

#include "common/run_end.h"
#include "common/text.h"

namespace korvel {

SourcePosition position_at(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, offset);
  // npos + 1 wraps to 0, the start of the first line. For "ab\ncd" and offset 4, line_start is 3
  // and the column 2.
  const std::size_t line_start = before.rfind('\n') + 1;  // 0 for none
  return {1 + std::count(before.begin(), before.end(), '\n'),
          static_cast<long long>(before.size() - line_start) + 1};
}

std::string quoted(std::string_view bytes, std::size_t longest) {
  std::string text = "'";
  for (char c : bytes.substr(0, longest)) {
    // As a signed char, a byte from 0x80 up would be negative and pass for a control byte;
    // unsigned, it is kept as it is.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else if (c == '\r') {
      text += "\\r";
    } else if (u < 0x20 || u == 0x7f) {
      text += format("\\x%02X", u);
    } else {
      text += c;
    }
  }
  if (bytes.size() > longest) text += "...";
  return text + "'";
}

std::string position_line(std::string_view program, std::string_view file,
                          SourcePosition at, std::string_view what) {
  std::string line(program);
  line.append(": ").append(file);
  line += format(":%lld:%lld: ", at.line, at.column);
  line.append(what).push_back('\n');
  return line;
}

}  // namespace korvel
