/*
 * Converts the text of a number to a double and tells whether it is too large for a float. Both
 * conversions drop a leading plus, which std::from_chars rejects, and look again when it reports
 * out of range, since that error covers too large and too small alike. Neither checks where the
 * parsing ended.
 */
#include "common/number_syntax.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace korvel {

namespace {

// Whether `number`, which std::from_chars found outside the float range,
// lies above it rather than below it: whether its decimal exponent is
// positive.
bool above_float_range(std::string_view number) {
  std::size_t i = 0;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
  std::int64_t exponent = 0;
  bool significant = false;
  std::int64_t integer_digits = 0;
  for (; i < number.size() && is_digit(number[i]); ++i) {
    if (number[i] != '0') significant = true;
    if (significant) ++integer_digits;
  }
  // The exponent of the first significant digit: 1234.5 gives 3, 0.005 gives -3. A mantissa of
  // zeros alone returns false.
  if (significant) {
    exponent = integer_digits - 1;
  } else if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && number[i] == '0'; ++i) --exponent;
    if (i == number.size() || !is_digit(number[i])) return false;
    --exponent;
  } else {
    return false;
  }
  std::size_t e = number.find_first_of("eE");
  if (e == std::string_view::npos) return exponent > 0;
  i = e + 1;
  bool negative = number[i] == '-';
  if (number[i] == '+' || number[i] == '-') ++i;
  std::int64_t written = 0;
  for (; i < number.size(); ++i) {
    // Further digits are dropped once the value reaches 1000000000, so a long exponent cannot
    // overflow.
    if (written < 1000000000) written = written * 10 + (number[i] - '0');
  }
  // The sign is enough, as floats run out only near exponents 38 and -45: 0.001e50 gives -3 + 50 =
  // 47, above.
  return exponent + (negative ? -written : written) > 0;
}

}  // namespace

NumberScan scan_number(std::string_view text, BareExponent bare) {
  Input in(text);
  return scan_number(in, bare);
}

double read_double(std::string_view number) {
  const std::string_view digits = without_plus(number);
  double value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // On this error std::from_chars leaves value unchanged, so it would stay 0 even for an overflow.
  if (error == std::errc::result_out_of_range) {
    // strtod tells an overflow (HUGE_VAL) from an underflow (zero).
    value = std::strtod(std::string(number).c_str(), nullptr);
  }
  return value;
}

bool beyond_float_range(std::string_view number) {
  const std::string_view digits = without_plus(number);
  float value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc::result_out_of_range && above_float_range(number);
}

}  // namespace korvel
