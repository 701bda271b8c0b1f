#include "korvel/value_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <new>

namespace korvel {

namespace {

TEST(ValueTableTest, HoldsTextsUpToItsLimit) {
  ValueTable values;
  const float first = values.add_text("first");
  values.text_ends.resize(ValueTable::max_texts - 2, values.text_ends[0]);
  const float second_last = values.add_text("x");
  const float last = values.add_text("last");
  for (float value : {first, second_last, last}) {
    EXPECT_TRUE(ValueTable::is_text(value));
  }
  EXPECT_EQ("first", values.text(first));
  EXPECT_EQ("x", values.text(second_last));
  EXPECT_EQ("last", values.text(last));
  // At the limit a text kept before is still found; only a new one is
  // refused.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(second_last),
            std::bit_cast<std::uint32_t>(values.add_text("x")));
  EXPECT_THROW(values.add_text("more"), ValueTable::TooManyTexts);
  for (float number : {0.0f, -0.0f, 1.0f, -FLT_MAX, FLT_MAX, FLT_MIN,
                       std::numeric_limits<float>::infinity()}) {
    EXPECT_FALSE(ValueTable::is_text(number)) << number;
  }
}

}  // namespace

}  // namespace korvel
