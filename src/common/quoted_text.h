// quoted_text: a text in double quotes, as korvel's array file holds one
// (with --text) and korvel-keys' key file and array file write one: the
// bytes between two '"' on one line, \" standing for " and \\ for \, and
// any other byte, a '\' before any other byte too, for itself. The one
// reading and the one writing of such a text.
#ifndef KORVEL_COMMON_QUOTED_TEXT_H_
#define KORVEL_COMMON_QUOTED_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "common/buffered_input.h"

namespace korvel {

// What read_quoted_text hands on of the bytes it reads.
enum class QuotedBytes {
  // Every byte read, the quotes and each escaping '\' too, each before the
  // input moves past it, so that `take` may end the run before more is
  // read.
  as_written,
  // The bytes of the text: an escape as the byte it stands for.
  as_meant,
};

// Reads the text in double quotes that begins at the next byte of `in`, a
// '"', up to and with its closing quote, and calls take(c) with the bytes
// that `what` says, in turn, as it reads them. Returns false, having read
// up to the line's end (LF, which it leaves unread) or the file's, where
// one comes before the closing quote.
template <typename Take>
bool read_quoted_text(Input& in, QuotedBytes what, Take&& take) {
  const bool as_written = what == QuotedBytes::as_written;
  if (as_written) take('"');
  in.advance();
  for (;;) {
    int c = in.peek();
    if (c < 0 || c == '\n') return false;
    if (as_written) take(c);
    in.advance();
    if (c == '"') return true;
    if (c == '\\') {
      const int next = in.peek();
      if (next == '"' || next == '\\') {
        if (as_written) take(next);
        in.advance();
        c = next;
      }
    }
    if (!as_written) take(c);
  }
}

// The text that `quoted` holds from its first byte, a '"', up to its
// closing quote, as read_quoted_text reads it; `close` is set to the
// closing quote's offset, or to where the reading stopped without one.
std::string unquoted_text(std::string_view quoted, std::size_t& close);

// `text` between double quotes, each '"' and '\' in it after a '\', as
// read_quoted_text reads it back.
std::string quoted_text(std::string_view text);

}  // namespace korvel

#endif  // KORVEL_COMMON_QUOTED_TEXT_H_
