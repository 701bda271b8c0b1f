// The table path of three decimals, compared with the general formatter:
// every 97th bit pattern of all 2^32 floats, and the floats nearest each
// tie of the table's range, (k + 0.5) / 1000 for k below 10^6, and its
// ends, with both signs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/value_text.h"

namespace korvel {

namespace {

// Counts a value whose two texts differ, and reports the first few.
void compare(float value, std::uint64_t& differ) {
  char table[max_value_text];
  char general[max_value_text];
  const std::size_t a = write_value_text(value, 3, table);
  const std::size_t b = write_value_text_general(value, 3, general);
  if (a == b && std::memcmp(table, general, a) == 0) return;
  if (++differ <= 5) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    ADD_FAILURE() << "bits " << std::hex << bits << ": table "
                  << std::string_view(table, a) << ", general "
                  << std::string_view(general, b);
  }
}

// `value` and its `count` neighbours on each side, with both signs.
void compare_around(float value, int count, std::uint64_t& differ) {
  float below = value;
  float above = value;
  for (int k = 0; k <= count; ++k) {
    for (float v : {below, above}) {
      compare(v, differ);
      compare(-v, differ);
    }
    below = std::nextafter(below, 0.0f);
    above = std::nextafter(above, 1e30f);
  }
}

TEST(ValueTextTableTest, ThreeDecimalsByTableAsTheGeneralFormatter) {
  std::uint64_t differ = 0;
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 97) {
    const std::uint32_t pattern = static_cast<std::uint32_t>(bits);
    float value;
    std::memcpy(&value, &pattern, sizeof value);
    compare(value, differ);
  }
  for (std::uint32_t k = 0; k < 1000000; ++k) {
    compare_around(static_cast<float>((k + 0.5) / 1000), 3, differ);
  }
  for (float edge : {0.0f, 1e-45f, 1.17549435e-38f, 0.0005f, 1.0f, 999.9995f,
                     1000.0f, 1024.0f, 1e30f, INFINITY, NAN}) {
    compare_around(edge, 8, differ);
  }
  EXPECT_EQ(0u, differ);
}

}  // namespace

}  // namespace korvel
