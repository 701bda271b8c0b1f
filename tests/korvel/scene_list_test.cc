// The scenes that --frames picks: each once, in increasing order, from
// items that overlap in every way, against a plain reading scene by scene.
#include "korvel/scene_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "test_util.h"

namespace korvel {

namespace {

std::vector<std::int64_t> listed(const SceneList& scenes) {
  std::vector<std::int64_t> all;
  for (std::size_t i = 0; i < scenes.size(); ++i) all.push_back(scenes[i]);
  return all;
}

// Every scene of every item, each once, in order.
std::vector<std::int64_t> plainly(const std::vector<FrameRange>& items) {
  std::set<std::int64_t> picked;
  for (const FrameRange& item : items) {
    // An item's `last` need not be picked: 2-11 by 4 gives 2, 6 and 10, and stops there as 14 is
    // past 11. A step of 0 would never end the loop.
    for (std::int64_t s = item.first; s <= item.last; s += item.step)
      picked.insert(s);
  }
  return {picked.begin(), picked.end()};
}

TEST(SceneListTest, PicksEachSceneOnceInOrder) {
  struct Case {
    const char* what;
    std::vector<FrameRange> items;
    std::vector<std::int64_t> scenes;
  };
  // Items are first, last and step, and stand out of order, so the list has to sort and merge
  // them. 1-9 by 4 and 5-13 by 4 share 5 and 9, which must come once; 1-7 by 2 and 2-8 by 2 share
  // nothing, so their scenes alternate.
  const Case cases[] = {
      {"one scene", {{3, 3, 1}}, {3}},
      {"ranges that overlap and touch",
       {{5, 8, 1}, {1, 2, 1}, {3, 4, 1}, {7, 9, 1}},
       {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"steps of one residue joined", {{1, 9, 4}, {5, 13, 4}}, {1, 5, 9, 13}},
      {"steps of two residues",
       {{1, 7, 2}, {2, 8, 2}},
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"a step whose last scene is short of the item's last",
       {{2, 11, 4}, {1, 1, 1}},
       {1, 2, 6, 10}},
      {"a step inside a range", {{1, 4, 1}, {2, 12, 5}}, {1, 2, 3, 4, 7, 12}},
      {"apart from each other", {{20, 30, 10}, {1, 2, 1}}, {1, 2, 20, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameList frames{true, c.items};
    EXPECT_EQ(c.scenes, listed(SceneList(frames, 40)));
  }
}

TEST(SceneListTest, RandomListsAgreeWithAPlainReading) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    const int count = 1 + static_cast<int>(random() % 60);
    std::vector<FrameRange> items(1 + random() % 6);
    for (FrameRange& item : items) {
      // Each item stays inside 1 to count: with a count of 10 and a first of 8, the last is 8 plus
      // 0, 1 or 2. When first equals count the divisor is 1, never 0.
      item.first = 1 + random() % count;
      item.last = item.first + random() % (count - item.first + 1);
      item.step = random() % 3 == 0 ? 1 : 1 + random() % 7;
    }
    SCOPED_TRACE(round);
    EXPECT_EQ(plainly(items), listed(SceneList(FrameList{true, items}, count)));
  }
}

// 10,000 items of 1-1000000 and as many of one step are joined, not gone
// through scene by scene.
TEST(SceneListTest, ManyOverlappingItemsMakeFewRuns) {
  FrameList frames{true, {}};
  for (int k = 0; k < 10000; ++k) {
    frames.items.push_back({1, 1000000, 1});
    // The firsts 2000001, 2000002 and 2000003 leave three different remainders by 3, so together
    // these items cover 2000001 to 3000000 without a gap: 333334 + 333333 + 333333 scenes.
    frames.items.push_back({2000001 + k % 3, 3000000, 3});
  }
  const SceneList scenes(frames, 3000000);
  // The plain range and the stepped items give 1000000 scenes each. ASSERT ends the test here,
  // before the indexes below could run past a shorter list.
  ASSERT_EQ(2000000u, scenes.size());
  EXPECT_EQ(1, scenes[0]);
  EXPECT_EQ(1000000, scenes[999999]);
  EXPECT_EQ(2000001, scenes[1000000]);
  EXPECT_EQ(2000002, scenes[1000001]);
  EXPECT_EQ(3000000, scenes[1999999]);
}

// --frames=@FILE: the list in a file, its items separated by commas,
// blanks or line ends; a file that cannot be read is told and ends the run
// as a bad list does.
TEST(SceneListTest, AListReadFromAFile) {
  ScopedTempDir dir;
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::int64_t> scenes;  // empty: the run ends with status 1
  };
  const Case cases[] = {
      {"one item a line", "2-3\n7\n9\n", {2, 3, 7, 9}},
      {"commas, blanks and line ends mixed",
       " 1 ,\r\n\t4-8:2,, 9",
       {1, 4, 6, 8, 9}},
      {"an empty file", "", {}},
      {"a bad item", "1 x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("todo.txt", c.text);
    FrameList frames;
    std::ostringstream err;
    const Outcome got = capture(
        [&](std::ostream&) { read_frames_file("todo.txt", frames, err); });
    EXPECT_EQ("", err.str());
    if (c.scenes.empty()) {
      EXPECT_EQ(1, got.status);
      continue;
    }
    ASSERT_EQ(-1, got.status) << got.output;
    EXPECT_EQ(c.scenes, listed(SceneList(frames, 9)));
  }
  FrameList frames;
  std::ostringstream err;
  const Outcome got = capture(
      [&](std::ostream&) { read_frames_file("none.txt", frames, err); });
  EXPECT_EQ(1, got.status);
  EXPECT_EQ(
      "Frames must be numbers from 1 to the number of scenes ! "
      "Terminating...\n",
      got.output);
  EXPECT_EQ("korvel: none.txt: No such file or directory\n", err.str());
}

struct GoodList {
  const char* list;
  std::int32_t scene_count;
  std::vector<std::int64_t> scenes;
};

// 1-9:3 ends at 7, since 10 is past 9, while 1-10:3 still takes 10. In the list of three items,
// 1-5:2 gives 1, 3, 5 and 2-5:2 gives 2, 4, so the single 3 is a duplicate and adds nothing.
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

TEST(SceneListTest, ScenesOnceInIncreasingOrder) {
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

TEST(SceneListTest, WithoutFramesEveryScene) {
  EXPECT_EQ(4u, SceneList(FrameList(), 4).size());
  EXPECT_EQ(4, SceneList(FrameList(), 4)[3]);
  EXPECT_EQ(0u, SceneList(FrameList(), 0).size());
  // A negative count must give an empty list; turned into an unsigned size it would be a huge one.
  EXPECT_EQ(0u, SceneList(FrameList(), -3).size());
}

// The end of a range counts even when no scene falls on it: with 3 scenes, 1-4:5 picks only scene
// 1 and is still refused. The longest number does not fit in 64 bits.
TEST(SceneListTest, NumbersOutOfRangeEndTheRun) {
  for (const char* list :
       {"0", "4", "1,4", "2-4", "1-4:5", "0-1", "99999999999999999999999"}) {
    SCOPED_TRACE(list);
    FrameList frames;
    read_frames_option(list, frames);
    // Only the check runs inside capture, so reading these lists has to succeed, and the run must
    // end in the comparison with the count of 3.
    Outcome got = capture([&](std::ostream&) { check_frames(frames, 3); });
    EXPECT_EQ(1, got.status);
  }
}

}  // namespace

}  // namespace korvel
