// One number of a track at every frame, checked against values worked out
// apart from the code: the monotone curve by its slope rules and the
// natural spline by its second derivatives, both in exact fractions, the
// easings and loops by their plain formulas; and vector tracks at constant
// speed, their frames' places checked by hand on a broken line and by
// lengths measured here, apart from the code, on a spline path and a
// circle.
#include "keys/curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

TEST(CurvesTest, SegmentSlopesAreTheCurvesDerivatives) {
  const Curve curves[] = {linear, ease_in, ease_out, ease,
                          spline, smooth,  bounce,   back};
  for (Curve curve : curves) {
    // Three keys, so that the cubic curves have slopes of their own.
    const TrackCurve track({{1, 2}, {5, 10}, {7, 3}}, {curve, curve},
                           Loop::hold);
    for (double t : {0.1, 0.3, 0.5, 0.7, 0.85, 0.95}) {
      const double h = 1e-6;
      const double difference =
          (track.segment_value(0, t + h) - track.segment_value(0, t - h)) /
          (2 * h);
      EXPECT_NEAR(difference, track.segment_slope(0, t), 1e-6)
          << static_cast<int>(curve) << " at t = " << t;
    }
    // The segment's ends are its keys, and `at` finds the segment.
    EXPECT_NEAR(2, track.segment_value(0, 0), 1e-12);
    EXPECT_NEAR(10, track.segment_value(0, 1), 1e-12);
    EXPECT_NEAR(track.segment_value(1, 0.25), track.at(5.5), 1e-12);
    EXPECT_EQ(track.value(6), track.at(6.0));
  }
}

// The curves of a vector track: one TrackCurve per component.
std::vector<TrackCurve> components(
    const std::vector<std::int64_t>& frames,
    const std::vector<std::vector<double>>& points,
    const std::vector<Curve>& curves, Loop loop) {
  std::vector<TrackCurve> tracks;
  for (std::size_t c = 0; c < points.front().size(); ++c) {
    std::vector<Key> keys;
    for (std::size_t k = 0; k < frames.size(); ++k) {
      keys.push_back({frames[k], points[k][c]});
    }
    tracks.emplace_back(keys, curves, loop);
  }
  return tracks;
}

// The length of the path `point` from frame a to frame b, as a broken line
// of `steps` pieces with a corner at each of `corners` between a and b
// (where the path turns back): written apart from the code, and close to
// the path's own length for many pieces.
template <typename Point>
double broken_line_length(const Point& point, double a, double b, int steps,
                          const std::vector<double>& corners = {}) {
  std::vector<double> ends = {a};
  for (double corner : corners) {
    if (corner > a && corner < b) ends.push_back(corner);
  }
  ends.push_back(b);
  double length = 0;
  for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
    const double from_frame = ends[i];
    const double width = ends[i + 1] - ends[i];
    std::vector<double> from = point(from_frame);
    for (int k = 1; k <= steps; ++k) {
      const std::vector<double> to = point(from_frame + width * k / steps);
      double square = 0;
      for (std::size_t c = 0; c < to.size(); ++c) {
        square += (to[c] - from[c]) * (to[c] - from[c]);
      }
      length += std::sqrt(square);
      from = to;
    }
  }
  return length;
}

// Keys (0, 0) at 1, (3, 0) at 5 and (3, 4) at 9, linear: a broken line of
// length 7, so each frame moves 7/8 along it; key 5 falls at frame 4 + 3/7
// and frame 5 lies half a unit up the second leg.
TEST(CurvesTest, ConstantSpeedMovesEqualLengthsAlongABrokenLine) {
  const ConstantSpeedPath path(components({1, 5, 9}, {{0, 0}, {3, 0}, {3, 4}},
                                          {linear, linear}, Loop::hold));
  EXPECT_NEAR(7, path.length(), 1e-12);
  const double expected[9][2] = {{0, 0},     {0.875, 0}, {1.75, 0},
                                 {2.625, 0}, {3, 0.5},   {3, 1.375},
                                 {3, 2.25},  {3, 3.125}, {3, 4}};
  for (std::int64_t frame = 1; frame <= 9; ++frame) {
    for (int c = 0; c < 2; ++c) {
      EXPECT_NEAR(expected[frame - 1][c], path.value(frame, c), 1e-12)
          << "frame " << frame << ", component " << c;
    }
  }
  // 0.875 of the first leg's 3 over its 4 frames; 0.5 of the second's 4.
  EXPECT_NEAR(1 + 4 * 0.875 / 3, path.path_frame(2), 1e-12);
  EXPECT_NEAR(5.5, path.path_frame(5), 1e-12);
  EXPECT_EQ(1, path.path_frame(1));
  EXPECT_EQ(9, path.path_frame(9));
  // Held before the first key and after the last.
  EXPECT_EQ(0, path.value(-3, 0));
  EXPECT_EQ(4, path.value(20, 1));
}

// A spline path through four keys, its curve written here from the
// manual's formula (the cubic Hermite curve, each key's tangent the slope
// from the key before it to the key after it): the program's frames lie on
// it, and the lengths between them, measured here, are equal to within
// 10^-6 of the path's length.
TEST(CurvesTest, ConstantSpeedMovesEqualLengthsAlongASpline) {
  const std::vector<std::int64_t> frames = {1, 4, 10, 13};
  const std::vector<std::vector<double>> points = {
      {0, 0, 1}, {2, 3, 0}, {5, -1, 2}, {6, 4, 1}};
  auto tangent = [&](std::size_t k, std::size_t c) {
    const std::size_t before = k == 0 ? 0 : k - 1;
    const std::size_t after = k + 1 == frames.size() ? k : k + 1;
    return (points[after][c] - points[before][c]) /
           static_cast<double>(frames[after] - frames[before]);
  };
  auto hermite = [&](double frame) {
    std::size_t k = 0;
    while (k + 2 < frames.size() && frame >= frames[k + 1]) ++k;
    const double h = static_cast<double>(frames[k + 1] - frames[k]);
    const double t = (frame - static_cast<double>(frames[k])) / h;
    std::vector<double> point;
    for (std::size_t c = 0; c < 3; ++c) {
      point.push_back(points[k][c] * (2 * t * t * t - 3 * t * t + 1) +
                      h * tangent(k, c) * (t * t * t - 2 * t * t + t) +
                      points[k + 1][c] * (-2 * t * t * t + 3 * t * t) +
                      h * tangent(k + 1, c) * (t * t * t - t * t));
    }
    return point;
  };
  const ConstantSpeedPath path(
      components(frames, points, {spline, spline, spline}, Loop::hold));
  const double length = broken_line_length(hermite, 1, 13, 200000);
  EXPECT_NEAR(length, path.length(), 1e-6 * length);
  for (std::int64_t frame = 1; frame <= 13; ++frame) {
    const std::vector<double> on_curve = hermite(path.path_frame(frame));
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(on_curve[static_cast<std::size_t>(c)], path.value(frame, c),
                  1e-9)
          << "frame " << frame;
    }
    if (frame == 13) break;
    const double between = broken_line_length(
        hermite, path.path_frame(frame), path.path_frame(frame + 1), 20000);
    EXPECT_NEAR(length / 12, between, 1e-6 * length) << "frame " << frame;
  }
  // The ends keep their keys; the inner keys no longer fix their frames.
  EXPECT_EQ(6, path.value(13, 0));
  EXPECT_EQ(1, path.value(1, 2));
  EXPECT_GT(std::fabs(path.path_frame(4) - 4), 0.1);
}

// Twelve keys round a circle of radius 1, the first again at frame 97,
// smooth: 96 frames a turn at equal lengths of the path, which `repeat`
// goes round again.
TEST(CurvesTest, ConstantSpeedGoesRoundACircleAtEqualLengths) {
  std::vector<std::int64_t> frames;
  std::vector<std::vector<double>> points;
  for (int k = 0; k <= 12; ++k) {
    const double angle = 2 * M_PI * (k % 12) / 12;
    frames.push_back(1 + 8 * k);
    points.push_back({std::cos(angle), std::sin(angle)});
  }
  const std::vector<Curve> curves(12, smooth);
  const std::vector<TrackCurve> tracks =
      components(frames, points, curves, Loop::repeat);
  const ConstantSpeedPath path(tracks);
  auto point = [&](double frame) {
    return std::vector<double>{tracks[0].at(frame), tracks[1].at(frame)};
  };
  const double length = broken_line_length(point, 1, 97, 400000);
  EXPECT_NEAR(length, path.length(), 1e-6 * length);
  for (std::int64_t frame = 1; frame <= 96; ++frame) {
    const double between = broken_line_length(point, path.path_frame(frame),
                                              path.path_frame(frame + 1), 4000);
    EXPECT_NEAR(length / 96, between, 1e-6 * length) << "frame " << frame;
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(path.value(frame, c), path.value(frame + 96, c));
      EXPECT_EQ(path.value(frame, c), path.value(frame + 5 * 96, c));
    }
  }
  // Without constant speed the frames are further apart between the keys.
  const double key_to_next = broken_line_length(point, 1, 2, 4000);
  EXPECT_GT(std::fabs(key_to_next - length / 96), 1e-3 * length / 96);
}

// Ease-in, bounce and back in three dimensions: the bounce's joints, where
// the path reaches its key and turns back on itself.
TEST(CurvesTest, ConstantSpeedMeasuresEasedAndBouncingPaths) {
  const std::vector<std::int64_t> frames = {-3, 7, 19, 30};
  const std::vector<std::vector<double>> points = {
      {0, 0, 0}, {4, -2, 1}, {4, 5, 1}, {-1, 0, 0}};
  const std::vector<TrackCurve> tracks =
      components(frames, points, {ease_in, bounce, back}, Loop::pingpong);
  const ConstantSpeedPath path(tracks);
  auto point = [&](double frame) {
    return std::vector<double>{tracks[0].at(frame), tracks[1].at(frame),
                               tracks[2].at(frame)};
  };
  // The joints of the bounce from frame 7 to 19 at t = 1, 2 and 2.5 over
  // 2.75.
  const std::vector<double> joints = {7 + 12 / 2.75, 7 + 24 / 2.75,
                                      7 + 30 / 2.75};
  const double length = broken_line_length(point, -3, 30, 100000, joints);
  EXPECT_NEAR(length, path.length(), 1e-6 * length);
  for (std::int64_t frame = -3; frame < 30; ++frame) {
    const double between =
        broken_line_length(point, path.path_frame(frame),
                           path.path_frame(frame + 1), 4000, joints);
    EXPECT_NEAR(length / 33, between, 1e-6 * length) << "frame " << frame;
    // pingpong runs the placement backward: frame 30 + k shows 30 - k.
    EXPECT_EQ(path.value(frame, 1), path.value(60 - frame, 1));
  }
}

TEST(CurvesTest, ConstantSpeedOfAPathOfLengthZeroHoldsItsFirstKey) {
  const ConstantSpeedPath still(components({1, 5, 9}, {{2, 3}, {2, 3}, {2, 3}},
                                           {ease, spline}, Loop::repeat));
  EXPECT_EQ(0, still.length());
  const ConstantSpeedPath one(
      components({4}, {{7, -1, 0.5}}, {}, Loop::offset));
  for (std::int64_t frame : {-1, 1, 3, 5, 9, 100}) {
    EXPECT_EQ(2, still.value(frame, 0));
    EXPECT_EQ(3, still.value(frame, 1));
    EXPECT_EQ(7, one.value(frame, 0));
    EXPECT_EQ(0.5, one.value(frame, 2));
  }
}

// offset goes on from the last key, adding the last key less the first for
// each loop: frame 1 + 8k shows the first key plus k * (4, 2).
TEST(CurvesTest, ConstantSpeedLoopsByOffset) {
  const ConstantSpeedPath path(components({1, 3, 9}, {{0, 0}, {1, 3}, {4, 2}},
                                          {spline, spline}, Loop::offset));
  for (std::int64_t frame = 1; frame <= 9; ++frame) {
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(path.value(frame, 0) + 4 * k, path.value(frame + 8 * k, 0),
                  1e-12);
      EXPECT_NEAR(path.value(frame, 1) + 2 * k, path.value(frame + 8 * k, 1),
                  1e-12);
    }
  }
  EXPECT_EQ(8, path.value(17, 0));
}

}  // namespace

}  // namespace korvel
