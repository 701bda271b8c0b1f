// decimal_count: digits read as a 32-bit count, leading zeros and all.
#include "common/count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace korvel {

namespace {

// The sign is passed apart from the digits because the limits differ by one: 2147483648 is a count
// only when negative. No value means out of range.
struct CountCase {
  const char* digits;
  bool negative;
  std::optional<std::int32_t> count;
};

// The size of the number decides, not the number of digits: 23 digits that end in 12 after zeros
// still give -12. No digits at all read as 0.
const CountCase kCounts[] = {
    {"0", false, 0},
    {"0003", false, 3},
    {"2147483647", false, 2147483647},
    {"2147483648", false, std::nullopt},
    {"2147483648", true, -2147483647 - 1},
    {"2147483649", true, std::nullopt},
    {"99999999999999999999999", false, std::nullopt},
    {"00000000000000000000012", true, -12},
    {"", false, 0},
};

TEST(ReadCountTest, ThirtyTwoBitRangeWithLeadingZeros) {
  for (const CountCase& c : kCounts) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(c.count, read_count(c.digits, c.negative));
  }
}

// Held unsigned, like the limit and the number they are compared with.
constexpr std::uint64_t int64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t uint64_max = std::numeric_limits<std::uint64_t>::max();

// length counts the leading digits, zeros included, and number is held at largest once beyond is
// true: "101" with a limit of 100 gives 3, 100 and true.
struct DigitsCase {
  const char* text;
  std::uint64_t largest;
  std::size_t length;
  std::uint64_t number;
  bool beyond;
};

// The last row is one above what 64 bits hold, so a sum that wrapped round to 0 would fail it.
const DigitsCase kDigits[] = {
    {"", 10, 0, 0, false},
    {"x1", 10, 0, 0, false},
    {"0012-3", 100, 4, 12, false},
    {"100", 100, 3, 100, false},
    {"101", 100, 3, 100, true},
    {"0", 0, 1, 0, false},
    {"9", 8, 1, 8, true},
    {"9223372036854775807", int64_max, 19, int64_max, false},
    {"9223372036854775808", int64_max, 19, int64_max, true},
    // Every digit is read past the point where the number grew too large.
    {"99999999999999999999999:2", int64_max, 23, int64_max, true},
    {"18446744073709551615", uint64_max, 20, uint64_max, false},
    {"18446744073709551616", uint64_max, 20, uint64_max, true},
};

TEST(ReadCountTest, DigitsUpToTheFirstOtherByteAndTheLargest) {
  for (const DigitsCase& c : kDigits) {
    SCOPED_TRACE(c.text);
    const CountDigits got = read_count_digits(c.text, c.largest);
    EXPECT_EQ(c.length, got.length);
    EXPECT_EQ(c.number, got.number);
    EXPECT_EQ(c.beyond, got.beyond);
  }
}

}  // namespace

}  // namespace korvel
