// The rows of tracks and sweeps, checked against values worked out by hand,
// the array text written from them, and that Korvel's own reader takes
// every value back as the float nearest the computed one.
#include "keys/key_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "keys/key_file.h"
#include "korvel/array_reader.h"
#include "korvel/variables.h"
#include "test_util.h"

namespace korvel {

namespace {

struct TrackCase {
  const char* what;
  const char* text;              // a key file of one track
  std::vector<double> expected;  // its value at frames 1, 2, ...
};

// Keys 1:2 and 5:10 put t at 0.25, 0.5 and 0.75 on frames 2, 3 and 4.
const TrackCase kTracks[] = {
    {"linear: 2 + 8t", "frames 5\nx 1:2 5:10", {2, 4, 6, 8, 10}},
    {"step: the first value up to the segment's end",
     "frames 5\nx 1:2 step 5:10",
     {2, 2, 2, 2, 10}},
    {"ease-in: 2 + 8t^2", "frames 5\nx 1:2 ease-in 5:10", {2, 2.5, 4, 6.5, 10}},
    {"ease-out: 2 + 8(2t - t^2)",
     "frames 5\nx 1:2 ease-out 5:10",
     {2, 5.5, 8, 9.5, 10}},
    {"ease: 2 + 8(3t^2 - 2t^3)",
     "frames 5\nx 1:2 ease 5:10",
     {2, 3.25, 6, 8.75, 10}},
    {"a falling segment", "frames 3\nx 1:1 ease-in 3:-1", {1, 0.5, -1}},
    // Tangents 1, 0 and -1: 2 * 1 * (1/8 - 1/2 + 1/2) + 2 * (-2/8 + 3/4).
    {"spline with one-sided tangents at the ends",
     "frames 5\nx 1:0 spline 3:2 spline 5:0",
     {0, 1.25, 2, 1.25, 0}},
    // At 2.0 the tangent is (1 - 0) / (4 - 1), whatever curve comes before:
    // 1/2 + 2 * (1/3) / 8 + 1/2.
    {"spline tangents from the neighbouring keys",
     "frames 4\nx 1:0 2:1 spline 4:1",
     {0, 1, 1 + 1.0 / 12, 1}},
    {"holds before the first key and after the last",
     "frames 7\nx 3:1 5:3",
     {1, 1, 1, 2, 3, 3, 3}},
    {"one key is constant", "frames 3\nc 2:7", {7, 7, 7}},
    {"steps reach each key on its frame",
     "frames 5\nx 1:0 step 2:5 step 5:9",
     {0, 5, 5, 5, 9}},
    {"curves segment by segment",
     "frames 7\nx 1:0 step 3:4 ease-in 5:0 7:2",
     {0, 0, 4, 3, 0, 1, 2}},
    // After the keys 1:0 3:2 (P = 2): frame f takes f0 + ((f - f0) mod P),
    // so frame 3 + kP shows the first key's value.
    {"then repeat",
     "frames 9\nx 1:0 3:2 then repeat",
     {0, 1, 2, 1, 0, 1, 0, 1, 0}},
    {"then pingpong runs back and forth",
     "frames 9\nx 1:0 3:2 then pingpong",
     {0, 1, 2, 1, 0, 1, 2, 1, 0}},
    {"then offset adds v1 - v0 a loop",
     "frames 9\nx 1:0 3:2 then offset",
     {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    {"then hold is the default",
     "frames 5\nx 1:0 3:2 then hold",
     {0, 1, 2, 2, 2}},
    {"a loop starts at the first key, which holds before it",
     "frames 8\nx 2:4 step 4:6 then repeat",
     {4, 4, 4, 6, 4, 4, 4, 4}},
    {"one key ignores the loop", "frames 4\nx 2:5 then offset", {5, 5, 5, 5}},
    {"an eased curve that loops",
     "frames 7\nx 1:0 ease 3:1 ease 5:0 then pingpong",
     {0, 0.5, 1, 0.5, 0, 0.5, 1}},
    // Keys outside the frames shape the curve and the loop.
    {"a key after the last frame: 15 degrees a frame, 345 at frame 24",
     "frames 24\nx 1:0 25:360 then repeat",
     {0,   15,  30,  45,  60,  75,  90,  105, 120, 135, 150, 165,
      180, 195, 210, 225, 240, 255, 270, 285, 300, 315, 330, 345}},
    {"the loop of that key goes on at 15 from frame 26",
     "frames 28\nx 1:0 25:360 then repeat",
     {0,   15,  30,  45,  60,  75,  90,  105, 120, 135, 150, 165, 180, 195,
      210, 225, 240, 255, 270, 285, 300, 315, 330, 345, 360, 15,  30,  45}},
    {"a key before frame 1", "frames 4\nx -1:0 3:4", {2, 3, 4, 4}},
    // Period 4 from frame -2: frame f takes -2 + ((f + 2) mod 4).
    {"a loop from a key before frame 1",
     "frames 6\nx -2:0 2:4 then repeat",
     {3, 4, 1, 2, 3, 0}},
    {"pingpong from frame 0",
     "frames 5\nx 0:0 2:2 then pingpong",
     {1, 2, 1, 0, 1}},
    {"keys after every frame hold the first one's value",
     "frames 3\nx 10:5 20:6",
     {5, 5, 5}},
    // One per frame from -2^31, so frame f holds 2^31 + f.
    {"keys at the ends of the 32-bit range",
     "frames 2\nx -2147483648:0 2147483647:4294967295",
     {2147483649.0, 2147483650.0}},
};

TEST(KeyframesTest, TracksGiveTheirCurvesValues) {
  for (const TrackCase& c : kTracks) {
    SCOPED_TRACE(c.what);
    const KeyFile keys = read_key_file(c.text, "t.key");
    const KeyRows rows(keys);
    ASSERT_EQ(static_cast<std::int64_t>(c.expected.size()), rows.row_count());
    for (std::size_t f = 0; f < c.expected.size(); ++f) {
      EXPECT_DOUBLE_EQ(c.expected[f],
                       rows.value(static_cast<std::int64_t>(f), 0))
          << "frame " << f + 1;
    }
  }
}

// Keys 1:0, 13:2 and 25:0 of a smooth run have the slopes 1/3, 0 and
// -1/3, so frame 7 (t = 1/2) holds 12 * (1/3) / 8 + 2 / 2 = 1.5; with the
// last key's value equal to the first's, each frame f + 24 shows frame f.
TEST(KeyframesTest, ALoopWhoseLastKeyEqualsItsFirstHasNoSeam) {
  const KeyFile keys = read_key_file(
      "frames 48\ny 1:0 smooth 13:2 smooth 25:0 then repeat", "t.key");
  const KeyRows rows(keys);
  EXPECT_EQ(1.5, rows.value(6, 0));
  EXPECT_EQ(1.5, rows.value(30, 0));
  EXPECT_EQ(0, rows.value(24, 0));
  for (std::int64_t row = 0; row < 24; ++row) {
    EXPECT_EQ(rows.value(row, 0), rows.value(row + 24, 0)) << "row " << row;
  }
}

TEST(KeyframesTest, TracksAreColumnsOverTheFrames) {
  const KeyFile keys = read_key_file("frames 3\nb 1:1 3:3\na 2:5\n", "t.key");
  const KeyRows rows(keys);
  ASSERT_EQ(2u, rows.column_count());
  EXPECT_EQ("b", rows.name(0));
  EXPECT_EQ("a", rows.name(1));
  EXPECT_EQ(3, rows.place(1).line);
  EXPECT_DOUBLE_EQ(2, rows.value(1, 0));
  EXPECT_DOUBLE_EQ(5, rows.value(2, 1));
}

struct SweepCase {
  const char* what;
  const char* text;
  std::vector<std::vector<double>> rows;
};

const SweepCase kSweeps[] = {
    {"every combination, the first variable slowest",
     "sweep\na 1 2\nb 10 20 30",
     {{1, 10}, {1, 20}, {1, 30}, {2, 10}, {2, 20}, {2, 30}}},
    {"three variables as nested loops",
     "sweep\na 1 2\nb 3\nc 5 6",
     {{1, 3, 5}, {1, 3, 6}, {2, 3, 5}, {2, 3, 6}}},
    {"a range with its LAST", "sweep\nr 1 to 2 step 0.5", {{1}, {1.5}, {2}}},
    {"a range whose LAST falls between steps",
     "sweep\nr 0 to 1 step 0.3",
     {{0}, {0.3}, {2 * 0.3}, {3 * 0.3}}},
    {"LAST itself for a last step that misses it by rounding",
     "sweep\nr 0 to 0.3 step 0.1",
     {{0}, {0.1}, {0.2}, {0.3}}},
    {"a range counting down",
     "sweep\nd 10 to -5 step -5",
     {{10}, {5}, {0}, {-5}}},
    {"a list and a range",
     "sweep\nr 0.5 1\nh 1 to 2 step 1",
     {{0.5, 1}, {0.5, 2}, {1, 1}, {1, 2}}},
    {"a zipped pair is one dimension",
     "sweep\na 1 2\n+ b 10 20\nc 5 6",
     {{1, 10, 5}, {1, 10, 6}, {2, 20, 5}, {2, 20, 6}}},
    {"three zipped lines: a list, vectors and a range",
     "sweep\nd 7\na 1 2\n+ b <1, 2> <3, 4>\n+ c 0 to 1 step 1",
     {{7, 1, 1, 2, 0}, {7, 2, 3, 4, 1}}},
    {"a vector list, one column per component",
     "sweep\nlight <1, 2, 3> <4, 5, 6>\nr 0 1",
     {{1, 2, 3, 0}, {1, 2, 3, 1}, {4, 5, 6, 0}, {4, 5, 6, 1}}},
    {"a vector track's components each on their own",
     "frames 5\np 1:<0, 10> 3:<2, 6> then repeat",
     {{0, 10}, {1, 8}, {2, 6}, {1, 8}, {0, 10}}},
    {"three components with a curve and a loop",
     "frames 5\nq 1:<0, 4, 1> ease-in 3:<4, 0, 1> then pingpong",
     {{0, 4, 1}, {1, 3, 1}, {4, 0, 1}, {1, 3, 1}, {0, 4, 1}}},
};

// Sweeps give every combination of their dimensions, and vector tracks a
// column per component.
TEST(KeyframesTest, SweepsGiveEveryCombination) {
  for (const SweepCase& c : kSweeps) {
    SCOPED_TRACE(c.what);
    const KeyFile keys = read_key_file(c.text, "t.key");
    const KeyRows rows(keys);
    ASSERT_EQ(static_cast<std::int64_t>(c.rows.size()), rows.row_count());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      ASSERT_EQ(c.rows[r].size(), rows.column_count());
      for (std::size_t v = 0; v < c.rows[r].size(); ++v) {
        EXPECT_EQ(c.rows[r][v], rows.value(static_cast<std::int64_t>(r), v))
            << "row " << r + 1 << ", column " << v + 1;
      }
    }
  }
}

// A value of a row: a number or a text.
using Cell = std::variant<double, std::string>;

struct SampledCase {
  const char* what;
  const char* text;
  std::vector<std::vector<Cell>> rows;
};

// The rows of each sweep, worked out by an implementation of splitmix64
// and of the formulas written apart from the program's code (Python, whose
// floats are IEEE doubles without fused multiply-add), and pasted here.
const SampledCase kSampled[] = {
    {"random: one draw per row and dimension; a zipped list shares the "
     "index, A = B gives A, a falling range",
     "sweep random 4 seed 42\nr -1 to 3\nc \"a\" \"b\" \"c\"\n+ n 10 20 30\n"
     "f 5 to 5\nd 2 to -2\n",
     {{1.9662595150872932, "a", 10.0, 5.0, 0.6232371339054499},
      {-0.8478793258390152, "c", 30.0, 5.0, -1.2025275068540133},
      {0.35972415566808236, "b", 20.0, 5.0, 0.028043256821230322},
      {1.0535844652885977, "b", 20.0, 5.0, 1.1862595627990773}}},
    {"latin: the permutations first, then a draw per row and range "
     "dimension; zipped ranges share the stratum and the draw",
     "sweep latin 5 seed 7\nr 0 to 10\n+ q 1 to 0\nk 1 2 3\n"
     "v <1,2> <3,4> <5,6> <7,8>\nw 0 to 1\n",
     {{7.759227395255634, 0.22407726047443666, 3.0, 3.0, 4.0,
       0.06527226031074855},
      {9.238241202337324, 0.0761758797662676, 2.0, 5.0, 6.0,
       0.35146439645299254},
      {5.349133443087878, 0.4650866556912122, 1.0, 7.0, 8.0,
       0.4213388654485266},
      {0.6888855805902745, 0.9311114419409725, 1.0, 1.0, 2.0,
       0.6847545040947299},
      {3.805079325737621, 0.6194920674262379, 2.0, 1.0, 2.0,
       0.9920658016217428}}},
    {"the largest seed",
     "sweep random 3 seed 18446744073709551615\nx 0 to 1",
     {{0.8939429202831845}, {0.9125972035944532}, {0.21948196289526756}}},
    {"latin of one row: one stratum, a draw for its range",
     "sweep latin 1 seed 3\nr -2 to 2\nt \"x\" \"y\"",
     {{-1.5461986317713818, "x"}}},
};

TEST(KeyframesTest, SampledSweepsFollowTheGenerator) {
  for (const SampledCase& c : kSampled) {
    SCOPED_TRACE(c.what);
    const KeyFile keys = read_key_file(c.text, "t.key");
    const KeyRows rows(keys);
    ASSERT_EQ(static_cast<std::int64_t>(c.rows.size()), rows.row_count());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      ASSERT_EQ(c.rows[r].size(), rows.column_count());
      const std::int64_t row = static_cast<std::int64_t>(r);
      for (std::size_t v = 0; v < c.rows[r].size(); ++v) {
        if (rows.is_text(v)) {
          EXPECT_EQ(std::get<std::string>(c.rows[r][v]), rows.text(row, v))
              << "row " << r + 1 << ", column " << v + 1;
        } else {
          EXPECT_EQ(std::get<double>(c.rows[r][v]), rows.value(row, v))
              << "row " << r + 1 << ", column " << v + 1;
        }
      }
    }
  }
}

// Every number of `rows`, row by row.
std::vector<double> all_values(const KeyRows& rows) {
  std::vector<double> values;
  for (std::int64_t r = 0; r < rows.row_count(); ++r) {
    for (std::size_t c = 0; c < rows.column_count(); ++c) {
      values.push_back(rows.value(r, c));
    }
  }
  return values;
}

TEST(KeyframesTest, TheSameSeedGivesTheSameRowsAndAnotherSeedOthers) {
  for (const char* kind : {"random", "latin"}) {
    SCOPED_TRACE(kind);
    auto rows_of = [&](int seed) {
      return all_values(KeyRows(read_key_file(
          format("sweep %s 50 seed %d\na 0 to 1\nb 1 2 3 4 5 6 7\nc -1 to 1",
                 kind, seed),
          "t.key")));
    };
    const std::vector<double> first = rows_of(7);
    EXPECT_EQ(first, rows_of(7));
    const std::vector<double> other = rows_of(8);
    ASSERT_EQ(first.size(), other.size());
    // Of the 100 drawn values, all differ; the list of 7 repeats some.
    int differ = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
      differ += first[i] != other[i];
    EXPECT_GE(differ, 100);
  }
}

// In `sweep latin N`, the written values of each range, sorted from A
// towards B: the i-th lies between the floats nearest A + i/N (B - A) and
// A + (i+1)/N (B - A), both included; each item of a list of k is used
// ceil(N/k) or floor(N/k) times.
TEST(KeyframesTest, LatinSweepsUseEachStratumOncePerDimension) {
  struct Range {
    double first;
    double last;
  };
  const Range ranges[] = {{0, 1}, {-3, 5}, {2, 1}};
  for (const std::int64_t n : {1, 7, 1000}) {
    SCOPED_TRACE(n);
    const KeyFile keys = read_key_file(
        format("sweep latin %lld seed 11\na 0 to 1\nb -3 to 5\n+ c 2 to 1\n"
               "k 1 2 3\n",
               static_cast<long long>(n)),
        "t.key");
    const KeyRows rows(keys);
    ASSERT_EQ(n, rows.row_count());
    for (std::size_t column = 0; column < 3; ++column) {
      const Range range = ranges[column];
      std::vector<float> written;
      for (std::int64_t r = 0; r < n; ++r) {
        written.push_back(static_cast<float>(rows.value(r, column)));
      }
      std::sort(written.begin(), written.end());
      if (range.last < range.first)
        std::reverse(written.begin(), written.end());
      for (std::int64_t i = 0; i < n; ++i) {
        auto bound = [&](std::int64_t k) {
          const long double at =
              static_cast<long double>(range.first) +
              static_cast<long double>(k) / n * (range.last - range.first);
          return static_cast<float>(at);
        };
        const float low = std::min(bound(i), bound(i + 1));
        const float high = std::max(bound(i), bound(i + 1));
        const float value = written[static_cast<std::size_t>(i)];
        EXPECT_TRUE(low <= value && value <= high)
            << rows.name(column) << ": value " << i << " is " << value
            << ", outside [" << low << ", " << high << "]";
      }
    }
    std::vector<std::int64_t> uses(3, 0);
    for (std::int64_t r = 0; r < n; ++r) {
      ++uses[static_cast<std::size_t>(rows.value(r, 3)) - 1];
    }
    for (std::int64_t used : uses) {
      EXPECT_TRUE(used == n / 3 || used == (n + 2) / 3) << used;
    }
  }
}

// The Kolmogorov-Smirnov statistic of `values` against the uniform
// distribution on [0, 1): the largest distance of their empirical
// distribution from the line.
double uniform_ks_statistic(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const double n = static_cast<double>(values.size());
  double d = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    d = std::max({d, (static_cast<double>(i) + 1) / n - values[i],
                  values[i] - static_cast<double>(i) / n});
  }
  return d;
}

// 10^5 draws of each of two dimensions are uniform: their statistics lie
// below the 1 % critical value 1.628 / sqrt(n) (the asymptotic one, which
// for n = 10^5 differs from the exact by far less than its last digit).
TEST(KeyframesTest, RandomSamplesAreUniform) {
  const KeyFile keys = read_key_file(
      "sweep random 100000 seed 2024\nu 0 to 1\nv 5 to -5\n", "t.key");
  const KeyRows rows(keys);
  std::vector<double> u;
  std::vector<double> v;
  for (std::int64_t r = 0; r < rows.row_count(); ++r) {
    u.push_back(rows.value(r, 0));
    v.push_back((5 - rows.value(r, 1)) / 10);
  }
  const double critical = 1.628 / std::sqrt(static_cast<double>(u.size()));
  EXPECT_LT(uniform_ks_statistic(u), critical);
  EXPECT_LT(uniform_ks_statistic(v), critical);
  // The same test tells a skewed sample: the squares of the draws.
  for (double& x : u) x *= x;
  EXPECT_GT(uniform_ks_statistic(u), critical);
}

// A track of `components` components over frames 1..frame_count.
Track track(const char* name, int components, std::vector<Key> keys,
            std::vector<Curve> curves, Loop loop) {
  Track t;
  t.name = name;
  t.components = components;
  t.keys = std::move(keys);
  t.curves = std::move(curves);
  t.loop = loop;
  return t;
}

// Expects each column of `rows` to hold the values of `columns`, with the
// names `names`, to within rounding.
void expect_columns(const KeyRows& rows, const std::vector<std::string>& names,
                    const std::vector<std::vector<double>>& columns) {
  ASSERT_EQ(names.size(), rows.column_count());
  for (std::size_t c = 0; c < names.size(); ++c) {
    EXPECT_EQ(names[c], rows.name(c));
    ASSERT_EQ(static_cast<std::int64_t>(columns[c].size()), rows.row_count());
    for (std::size_t r = 0; r < columns[c].size(); ++r) {
      EXPECT_NEAR(columns[c][r], rows.value(static_cast<std::int64_t>(r), c),
                  1e-12)
          << names[c] << " in row " << r + 1;
    }
  }
}

TEST(KeyframesTest, VectorComponentsFollowTheCurvesAndLoopsOnTheirOwn) {
  KeyFile keys;
  keys.frame_count = 11;
  keys.tracks.push_back(
      track("p", 2, {{1, 0, 10}, {5, 4, 2}}, {Curve::linear}, Loop::repeat));
  keys.tracks.push_back(track("n", 1, {{2, 5}}, {}, Loop::hold));
  // x and y a smooth run each, z constant; offset adds 3, 0 and 0.
  keys.tracks.push_back(track("q", 3,
                              {{1, 0, 0, 1}, {3, 2, 1, 1}, {5, 3, 0, 1}},
                              {Curve::smooth, Curve::smooth}, Loop::offset));
  keys.tracks.back().place = {4, 2};
  const KeyRows rows(keys);
  expect_columns(
      rows, {"p.x", "p.y", "n", "q.x", "q.y", "q.z"},
      {{0, 1, 2, 3, 4, 1, 2, 3, 0, 1, 2},
       {10, 8, 6, 4, 2, 8, 6, 4, 10, 8, 6},
       {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
       {0.0, 1.1458333333333333, 2.0, 2.6041666666666665, 3.0,
        4.145833333333333, 5.0, 5.604166666666667, 6.0, 7.145833333333333, 8.0},
       {0.0, 0.75, 1.0, 0.75, 0.0, 0.75, 1.0, 0.75, 0.0, 0.75, 1.0},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}});
  EXPECT_EQ(4, rows.place(5).line);
  EXPECT_EQ(2, rows.place(5).column);
}

// A list variable of `components` components, its values in turn.
SweepVariable list(const char* name, std::vector<double> values,
                   bool zipped = false, int components = 1) {
  SweepVariable v;
  v.name = name;
  v.zipped = zipped;
  v.components = components;
  v.count = static_cast<std::int64_t>(values.size()) / components;
  v.values = std::move(values);
  return v;
}

TEST(KeyframesTest, ZippedSweepLinesMoveTogether) {
  KeyFile two;
  two.is_sweep = true;
  two.sweep = {list("a", {1, 2, 3}), list("b", {10, 20, 30}, true),
               list("c", {5, 6})};
  expect_columns(
      KeyRows(two), {"a", "b", "c"},
      {{1, 1, 2, 2, 3, 3}, {10, 10, 20, 20, 30, 30}, {5, 6, 5, 6, 5, 6}});

  SweepVariable range;
  range.name = "r";
  range.zipped = true;
  range.is_range = true;
  range.first = 0;
  range.last = 1;
  range.step = 1;
  range.count = 2;
  KeyFile three;
  three.is_sweep = true;
  three.sweep = {list("d", {7, 8}), list("a", {1, 2}),
                 list("v", {1, 2, 3, 4}, true, 2), range};
  expect_columns(
      KeyRows(three), {"d", "a", "v.x", "v.y", "r"},
      {{7, 7, 8, 8}, {1, 2, 1, 2}, {1, 3, 1, 3}, {2, 4, 2, 4}, {0, 1, 0, 1}});
}

TEST(KeyframesTest, VectorColumnsAreNamedByTheirComponents) {
  EXPECT_EQ(std::vector<std::string>{"cam"}, column_names("cam", 1));
  EXPECT_EQ((std::vector<std::string>{"cam.x", "cam.y"}),
            column_names("cam", 2));
  EXPECT_EQ((std::vector<std::string>{"cam.x", "cam.y", "cam.z"}),
            column_names("cam", 3));
  KeyFile keys;
  keys.frame_count = 2;
  keys.tracks.push_back(
      track("cam", 2, {{1, -1, 0.5}, {2, 1, 0.25}}, {Curve::back}, Loop::hold));
  std::string text;
  write_array_text(KeyRows(keys), "v.key",
                   [&](std::string_view piece) { text += piece; });
  EXPECT_EQ(
      "# made by korvel-keys from v.key #\n"
      "cam.x/cam.y, 2\n"
      "-1  0.5\n"
      " 1  0.25\n",
      text);
}

TEST(KeyframesTest, AnOffsetLoopBeyondTheFloatRangeEndsTheRun) {
  // Each frame after the keys adds 0.5e38: frame 8 is the first beyond.
  KeyFile keys;
  keys.frame_count = 9;
  keys.tracks.push_back(
      track("w", 1, {{1, 0}, {3, 1e38}}, {Curve::linear}, Loop::offset));
  keys.tracks.back().place = {2, 1};
  const Outcome got = capture([&](std::ostream&) {
    write_array_text(KeyRows(keys), "w.key", [](std::string_view) {});
  });
  EXPECT_EQ(1, got.status);
  EXPECT_EQ(
      "korvel-keys: w.key:2:1: 'w' reaches 3.5e+38 at frame 8, beyond the "
      "float range\n",
      got.output);
}

std::string array_text(const KeyFile& keys, const std::string& file_name) {
  std::string text;
  write_array_text(KeyRows(keys), file_name,
                   [&](std::string_view piece) { text += piece; });
  return text;
}

TEST(KeyframesTest, ArrayTextAlignsItsColumnsOnThePoints) {
  const KeyFile keys = read_key_file(
      "frames 3\nx 1:-1.5 3:10\nlong_name 1:1e-7 3:100000\nz 1:-0.125",
      "t.key");
  EXPECT_EQ(
      "# made by korvel-keys from my keys.key #\n"
      "x/long_name/z, 3\n"
      "-1.5       1e-07  -0.125\n"
      " 4.25  50000      -0.125\n"
      "10         1e+05  -0.125\n",
      array_text(keys, "dir/my #keys.key"));
}

struct TextCase {
  const char* what;
  const char* text;                   // a key file of one text column
  std::vector<std::string> expected;  // its texts in rows 1, 2, ...
};

const TextCase kTexts[] = {
    {"each text from its key up to the next, the first before it",
     "frames 6\nt 2:\"a\" 4:\"b\" step 5:\"c\"",
     {"a", "a", "a", "b", "c", "c"}},
    // Keys 1, 3 and 4 (P = 3): frame f takes the text of 1 + (f - 1) mod 3.
    {"then repeat",
     "frames 9\nt 1:\"a\" 3:\"b\" 4:\"c\" then repeat",
     {"a", "a", "b", "c", "a", "b", "a", "a", "b"}},
    {"then pingpong: back from the last key, then forward",
     "frames 9\nt 1:\"a\" 2:\"b\" 3:\"c\" then pingpong",
     {"a", "b", "c", "b", "a", "b", "c", "b", "a"}},
    {"a last key after the frames makes each text last six frames",
     "frames 24\nt 1:\"A\" 7:\"B\" 13:\"C\" 19:\"D\" 25:\"A\" then repeat",
     {"A", "A", "A", "A", "A", "A", "B", "B", "B", "B", "B", "B",
      "C", "C", "C", "C", "C", "C", "D", "D", "D", "D", "D", "D"}},
    // Keys -1, 1 and 3 (P = 4): frame f takes the text of -1 + (f + 1) mod 4.
    {"texts keyed before frame 1 and looping",
     "frames 6\nt -1:\"a\" 1:\"b\" 3:\"c\" then repeat",
     {"b", "b", "c", "a", "b", "b"}},
    {"a text of one key",
     "frames 3\nt 2:\"only\" then repeat",
     {"only", "only", "only"}},
    {"frame numbers by %04d",
     "frames 3\nimg number %04d",
     {"0001", "0002", "0003"}},
    {"frame numbers wider than the field, '%%'",
     "frames 12\nimg number %%%01d.png",
     {"%1.png", "%2.png", "%3.png", "%4.png", "%5.png", "%6.png", "%7.png",
      "%8.png", "%9.png", "%10.png", "%11.png", "%12.png"}},
    {"sweep texts zipped with numbers",
     "sweep\nm \"x\" \"y\"\n+ r 1 2\nk \"p\" \"q\"",
     {"p", "q", "p", "q"}},
};

TEST(KeyframesTest, TextColumnsHoldTheirKeysTexts) {
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.what);
    const KeyFile keys = read_key_file(c.text, "t.key");
    const KeyRows rows(keys);
    const std::size_t column = rows.column_count() - 1;
    ASSERT_TRUE(rows.is_text(column));
    ASSERT_EQ(static_cast<std::int64_t>(c.expected.size()), rows.row_count());
    for (std::size_t r = 0; r < c.expected.size(); ++r) {
      EXPECT_EQ(c.expected[r], rows.text(static_cast<std::int64_t>(r), column))
          << "row " << r + 1;
    }
  }
}

// The texts of an array file as korvel reads them: '"' up to the next '"'
// that no backslash escapes, \" for '"' and \\ for '\'; numbers are
// skipped. Written apart from the program's code, for the test below.
std::vector<std::string> texts_read_back(const std::string& line) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '"') continue;
    std::string text;
    for (++i; line[i] != '"'; ++i) {
      if (line[i] == '\\' && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
      text += line[i];
    }
    texts.push_back(text);
  }
  return texts;
}

TEST(KeyframesTest, ArrayTextQuotesTextsAlignedOnTheirLeft) {
  const KeyFile keys = read_key_file(
      "frames 3\ntex 1:\"T_Stone1\" 2:\"a \\\"b\\\" # c\" 3:\"d\\\\e\\n\"\n"
      "x 1:-1.5 3:10\nimg number img%03d.png\nlast 1:\"caf\xc3\xa9\" 3:\"\"",
      "t.key");
  const std::string text = array_text(keys, "t.key");
  EXPECT_EQ(
      "# made by korvel-keys from t.key #\n"
      "tex/x/img/last, 3\n"
      "\"T_Stone1\"     -1.5   \"img001.png\"  \"caf\xc3\xa9\"\n"
      "\"a \\\"b\\\" # c\"   4.25  \"img002.png\"  \"caf\xc3\xa9\"\n"
      "\"d\\\\e\\\\n\"      10     \"img003.png\"  \"\"\n",
      text);
  // Each row's texts read back as the bytes the key file gave.
  const std::vector<std::vector<std::string>> want = {
      {"T_Stone1", "img001.png", "caf\xc3\xa9"},
      {"a \"b\" # c", "img002.png", "caf\xc3\xa9"},
      {"d\\e\\n", "img003.png", ""}};
  std::size_t at = text.find("3\n") + 2;
  for (const std::vector<std::string>& row : want) {
    const std::size_t end = text.find('\n', at);
    EXPECT_EQ(row, texts_read_back(text.substr(at, end - at)));
    at = end + 1;
  }
}

TEST(KeyframesTest, ValuesBeyondTheFloatRangeEndTheRun) {
  // The spline overshoots 3e38 between frames 5 and 9: at frame 6 it reaches
  // 3e38 + 4 * 7.5e37 * (1/64 - 2/16 + 1/4).
  const KeyFile keys = read_key_file(
      "frames 9\n\n  x 1:-3e38 spline 5:3e38 spline 9:3e38", "t.key");
  std::string text;
  const Outcome got = capture([&](std::ostream&) {
    write_array_text(KeyRows(keys), "t.key",
                     [&](std::string_view piece) { text += piece; });
  });
  EXPECT_EQ(1, got.status);
  EXPECT_EQ(
      "korvel-keys: t.key:3:3: 'x' reaches 3.421875e+38 at frame 6, beyond "
      "the float range\n",
      got.output);
  EXPECT_EQ("", text);
}

// Values to write: floats of every size, nudged either way and to halfway
// between two floats, as doubles in text that names them exactly.
std::string tricky_values() {
  std::string text = "sweep\nv";
  std::vector<double> values = {0.0,
                                -0.0,
                                0x1p-150,
                                0x1p-149,
                                0x1.8p-149,
                                0x1.fffffep127,
                                0x1.ffffffp127 - 0x1p75,
                                -0x1.fffffep127,
                                1 + 0x1p-24,
                                1 + 0x1.8p-24};
  for (int exponent = -149; exponent <= 127; exponent += 3) {
    for (std::uint32_t mantissa : {0u, 1u, 0x2AAAAAu, 0x7FFFFFu}) {
      const float f = std::ldexp(1.0f + mantissa * 0x1p-23f, exponent);
      if (!std::isfinite(f) || f == 0) continue;
      values.push_back(f);
      values.push_back(-static_cast<double>(f) * (1 + 1e-9));
      values.push_back(static_cast<double>(f) * (1 - 1e-12));
      values.push_back(static_cast<double>(f) +
                       std::ldexp(1.0, std::ilogb(f) - 24));  // a halfway
    }
  }
  for (double value : values) {
    if (within_float_range(value)) text += format(" %.17g", value);
  }
  return text + "\n";
}

// Reads `text` with Korvel's array reader and expects each column to hold
// exactly the floats nearest the values of `rows`.
void expect_read_back(const std::string& text, const KeyRows& rows) {
  VariableTable variables;
  for (std::size_t c = 0; c < rows.column_count(); ++c) {
    variables.add_variable(rows.name(c));
  }
  std::ostringstream out;
  std::ostringstream err;
  const ValueTable values = read_array_text(
      text, "keys.arr", static_cast<std::int32_t>(rows.row_count()), variables,
      out, err);
  EXPECT_EQ("\n", out.str());
  EXPECT_EQ("", err.str());
  for (std::size_t c = 0; c < rows.column_count(); ++c) {
    for (std::int64_t r = 0; r < rows.row_count(); ++r) {
      const float nearest = static_cast<float>(rows.value(r, c));
      const float got = values.value(c, r + 1);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(nearest),
                std::bit_cast<std::uint32_t>(got))
          << rows.name(c) << " in row " << r + 1 << ": " << got
          << " read back for " << nearest;
    }
  }
}

TEST(KeyframesTest, KorvelReadsEveryValueBackAsTheNearestFloat) {
  const KeyFile sweep = read_key_file(tricky_values(), "t.key");
  ASSERT_GT(KeyRows(sweep).row_count(), 1000);
  expect_read_back(array_text(sweep, "t.key"), KeyRows(sweep));

  const KeyFile tracks = read_key_file(
      "frames 200\n"
      "a 1:-3e38 spline 60:3.4e38 ease 100:1e-40 ease-out 150:-7.25 200:1e6\n"
      "b 1:1e-45 ease-in 200:-1e-30\n"
      "c 1:0.1 spline 50:1234567.8 spline 120:-0.0001 spline 200:3.3\n",
      "t.key");
  expect_read_back(array_text(tracks, "t.key"), KeyRows(tracks));
}

TEST(KeyRowsTest, ManifestNumbersRowsFromOne) {
  const std::vector<std::vector<std::string>> table = {
      {"0.5", "red"}, {"1", "deep\tblue"}, {"1.5", "C:\\x"}};
  struct Case {
    const char* what;
    std::vector<std::string> columns;
    std::int64_t rows;
    const char* manifest;
  };
  const Case cases[] = {
      {"every row",
       {"radius", "colour"},
       3,
       "frame\tradius\tcolour\n1\t0.5\tred\n2\t1\tdeep\\tblue\n"
       "3\t1.5\tC:\\\\x\n"},
      {"one column", {"radius"}, 2, "frame\tradius\n1\t0.5\n2\t1\n"},
      {"no row", {"radius", "colour"}, 0, "frame\tradius\tcolour\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.manifest,
              keys_manifest(c.columns, c.rows,
                            [&](std::int64_t row, std::size_t column) {
                              return table.at(row).at(column);
                            }));
  }
}

}  // namespace

}  // namespace korvel
