// frame_list: the grammar of a frame list, and the lists it refuses.
#include "common/frame_list.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

namespace {

TEST(FrameListTest, ListsThatCannotBeRead) {
  for (const char* list :
       {"", ",", "1,", ",1", "1,,2", "3-1", "1-3:0", "x", "1 ", "1-", "-1",
        "1:2", "1-3:", "1-3:2:1", "2-3-4", "+1", "1.5"}) {
    SCOPED_TRACE(list);
    EXPECT_FALSE(read_frame_list(list).has_value());
  }
  // The first item that cannot be read, for the message.
  const struct {
    const char* list;
    const char* item;
  } first_bad[] = {
      {"", ""}, {"1,,2", ""}, {"2,3-1,x", "3-1"}, {"1,2-y", "2-y"}};
  for (const auto& c : first_bad) {
    SCOPED_TRACE(c.list);
    std::string_view bad = "unset";
    EXPECT_FALSE(read_frame_list(c.list, &bad).has_value());
    EXPECT_EQ(c.item, bad);
  }
}

}  // namespace

}  // namespace korvel
