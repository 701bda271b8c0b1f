// decimal_count: digits read as a 32-bit count, leading zeros and all.
#include "common/count.h"

#include <gtest/gtest.h>

#include <optional>

namespace korvel {

namespace {

struct CountCase {
  const char* digits;
  bool negative;
  std::optional<std::int32_t> count;
};

const CountCase kCounts[] = {
    {"0", false, 0},
    {"0003", false, 3},
    {"2147483647", false, 2147483647},
    {"2147483648", false, std::nullopt},
    {"2147483648", true, -2147483647 - 1},
    {"2147483649", true, std::nullopt},
    {"99999999999999999999999", false, std::nullopt},
    {"00000000000000000000012", true, -12},
};

TEST(DecimalCountTest, ThirtyTwoBitRangeWithLeadingZeros) {
  for (const CountCase& c : kCounts) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(c.count, decimal_count(c.digits, c.negative));
  }
}

}  // namespace

}  // namespace korvel
