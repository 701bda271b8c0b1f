// value_table: texts in a value's slot, and the places of variables and
// vectors in the blocks.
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

// A block's rows stay while a variable's or a vector component's place is
// there, and go with the last of them.
TEST(ValueTableTest, AVectorsComponentsKeepTheirBlock) {
  ValueTable values;
  values.places.resize(2);
  const std::size_t first = values.add_block(3, 1);
  values.place(1, first, 0);
  values.place_vector(0, first, {0, 1, 2, 0}, 3);
  values.add_row()[2] = 7;
  ASSERT_EQ(1u, values.vectors.size());
  EXPECT_EQ(0u, values.vectors[0].variable);
  EXPECT_EQ(3u, values.vectors[0].count);
  EXPECT_EQ(ValueTable::no_block, values.places[0].block);
  EXPECT_EQ(2u, values.vectors[0].components[2].column);
  const std::size_t second = values.add_block(2, 1);
  values.place(1, second, 0);  // the vector alone keeps the first block
  EXPECT_EQ(3u, values.blocks[first].rows.size());
  values.place_vector(0, second, {1, 0, 0, 0}, 2);  // a vector again
  EXPECT_EQ(1u, values.vectors.size());
  EXPECT_EQ(2u, values.vectors[0].count);
  EXPECT_EQ(0u, values.blocks[first].rows.capacity());
  values.add_row();
  const std::size_t third = values.add_block(1, 1);
  values.place(0, third, 0);  // a column in place of the vector
  EXPECT_EQ(0u, values.vectors[0].count);
  EXPECT_EQ(third, values.places[0].block);
  EXPECT_EQ(2u, values.blocks[second].rows.size());  // variable 1's
  values.place(1, third, 0);
  EXPECT_EQ(0u, values.blocks[second].rows.capacity());
}

}  // namespace

}  // namespace korvel
