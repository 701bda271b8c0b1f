#include "value_text.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

using uint128 = unsigned __int128;

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "7475767778798081828384858687888990919293949596979899";

// Writes the decimal digits of `number` that end at `end`; returns where
// they begin.
char* put_decimal_before(char* end, std::uint64_t number) {
  while (number >= 100) {
    end -= 2;
    std::memcpy(end, digit_pairs + 2 * (number % 100), 2);
    number /= 100;
  }
  if (number >= 10) {
    end -= 2;
    std::memcpy(end, digit_pairs + 2 * number, 2);
  } else {
    *--end = static_cast<char>('0' + number);
  }
  return end;
}

char* put_decimal_before(char* end, uint128 number) {
  while (number > UINT64_MAX) {
    *--end = static_cast<char>('0' + static_cast<int>(number % 10));
    number /= 10;
  }
  return put_decimal_before(end, static_cast<std::uint64_t>(number));
}

// The number of decimal digits of `number`.
int decimal_length(std::uint64_t number) {
  int length = 1;
  for (; number >= 100; number /= 100) length += 2;
  return length + (number >= 10);
}

// Writes the value text of the integer `whole` and `thousandths` at `out`,
// a '-' first when `negative`; returns its end.
char* put_value_text(char* out, bool negative, std::uint64_t whole,
                     std::uint64_t thousandths) {
  *out = '-';
  out += negative;
  out += decimal_length(whole);
  put_decimal_before(out, whole);
  out[0] = '.';
  out[1] = static_cast<char>('0' + thousandths / 100);
  std::memcpy(out + 2, digit_pairs + 2 * (thousandths % 100), 2);
  return out + 4;
}

}  // namespace

std::size_t write_value_text(float value, char* out) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 31) != 0;
  const int exponent_bits = static_cast<int>((bits >> 23) & 0xFF);
  const std::uint32_t fraction_bits = bits & 0x7FFFFF;
  // value = mantissa * 2^exponent exactly.
  const std::uint64_t mantissa =
      exponent_bits ? (fraction_bits | 0x800000u) : fraction_bits;
  const int exponent = (exponent_bits ? exponent_bits : 1) - 150;
  const bool minus = negative && mantissa != 0;
  if (exponent < 0) {
    // mantissa * 1000 stays below 2^34, so the value in thousandths, a
    // tie rounded up, is exact in 64 bits; from a shift of 64 on it is 0.
    const int shift = -exponent;
    const std::uint64_t in_thousandths =
        shift < 64
            ? (mantissa * 1000 + (std::uint64_t{1} << (shift - 1))) >> shift
            : 0;
    return static_cast<std::size_t>(put_value_text(out, minus,
                                                   in_thousandths / 1000,
                                                   in_thousandths % 1000) -
                                    out);
  }
  if (exponent <= 40) {
    return static_cast<std::size_t>(
        put_value_text(out, minus, mantissa << exponent, 0) - out);
  }
  if (exponent_bits == 0xFF) {
    const char* text = fraction_bits ? "nan" : (negative ? "-inf" : "inf");
    std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return length;
  }
  // At least 2^64: every digit from 128-bit arithmetic.
  char digits[max_value_text];
  char* end = digits + sizeof digits;
  std::memcpy(end - 4, ".000", 4);
  char* begin =
      put_decimal_before(end - 4, static_cast<uint128>(mantissa) << exponent);
  if (minus) *--begin = '-';
  std::memcpy(out, begin, static_cast<std::size_t>(end - begin));
  return static_cast<std::size_t>(end - begin);
}

void append_value_text(float value, std::string& text) {
  char buffer[max_value_text];
  text.append(buffer, write_value_text(value, buffer));
}
