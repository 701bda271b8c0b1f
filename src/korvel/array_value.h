// array_value: the reading of one value of the array file: a number, as
// common/number_syntax scans it (an optional sign, digits with an optional
// point, at least one digit, an optional exponent), or, with --text, a text
// in double quotes. The plain reader and its one fast path for short plain
// values, the text reader, and what a diagnostic quotes where no value
// stands.
#ifndef KORVEL_KORVEL_ARRAY_VALUE_H_
#define KORVEL_KORVEL_ARRAY_VALUE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/buffered_input.h"
#include "common/number_syntax.h"
#include "common/source_position.h"

namespace korvel {

// What stands where read_value found no value.
struct BadValue {
  SourcePosition at;
  int next = -1;      // the byte that stopped the reading, -1 at the end
  std::string found;  // the bytes read there, and the rest of their word
  bool too_large = false;
  bool open_text = false;  // a text that its line or the file ended
};

// The fast path of read_value: skips the white space in the buffer, then
// reads a value of the short plain form with its sign that ends inside the
// buffer. Returns false, having read no more, for a value of any other form.
inline bool read_short(Input& in, float& value) {
  in.skip_spaces_ahead();
  const std::string_view ahead = in.ahead();
  if (ahead.size() < short_value_room) return false;
  const std::size_t length = read_signed_short_value(ahead.data(), value);
  if (length == 0) return false;
  in.skip_ahead(length);
  return true;
}

// The plain reader: skips white space, then reads one value. An 'e' that no
// exponent digit follows is consumed with its sign and adds nothing.
// Returns nothing when no value stands there or it is too large for a
// float, and then fills `bad`; a value too small for one is zero.
std::optional<float> read_plain_value(Input& in, BadValue& bad);

// Reads one value as read_plain_value does, by the fast path where it can.
inline std::optional<float> read_value(Input& in, BadValue& bad) {
  float short_value;
  if (read_short(in, short_value)) return short_value;
  return read_plain_value(in, bad);
}

// Reads a text at the next byte, which is '"', as common/quoted_text reads
// one: the bytes up to the next '"' that no backslash escapes, on the same
// line, into `text` (replacing what it held); \" stands for " and \\ for \,
// any other byte for itself. Returns false and fills `bad` at the opening
// quote when a line end (LF, a CR LF's too) or the end of the file comes
// first.
bool read_text(Input& in, std::string& text, BadValue& bad);

// What read_value_or_text found.
enum class ValueKind { number, text, none };

// Reads one value as read_value does, or, where a '"' stands after the
// white space, a text as read_text does: a number goes to `value`, a
// text's bytes to `text`. Returns none, having filled `bad`, where neither
// can be read.
inline ValueKind read_value_or_text(Input& in, float& value, std::string& text,
                                    BadValue& bad) {
  if (read_short(in, value)) return ValueKind::number;
  in.skip_spaces();
  if (in.peek() == '"') {
    return read_text(in, text, bad) ? ValueKind::text : ValueKind::none;
  }
  const std::optional<float> number = read_plain_value(in, bad);
  if (!number) return ValueKind::none;
  value = *number;
  return ValueKind::number;
}

// Reads the bytes up to the next white space, '#' or end, at most 20 of
// them, and appends them to `text` ("..." after the 20th).
void append_word(Input& in, std::string& text);

}  // namespace korvel

#endif  // KORVEL_KORVEL_ARRAY_VALUE_H_
