/*
 * Converts between a text and its quoted form, reading through read_quoted_text.
 */
#include "common/quoted_text.h"

namespace korvel {

std::string unquoted_text(std::string_view quoted, std::size_t& close) {
  std::string text;
  Input in(quoted);
  const bool closed = read_quoted_text(in, QuotedBytes::as_meant, [&](int c) {
    text.push_back(static_cast<char>(c));
  });
  // A closing quote has been read too, so `closed` takes one off: "ab" with its quotes gives 4 - 0
  // - 1 = 3.
  close = quoted.size() - in.ahead().size() - closed;
  return text;
}

std::string quoted_text(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace korvel
