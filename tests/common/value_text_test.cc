// value_text: a value's exact decimal text with 0 to 9 decimals.
#include "common/value_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace korvel {

namespace {

struct ValueCase {
  float value;
  const char* text;
};

const ValueCase kValues[] = {
    {2.5f, "2.500"},
    {0.1f, "0.100"},
    {-0.125f, "-0.125"},
    {2.0005f, "2.000"},  // the float lies below the half
    {1.2345f, "1.235"},  // the float lies above the half
    {0.0625f, "0.063"},  // exact halves round away from zero
    {-0.0625f, "-0.063"},
    {-0.0004f, "-0.000"},  // below zero keeps its sign
    {-0.0f, "0.000"},
    {0.0f, "0.000"},
    {1000000.0f, "1000000.000"},
    {0.9995f, "0.999"},
    {0.9996f, "1.000"},  // rounding carries into the integer part
    {-999.9995f, "-1000.000"},
    {8388607.5f, "8388607.500"},
    {16777217.0f, "16777216.000"},
    {1e20f, "100000002004087734272.000"},
    {FLT_MAX, "340282346638528859811704183484516925440.000"},
    {-FLT_MAX, "-340282346638528859811704183484516925440.000"},
    {std::numeric_limits<float>::denorm_min(), "0.000"},
    {-std::numeric_limits<float>::denorm_min(), "-0.000"},
    {FLT_MIN, "0.000"},
};

TEST(ValueTextTest, ExactValueRoundedToThousandths) {
  for (const ValueCase& c : kValues) {
    SCOPED_TRACE(c.text);
    std::string text = "x";
    append_value_text(c.value, text);
    EXPECT_EQ(std::string("x") + c.text, text);
  }
}

struct DecimalsCase {
  float value;
  int decimals;
  const char* text;
};

const DecimalsCase kDecimals[] = {
    // Exact ties round away from zero.
    {0.5f, 0, "1"},
    {2.5f, 0, "3"},
    {-2.5f, 0, "-3"},
    {0.25f, 1, "0.3"},
    {-0.75f, 1, "-0.8"},
    {0.0078125f, 6, "0.007813"},  // 1/128
    {-0.0234375f, 6, "-0.023438"},
    {0.0009765625f, 9, "0.000976563"},  // 1/1024
    {0.05f, 1, "0.1"},                  // the float lies above the half
    {2.4999998f, 0, "2"},
    // Below zero keeps its sign, also when it rounds to zero.
    {-0.4f, 0, "-0"},
    {-0.04f, 1, "-0.0"},
    {-4e-7f, 6, "-0.000000"},
    {-4e-10f, 9, "-0.000000000"},
    {-std::numeric_limits<float>::denorm_min(), 9, "-0.000000000"},
    {std::numeric_limits<float>::denorm_min(), 9, "0.000000000"},
    {-0.0f, 0, "0"},
    {-0.0f, 9, "0.000000000"},
    // Rounding carries into the integer part.
    {9.5f, 0, "10"},
    {0.99999994f, 6, "1.000000"},
    {0.99999994f, 9, "0.999999940"},
    {8388607.5f, 0, "8388608"},
    {8388607.5f, 1, "8388607.5"},
    // 2^24 and above: every integer digit, zeros after the point.
    {16777216.0f, 0, "16777216"},
    {16777218.0f, 6, "16777218.000000"},
    {16777216.0f, 9, "16777216.000000000"},
    {9223372036854775808.0f, 9, "9223372036854775808.000000000"},  // 2^63
    {18446744073709551616.0f, 1, "18446744073709551616.0"},        // 2^64
    {1e20f, 9, "100000002004087734272.000000000"},
    {FLT_MAX, 0, "340282346638528859811704183484516925440"},
    {FLT_MAX, 1, "340282346638528859811704183484516925440.0"},
    {FLT_MAX, 6, "340282346638528859811704183484516925440.000000"},
    {-FLT_MAX, 9, "-340282346638528859811704183484516925440.000000000"},
    {1.2345f, 3, "1.235"},
};

TEST(ValueTextTest, AnyDecimalsFromZeroToNine) {
  for (const DecimalsCase& c : kDecimals) {
    SCOPED_TRACE(std::string(c.text) + " with " + std::to_string(c.decimals));
    char out[max_value_text];
    std::size_t length = write_value_text(c.value, c.decimals, out);
    EXPECT_EQ(c.text, std::string(out, length));
  }
}

// The value text the plainest way: glibc prints the exact binary value (a
// float's expansion ends within 150 decimals), whose digits are then
// rounded at the last decimal kept, a tie away from zero.
std::string exact_digits_rounded(float value, int decimals) {
  char exact[400];
  std::snprintf(exact, sizeof exact, "%.160f", static_cast<double>(value));
  std::string digits = exact[0] == '-' ? exact + 1 : exact;
  const std::size_t point = digits.find('.');
  bool round_up = digits[point + 1 + decimals] >= '5';
  digits.resize(decimals ? point + 1 + decimals : point);
  for (std::size_t k = digits.size(); round_up && k-- > 0;) {
    if (digits[k] == '.') continue;
    round_up = digits[k] == '9';
    digits[k] = round_up ? '0' : static_cast<char>(digits[k] + 1);
  }
  if (round_up) digits.insert(digits.begin(), '1');
  return std::signbit(value) && value != 0 ? "-" + digits : digits;
}

TEST(ValueTextTest, MatchesTheExactDigitsForEveryCountOfDecimals) {
  // Floats of every exponent from random bits, and ties of each count of
  // decimals: odd multiples of 2^-(D+1), where the D decimals end in 5.
  std::vector<float> values;
  std::uint64_t state = 12;
  while (values.size() < 6000) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::uint32_t bits = static_cast<std::uint32_t>(state >> 32);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
  }
  for (int d = 0; d <= max_decimals; ++d) {
    for (int k = 1; k < 400; k += 2) {
      values.push_back(std::ldexp(static_cast<float>(k), -(d + 1)));
      values.push_back(-std::ldexp(static_cast<float>(k * 977), -(d + 1)));
    }
  }
  for (float value : values) {
    for (int d = 0; d <= max_decimals; ++d) {
      char out[max_value_text];
      std::size_t length = write_value_text(value, d, out);
      ASSERT_EQ(exact_digits_rounded(value, d), std::string(out, length))
          << "value " << value << ", " << d << " decimals";
    }
  }
}

}  // namespace

}  // namespace korvel
