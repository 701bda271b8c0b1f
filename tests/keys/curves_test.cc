// One number of a track at every frame, checked against values worked out
// apart from the code: the monotone curve by its slope rules and the
// natural spline by its second derivatives, both in exact fractions, the
// easings and loops by their plain formulas.
#include "keys/curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace korvel {

namespace {

using enum Curve;

struct CurveCase {
  const char* what;
  std::vector<Key> keys;
  std::vector<Curve> curves;
  Loop loop;
  std::int64_t first_frame;      // of `expected`
  std::vector<double> expected;  // at first_frame, first_frame + 1, ...
};

void expect_values(const CurveCase& c) {
  SCOPED_TRACE(c.what);
  const TrackCurve curve(c.keys, c.curves, c.loop);
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    const std::int64_t frame = c.first_frame + static_cast<std::int64_t>(i);
    const double tolerance = 1e-12 * std::fmax(1, std::fabs(c.expected[i]));
    EXPECT_NEAR(c.expected[i], curve.value(frame), tolerance)
        << "frame " << frame;
  }
}

const CurveCase kSmooth[] = {
    {"monotone keys, uneven steps",
     {{1, 0}, {4, 1}, {6, 5}, {11, 6}},
     {smooth, smooth, smooth},
     Loop::hold,
     1,
     {0.0, 0.1259259259259259, 0.4740740740740741, 1.0, 3.0470588235294116, 5.0,
      5.367529411764706, 5.648470588235294, 5.84564705882353, 5.961882352941177,
      6.0}},
    {"a turn is flat at its key and never passes it",
     {{1, 0}, {4, 3}, {6, 1}, {10, 2}},
     {smooth, smooth, smooth},
     Loop::hold,
     1,
     {0.0, 1.7555555555555555, 2.7111111111111112, 3.0, 2.0, 1.0, 1.015625,
      1.125, 1.421875, 2.0}},
    {"a flat stretch stays flat",
     {{1, 0}, {3, 2}, {6, 2}, {8, 0}},
     {smooth, smooth, smooth},
     Loop::hold,
     1,
     {0.0, 1.35, 2.0, 2.0, 2.0, 2.0, 1.35, 0.0}},
    {"two keys are linear",
     {{1, 0}, {5, 8}},
     {smooth},
     Loop::hold,
     1,
     {0, 2, 4, 6, 8}},
    {"an end slope beyond three times its step's is cut to that",
     {{1, 0}, {3, 2}, {5, -18}},
     {smooth, smooth},
     Loop::hold,
     1,
     {0.0, 1.75, 2.0, -4.125, -18.0}},
    {"an end slope against its step's sign is 0",
     {{1, 0}, {3, 2}, {5, 12}},
     {smooth, smooth},
     Loop::hold,
     1,
     {0.0, 0.5833333333333334, 2.0, 5.666666666666667, 12.0}},
    {"a run takes no slope from the linear segments around it",
     {{1, 0}, {3, 10}, {5, 11}, {7, 13}, {9, 0}},
     {linear, smooth, smooth, linear},
     Loop::hold,
     1,
     {0, 5, 10.0, 10.395833333333334, 11.0, 11.854166666666666, 13.0, 6.5, 0}},
    {"runs of one segment are linear",
     {{1, 0}, {5, 8}, {7, 4}},
     {smooth, natural},
     Loop::hold,
     1,
     {0, 2, 4, 6, 8, 6, 4}},
};

TEST(CurvesTest, SmoothIsTheMonotoneCubic) {
  for (const CurveCase& c : kSmooth) expect_values(c);
}

const CurveCase kNatural[] = {
    {"three keys, uneven steps",
     {{1, 0}, {3, 4}, {8, 1}},
     {natural, natural},
     Loop::hold,
     1,
     {0.0, 2.2785714285714285, 4.0, 4.7371428571428575, 4.582857142857143, 3.76,
      2.4914285714285715, 1.0}},
    {"four keys",
     {{1, 1}, {2, 3}, {6, 0}, {8, 2}},
     {natural, natural, natural},
     Loop::hold,
     1,
     {1.0, 3.0, 3.2415865384615383, 2.1634615384615383, 0.7536057692307693, 0.0,
      0.5889423076923077, 2.0}},
    {"five keys",
     {{1, 0}, {4, 2}, {5, -1}, {9, 3}, {12, 3}},
     {natural, natural, natural, natural},
     Loop::hold,
     1,
     {0.0, 2.069984094523972, 3.0874801181549647, 2.0, -1.0,
      -2.0023006134969323, -0.8997955010224948, 1.1526073619631902, 3.0,
      3.755510111338332, 3.604408089070666, 3.0}},
    {"a run between a step and a linear segment",
     {{1, 5}, {2, 1}, {4, 0}, {6, 3}, {8, 1}},
     {step, natural, natural, linear},
     Loop::hold,
     1,
     {5, 1.0, 0.125, 0.0, 1.125, 3.0, 2, 1}},
};

TEST(CurvesTest, NaturalIsTheNaturalCubicSpline) {
  for (const CurveCase& c : kNatural) expect_values(c);
}

// Keys 1:2 and 45:10 put t at 0, 1/4, 4/11, 1/2, 8/11, 10/11 and 1 on
// frames 1, 12, 17, 23, 33, 41 and 45: 4/11, 8/11 and 10/11 are the
// bounce's joints, where it touches 1.
const std::int64_t kEasingFrames[] = {1, 12, 17, 23, 33, 41, 45};

TEST(CurvesTest, BounceAndBackEaseTheirSegments) {
  struct Easing {
    Curve curve;
    std::vector<double> expected;  // at kEasingFrames
  };
  const Easing easings[] = {
      {bounce, {2.0, 5.78125, 10.0, 8.125, 10.0, 10.0, 10.0}},
      {back,
       {2.0, 1.4869075, 1.2392068519909842, 1.2984199999999997,
        3.113728865514651, 6.987780616078133, 10}},
  };
  for (const Easing& e : easings) {
    const TrackCurve curve({{1, 2}, {45, 10}}, {e.curve}, Loop::hold);
    for (std::size_t i = 0; i < e.expected.size(); ++i) {
      EXPECT_NEAR(e.expected[i], curve.value(kEasingFrames[i]), 1e-12)
          << (e.curve == bounce ? "bounce" : "back") << " at frame "
          << kEasingFrames[i];
    }
  }
  // Just before a joint the bounce dips below 1 again.
  const TrackCurve bouncing({{1, 0}, {45, 1}}, {bounce}, Loop::hold);
  EXPECT_LT(bouncing.value(16), 1);
  EXPECT_LT(bouncing.value(32), 1);
}

// Keys 1:0, 3:2 and 5:1 loop with period 4; frames 1 to 15.
const std::vector<Key> kLoopKeys = {{1, 0}, {3, 2}, {5, 1}};
const CurveCase kLoops[] = {
    {"hold keeps the last value",
     kLoopKeys,
     {linear, linear},
     Loop::hold,
     1,
     {0, 1, 2, 1.5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"repeat: frame 5 + 4k shows the first key's value",
     kLoopKeys,
     {linear, linear},
     Loop::repeat,
     1,
     {0, 1, 2, 1.5, 1, 1, 2, 1.5, 0, 1, 2, 1.5, 0, 1, 2}},
    {"pingpong runs the keys back, then forward again",
     kLoopKeys,
     {linear, linear},
     Loop::pingpong,
     1,
     {0, 1, 2, 1.5, 1, 1.5, 2, 1, 0, 1, 2, 1.5, 1, 1.5, 2}},
    {"offset adds the last less the first value per loop",
     kLoopKeys,
     {linear, linear},
     Loop::offset,
     1,
     {0, 1, 2, 1.5, 1, 2, 3, 2.5, 2, 3, 4, 3.5, 3, 4, 5}},
    {"repeat with a last key equal to the first has no seam",
     {{1, 0}, {3, 2}, {5, 0}},
     {linear, linear},
     Loop::repeat,
     1,
     {0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0}},
    {"repeat from a later first key, held before it",
     {{3, 1}, {5, 3}},
     {linear},
     Loop::repeat,
     1,
     {1, 1, 1, 2, 3, 2, 1, 2, 1, 2, 1}},
    {"pingpong from a later first key",
     {{3, 1}, {5, 3}},
     {linear},
     Loop::pingpong,
     1,
     {1, 1, 1, 2, 3, 2, 1, 2, 3, 2, 1}},
    {"offset keeps on climbing",
     {{3, 1}, {5, 3}},
     {linear},
     Loop::offset,
     1,
     {1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"a loop of a smooth run",
     {{1, 0}, {3, 1}, {5, 0}},
     {smooth, smooth},
     Loop::repeat,
     1,
     {0.0, 0.75, 1.0, 0.75, 0.0, 0.75, 1.0, 0.75, 0.0, 0.75, 1.0}},
};

TEST(CurvesTest, LoopsRunAfterTheLastKey) {
  for (const CurveCase& c : kLoops) expect_values(c);
}

TEST(CurvesTest, OneKeyIgnoresTheLoop) {
  for (Loop loop : {Loop::hold, Loop::repeat, Loop::pingpong, Loop::offset}) {
    expect_values({"one key", {{4, 7}}, {}, loop, 1, {7, 7, 7, 7, 7, 7, 7}});
  }
}

TEST(CurvesTest, LoopPlacesAreTheFramesThatTextsTakeTooButNotOffset) {
  struct PlaceCase {
    Loop loop;
    std::int64_t frame;
    LoopPlace place;
  };
  // Keys from frame 3 to frame 7: period 4.
  const PlaceCase cases[] = {
      {Loop::repeat, 1, {3, 0}},    {Loop::repeat, 7, {7, 0}},
      {Loop::repeat, 8, {4, 0}},    {Loop::repeat, 11, {3, 0}},
      {Loop::pingpong, 8, {6, 0}},  {Loop::pingpong, 11, {3, 0}},
      {Loop::pingpong, 12, {4, 0}}, {Loop::offset, 7, {7, 0}},
      {Loop::offset, 8, {4, 1}},    {Loop::offset, 15, {3, 3}},
      {Loop::hold, 100, {7, 0}},
  };
  for (const PlaceCase& c : cases) {
    const LoopPlace got = loop_place(c.loop, 3, 7, c.frame);
    EXPECT_EQ(c.place.frame, got.frame) << "frame " << c.frame;
    EXPECT_EQ(c.place.loops, got.loops) << "frame " << c.frame;
  }
  EXPECT_TRUE(loop_takes_texts(Loop::hold));
  EXPECT_TRUE(loop_takes_texts(Loop::repeat));
  EXPECT_TRUE(loop_takes_texts(Loop::pingpong));
  EXPECT_FALSE(loop_takes_texts(Loop::offset));
}

}  // namespace

}  // namespace korvel
