// array_value: the grammar of one value of the array file: a number (an
// optional sign, digits with an optional point, at least one digit, an
// optional exponent) or, with --text, a text in double quotes. The plain
// reader (std::from_chars) and its one fast path for short plain values,
// the text reader, and what a diagnostic quotes where no value stands.
#ifndef KORVEL_KORVEL_ARRAY_VALUE_H_
#define KORVEL_KORVEL_ARRAY_VALUE_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "common/buffered_input.h"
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

// Reads the decimal digits that begin at `p`, up to eight of them, as
// their number; returns how many there are, 8 for eight or more. The eight
// bytes from `p` must be readable.
inline int read_digit_word(const char* p, std::uint64_t& number) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  // A byte's high bit is set where it is no digit; bytes after the first
  // such one may be set wrongly, and are not looked at.
  const std::uint64_t other =
      ((word - ones * '0') | (word + ones * (0x80 - '9' - 1))) & (ones * 0x80);
  const int count = other ? std::countr_zero(other) / 8 : 8;
  if (count == 0 || count == 8) {
    number = 0;
    return count;
  }
  // The digits moved to the top bytes, as an eight-digit number with
  // leading zeros, then combined pairwise.
  std::uint64_t v = (word - ones * '0') << (8 * (8 - count));
  v = (v * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FFull;
  v = (v * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFFull;
  number = (v * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
  return count;
}

// The fast path of the value reader, the one beside the plain reader: eight
// digits at a time without a branch per digit, and one double product in
// place of a division (its gain is in the README's Performance section). Reads
// a value of the short plain form at `text` (no sign; at most 7 digits before
// the point and at most 7 after it, at least one in all, worth at most 2^24; no
// exponent), of which 32 bytes must be readable. Returns the bytes read,
// or 0, having read nothing, for a value of any other form. The test
// EveryShortValueAsFromChars compares it with the plain reader on every
// value it takes.
inline std::size_t read_short_value(const char* text, float& value) {
  std::uint64_t integer;
  const int integer_digits = read_digit_word(text, integer);
  if (integer_digits > 7) return 0;
  const char* p = text + integer_digits;
  std::uint64_t fraction = 0;
  int decimals = 0;
  if (*p == '.') {
    decimals = read_digit_word(p + 1, fraction);
    if (decimals > 7) return 0;
    p += 1 + decimals;
  }
  static constexpr std::uint64_t powers[] = {1,     10,     100,     1000,
                                             10000, 100000, 1000000, 10000000};
  const std::uint64_t digits = integer * powers[decimals] + fraction;
  if (integer_digits + decimals == 0 || *p == 'e' || *p == 'E' ||
      digits > (std::uint64_t{1} << 24)) {
    return 0;
  }
  // digits / 10^decimals is never a tie between two floats, and lies at
  // least 2^-47 of itself away from one, so a double product, within
  // 2^-52 of it, rounds to the same float as the exact quotient (the
  // test ShortValuesAsFromChars checks every digits and decimals).
  static constexpr double inverse_powers[] = {1e0,  1e-1, 1e-2, 1e-3,
                                              1e-4, 1e-5, 1e-6, 1e-7};
  value = static_cast<float>(static_cast<double>(digits) *
                             inverse_powers[decimals]);
  return static_cast<std::size_t>(p - text);
}

// The bytes that must be readable at the text of read_signed_short_value.
inline constexpr std::size_t short_value_room = 33;

// Reads a value of the short plain form with its optional sign at `text`,
// of which short_value_room bytes must be readable. Returns the bytes read,
// or 0, having read nothing, for a value of any other form.
inline std::size_t read_signed_short_value(const char* text, float& value) {
  const bool negative = text[0] == '-';
  const std::size_t sign = text[0] == '+' || negative;
  const std::size_t length = read_short_value(text + sign, value);
  if (length == 0) return 0;
  if (negative) value = -value;
  return sign + length;
}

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

// Reads a text at the next byte, which is '"': the bytes up to the next '"'
// that no backslash escapes, on the same line, into `text` (replacing what
// it held); \" stands for " and \\ for \, any other byte for itself. Returns
// false and fills `bad` at the opening quote when a line end (LF, or the CR
// of a CR LF) or the end of the file comes first.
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
