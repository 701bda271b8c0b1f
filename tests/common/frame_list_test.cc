// frame_list: --frames lists read into their scenes, and bad lists.
#include "common/frame_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace korvel {

namespace {

struct GoodList {
  const char* list;
  std::int32_t scene_count;
  std::vector<std::int64_t> scenes;
};

const GoodList kGoodLists[] = {
    {"1", 1, {1}},
    {"3,1", 3, {1, 3}},
    {"2-4", 5, {2, 3, 4}},
    {"1-10:3", 10, {1, 4, 7, 10}},
    {"1-9:3", 9, {1, 4, 7}},
    {"2-2:5", 2, {2}},
    {"1-5:2,2-5:2,3", 5, {1, 2, 3, 4, 5}},
    {"007", 7, {7}},
    {"1-3:5", 3, {1}},
};

TEST(FrameListTest, ScenesOnceInIncreasingOrder) {
  for (const GoodList& c : kGoodLists) {
    SCOPED_TRACE(c.list);
    FrameList frames;
    read_frames_option(c.list, frames);
    const SceneList scenes(frames, c.scene_count);
    std::vector<std::int64_t> got;
    for (std::size_t i = 0; i < scenes.size(); ++i) got.push_back(scenes[i]);
    EXPECT_EQ(c.scenes, got);
  }
}

TEST(FrameListTest, WithoutFramesEveryScene) {
  EXPECT_EQ(4u, SceneList(FrameList(), 4).size());
  EXPECT_EQ(4, SceneList(FrameList(), 4)[3]);
  EXPECT_EQ(0u, SceneList(FrameList(), 0).size());
  EXPECT_EQ(0u, SceneList(FrameList(), -3).size());
}

TEST(FrameListTest, NumbersOutOfRangeEndTheRun) {
  for (const char* list :
       {"0", "4", "1,4", "2-4", "1-4:5", "0-1", "99999999999999999999999"}) {
    SCOPED_TRACE(list);
    FrameList frames;
    read_frames_option(list, frames);
    Outcome got = capture([&](std::ostream&) { check_frames(frames, 3); });
    EXPECT_EQ(1, got.status);
  }
}

TEST(FrameListTest, ListsThatCannotBeRead) {
  for (const char* list :
       {"", ",", "1,", ",1", "1,,2", "3-1", "1-3:0", "x", "1 ", "1-", "-1",
        "1:2", "1-3:", "1-3:2:1", "2-3-4", "+1", "1.5"}) {
    SCOPED_TRACE(list);
    EXPECT_FALSE(read_frame_list(list).has_value());
  }
}

}  // namespace

}  // namespace korvel
