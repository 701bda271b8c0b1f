// number_syntax: the one scanner of a number's text, for the values of
// korvel's array file and of korvel-keys' key file: an optional sign, digits
// with an optional point (at least one digit in all), then an optional
// exponent: 'e' or 'E', an optional sign, digits. Where the two files
// differ is a parameter: what an exponent marker without digits means, and
// whether the number reads as a float or a double. Beside the scanner, the
// array file's fast path for short plain values, and the float range of a
// number's text.
#ifndef KORVEL_COMMON_NUMBER_SYNTAX_H_
#define KORVEL_COMMON_NUMBER_SYNTAX_H_

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#include "common/buffered_input.h"

namespace korvel {

// What an 'e' or 'E' that no exponent digit follows means after a number.
enum class BareExponent {
  // The array file's: the number ends before it, and the marker and its
  // sign are read with the number and add nothing ("1e" is 1).
  dropped,
  // The key file's: the text is no number.
  refused,
};

// What scan_number found.
struct NumberScan {
  std::size_t length = 0;  // of the number's text; 0 where none stands
  std::size_t read = 0;    // the bytes read
};

// Reads the number that begins at the next byte of `in`, up to the first
// byte that cannot continue it. Where no digit comes, the sign and point
// before it are read all the same, and length is 0. Inline, as the array
// file's plain reader calls it for every value it reads.
inline NumberScan scan_number(Input& in, BareExponent bare) {
  NumberScan scan;
  int c = in.peek();
  auto take = [&] {
    in.advance();
    ++scan.read;
    c = in.peek();
  };
  if (c == '+' || c == '-') take();
  bool digits = false;
  while (is_digit(c)) {
    digits = true;
    take();
  }
  if (c == '.') {
    take();
    while (is_digit(c)) {
      digits = true;
      take();
    }
  }
  if (!digits) return scan;
  scan.length = scan.read;
  if (c == 'e' || c == 'E') {
    take();
    if (c == '+' || c == '-') take();
    if (is_digit(c)) {
      while (is_digit(c)) take();
      scan.length = scan.read;
    } else if (bare == BareExponent::refused) {
      scan.length = 0;
    }
  }
  return scan;
}

// Same as above on the start of `text`.
NumberScan scan_number(std::string_view text, BareExponent bare);

// Whether the number written in `number` (a number's text as scan_number
// finds it whole) lies beyond the float range: its nearest float is
// infinite. A number too small for a float is within it (it reads as zero).
bool beyond_float_range(std::string_view number);

// How a number's text reads as a float.
enum class FloatFit {
  fits,          // its nearest float, zero with its sign for one too small
  beyond_range,  // its nearest float is infinite (beyond_float_range)
  unreadable,    // the text is not a number as scan_number finds it whole
};

// `number` without its '+', as std::from_chars takes it (the '-' it reads
// itself).
inline std::string_view without_plus(std::string_view number) {
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  return number;
}

// Reads `number` as its nearest float into `value`, as the array file's
// values are read. Inline, as scan_number is.
inline FloatFit read_float(std::string_view number, float& value) {
  const std::string_view digits = without_plus(number);
  value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range) {
    if (beyond_float_range(number)) return FloatFit::beyond_range;
    value = number.front() == '-' ? -0.0f : 0.0f;
    return FloatFit::fits;
  }
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return FloatFit::unreadable;
  }
  return FloatFit::fits;
}

// Returns `number`, a number's text as scan_number finds it whole, as the
// nearest double, as the key file's values are read: infinite beyond the
// double range, zero below it.
double read_double(std::string_view number);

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

// The fast path of the array file's value reader, the one beside the plain
// scanner and read_float: eight digits at a time without a branch per
// digit, and one double product in place of a division (its gain is in the
// README's Performance section). Reads a value of the short plain form at
// `text` (no sign; at most 7 digits before the point and at most 7 after
// it, at least one in all, worth at most 2^24; no exponent), of which 32
// bytes must be readable. Returns the bytes read, or 0, having read
// nothing, for a value of any other form. The test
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
  // test EveryShortValueAsFromChars checks every digits and decimals).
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

}  // namespace korvel

#endif  // KORVEL_COMMON_NUMBER_SYNTAX_H_
