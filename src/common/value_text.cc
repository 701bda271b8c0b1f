#include "common/value_text.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace korvel {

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

constexpr std::uint64_t power_of_ten(int exponent) {
  std::uint64_t power = 1;
  for (int k = 0; k < exponent; ++k) power *= 10;
  return power;
}

// Writes the D digits of `fraction`, which is below 10^D, at `out`.
template <int D>
void put_decimals(char* out, std::uint64_t fraction) {
  char* end = out + D;
  for (int k = D; k >= 2; k -= 2) {
    end -= 2;
    std::memcpy(end, digit_pairs + 2 * (fraction % 100), 2);
    fraction /= 100;
  }
  if constexpr (D % 2 != 0) *--end = static_cast<char>('0' + fraction);
}

// Writes the value text of the integer `whole` and the D decimals of
// `fraction` at `out`, a '-' first when `negative`; returns its end.
template <int D>
char* put_value_text(char* out, bool negative, std::uint64_t whole,
                     std::uint64_t fraction) {
  *out = '-';
  out += negative;
  out += decimal_length(whole);
  put_decimal_before(out, whole);
  if constexpr (D > 0) {
    out[0] = '.';
    put_decimals<D>(out + 1, fraction);
    out += 1 + D;
  }
  return out;
}

// The value text with D decimals. Each count of decimals has its own copy,
// so that every division by a power of ten is by a constant.
template <int D>
std::size_t write_text(float value, char* out) {
  constexpr std::uint64_t unit = power_of_ten(D);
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
    // mantissa * 10^D stays below 2^54, so the value in units of the last
    // decimal, a tie rounded up, is exact in 64 bits; from a shift of 64
    // on it is 0.
    const int shift = -exponent;
    const std::uint64_t in_units =
        shift < 64
            ? (mantissa * unit + (std::uint64_t{1} << (shift - 1))) >> shift
            : 0;
    return static_cast<std::size_t>(
        put_value_text<D>(out, minus, in_units / unit, in_units % unit) - out);
  }
  if (exponent <= 40) {
    return static_cast<std::size_t>(
        put_value_text<D>(out, minus, mantissa << exponent, 0) - out);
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
  char* point = end;
  if constexpr (D > 0) {
    point -= D + 1;
    point[0] = '.';
    std::memset(point + 1, '0', D);
  }
  char* begin =
      put_decimal_before(point, static_cast<uint128>(mantissa) << exponent);
  if (minus) *--begin = '-';
  std::memcpy(out, begin, static_cast<std::size_t>(end - begin));
  return static_cast<std::size_t>(end - begin);
}

// The texts of 0 to 999 for the table path: `whole` holds up to three
// digits and, in its last byte, their count; `fraction` a point and three
// digits. 8 KB, so both stay in the first-level cache.
struct SmallTexts {
  char whole[1000][4];
  char fraction[1000][4];
};

constexpr SmallTexts make_small_texts() {
  SmallTexts texts{};
  for (int n = 0; n < 1000; ++n) {
    const char digits[3] = {static_cast<char>('0' + n / 100),
                            static_cast<char>('0' + n / 10 % 10),
                            static_cast<char>('0' + n % 10)};
    const int length = n >= 100 ? 3 : n >= 10 ? 2 : 1;
    for (int k = 0; k < length; ++k) {
      texts.whole[n][k] = digits[3 - length + k];
    }
    texts.whole[n][3] = static_cast<char>(length);
    texts.fraction[n][0] = '.';
    for (int k = 0; k < 3; ++k) texts.fraction[n][k + 1] = digits[k];
  }
  return texts;
}

constexpr SmallTexts small_texts = make_small_texts();

// The value text with three decimals by table for the common range, a
// magnitude below 999.9995: its units of 0.001, made exactly as
// write_text<3> makes them, come to below 10^6, and their whole part and
// decimals are each copied from small_texts with one 4-byte move. Any
// other value goes to write_text<3>.
std::size_t write_text_3_by_table(float value, char* out) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int exponent_bits = static_cast<int>((bits >> 23) & 0xFF);
  // Below 2^10 (exponent_bits < 137): the shift is at least 14.
  if (exponent_bits >= 137) return write_text<3>(value, out);
  const std::uint32_t fraction_bits = bits & 0x7FFFFF;
  const std::uint64_t mantissa =
      exponent_bits ? (fraction_bits | 0x800000u) : fraction_bits;
  const int shift = 150 - (exponent_bits ? exponent_bits : 1);
  const std::uint64_t in_units =
      shift < 64
          ? (mantissa * 1000 + (std::uint64_t{1} << (shift - 1))) >> shift
          : 0;
  if (in_units >= 1000000) return write_text<3>(value, out);
  char* const begin = out;
  *out = '-';
  out += (bits >> 31) != 0 && mantissa != 0;
  const char* whole = small_texts.whole[in_units / 1000];
  std::memcpy(out, whole, 4);
  out += whole[3];
  std::memcpy(out, small_texts.fraction[in_units % 1000], 4);
  return static_cast<std::size_t>(out + 4 - begin);
}

}  // namespace

std::size_t write_value_text(float value, int decimals, char* out) {
  static constexpr std::size_t (*writers[max_decimals + 1])(float, char*) = {
      write_text<0>, write_text<1>, write_text<2>, write_text_3_by_table,
      write_text<4>, write_text<5>, write_text<6>, write_text<7>,
      write_text<8>, write_text<9>};
  return writers[decimals](value, out);
}

std::size_t write_value_text_general(float value, int decimals, char* out) {
  if (decimals == 3) return write_text<3>(value, out);
  return write_value_text(value, decimals, out);
}

void append_value_text(float value, int decimals, std::string& text) {
  char buffer[max_value_text];
  text.append(buffer, write_value_text(value, decimals, buffer));
}

}  // namespace korvel
