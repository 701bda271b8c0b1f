// The array file's fast path for short plain values, compared with the
// plain reader (std::from_chars) on every value it can take: every digits
// worth 0 to 2^24 with 0 to 7 decimals, at most 7 digits each side.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/number_syntax.h"

namespace korvel {

namespace {

TEST(ShortValuesTest, EveryShortValueAsFromChars) {
  std::uint64_t taken = 0;
  std::uint64_t differ = 0;
  char text[64];
  for (std::uint32_t digits = 0; digits <= (1u << 24); ++digits) {
    for (int decimals = 0; decimals <= 7; ++decimals) {
      // digits / 10^decimals written with exactly `decimals` decimals.
      char raw[16];
      auto [raw_end, ec] = std::to_chars(raw, raw + sizeof raw, digits);
      int length = static_cast<int>(raw_end - raw);
      char* p = text;
      if (length <= decimals) {
        *p++ = '0';
        if (decimals > 0) *p++ = '.';
        for (int k = length; k < decimals; ++k) *p++ = '0';
        std::memcpy(p, raw, static_cast<std::size_t>(length));
        p += length;
      } else {
        const int integer = length - decimals;
        std::memcpy(p, raw, static_cast<std::size_t>(integer));
        p += integer;
        if (decimals > 0) {
          *p++ = '.';
          std::memcpy(p, raw + integer, static_cast<std::size_t>(decimals));
          p += decimals;
        }
      }
      const char* end = p;
      std::memset(p, ' ', 40);
      float fast = 0;
      const std::size_t read = read_short_value(text, fast);
      if (read == 0) continue;
      ++taken;
      float plain = 0;
      std::from_chars(text, end, plain);
      if (read != static_cast<std::size_t>(end - text) ||
          std::memcmp(&fast, &plain, sizeof fast) != 0) {
        if (++differ <= 5)
          ADD_FAILURE() << std::string(text,
                                       static_cast<std::size_t>(end - text));
      }
    }
  }
  EXPECT_EQ(0u, differ);
  // Every digits with 1 to 7 decimals, and the integers of 7 digits.
  EXPECT_GT(taken, 100000000u);
}

}  // namespace

}  // namespace korvel
