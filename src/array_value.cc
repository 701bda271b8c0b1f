#include "array_value.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

namespace {

// Reads the decimal digits that begin at `p`, up to eight of them, as
// their number; returns how many there are, 8 for eight or more. The eight
// bytes from `p` must be readable.
int read_digit_word(const char* p, std::uint64_t& number) {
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

}  // namespace

// Adds at most 20 bytes, however long `text` already is; a 21st is left unread and gives "...".
void append_word(Input& in, std::string& text) {
  for (int n = 0;; ++n) {
    const int c = in.peek();
    if (c < 0 || c == '#' || is_space(c)) return;
    if (n == 20) {
      text += "...";
      return;
    }
    text += static_cast<char>(c);
    in.advance();
  }
}

// The Input must stand at the opening quote, which is skipped untested.
bool read_text(Input& in, std::string& text, BadValue& bad) {
  const SourcePosition at = in.position();
  text.clear();
  in.advance();
  for (;;) {
    int c = in.peek();
    if (c == '"') {
      in.advance();
      return true;
    }
    if (c < 0 || c == '\n') break;
    in.advance();
    // Before any byte but a quote or a backslash, the backslash stays in the text.
    if (c == '\\') {
      const int next = in.peek();
      if (next == '"' || next == '\\') {
        c = next;
        in.advance();
      }
    } else if (c == '\r' && in.peek() == '\n') {
      // CR LF leaves the text unclosed, as LF does; a lone CR is kept.
      break;
    }
    text.push_back(static_cast<char>(c));
  }
  bad.at = at;
  bad.found.clear();
  bad.next = in.peek();
  bad.too_large = false;
  bad.open_text = true;
  return false;
}

std::optional<float> read_plain_value(Input& in, BadValue& bad) {
  in.skip_spaces();
  const SourcePosition at = in.position();
  in.start_token();
  std::size_t length = 0;
  int c = in.peek();
  auto take = [&] {
    in.advance();
    ++length;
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
  if (!digits) {
    bad.at = at;
    bad.found = in.end_token();
    bad.next = c;
    append_word(in, bad.found);
    return std::nullopt;
  }
  // An exponent counts only once it has a digit: "2e+" is consumed whole but read as 2.
  std::size_t number_length = length;
  if (c == 'e' || c == 'E') {
    take();
    if (c == '+' || c == '-') take();
    if (is_digit(c)) {
      while (is_digit(c)) take();
      number_length = length;
    }
  }
  std::string_view number = in.end_token().substr(0, number_length);
  std::string_view digits_text = number;
  // from_chars accepts no leading '+'.
  if (digits_text.front() == '+') digits_text.remove_prefix(1);
  float value = 0;
  auto [ptr, ec] = std::from_chars(
      digits_text.data(), digits_text.data() + digits_text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports too large and too small alike; the latter becomes a zero keeping its
    // sign, "-1e-60" giving -0.
    if (!beyond_float_range(number)) {
      return number.front() == '-' ? -0.0f : 0.0f;
    }
    bad.at = at;
    bad.found = number;
    bad.too_large = true;
    return std::nullopt;
  }
  if (ec != std::errc() || ptr != digits_text.data() + digits_text.size()) {
    bad.at = at;
    bad.found = number;
    return std::nullopt;
  }
  return value;
}

std::size_t read_short_value(const char* text, float& value) {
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
