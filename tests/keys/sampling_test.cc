// The draws of a sampled sweep: splitmix64 against its published outputs,
// the fraction, index and value formulas against values worked out by
// hand, and the Latin hypercube's permutations against an independent
// implementation of the generator and of Fisher and Yates' shuffle.
#include "keys/sampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace korvel {

namespace {

TEST(SamplingTest, DrawsAreSplitmix64s) {
  struct DrawCase {
    std::uint64_t seed;
    std::vector<std::uint64_t> draws;  // draws 0, 1, ...
  };
  const DrawCase cases[] = {
      // The outputs that splitmix64's reference code gives.
      {1234567,
       {6457827717110365317u, 3203168211198807973u, 9817491932198370423u,
        4593380528125082431u, 16408922859458223821u}},
      {0, {0xE220A8397B1DCDAFu, 0x6E789E6AA1B965F4u, 0x06C45D188009454Fu}},
      // The state wraps round 2^64.
      {18446744073709551615u, {16490336266968443936u, 16834447057089888969u}},
  };
  for (const DrawCase& c : cases) {
    for (std::size_t i = 0; i < c.draws.size(); ++i) {
      EXPECT_EQ(c.draws[i], splitmix64_draw(c.seed, i))
          << "seed " << c.seed << ", draw " << i;
    }
  }
}

TEST(SamplingTest, FractionsAndIndicesAreTheStatedFormulas) {
  EXPECT_EQ(0.0, draw_fraction(0));
  EXPECT_EQ(0.0, draw_fraction(0x7FF));  // the 11 low bits are dropped
  EXPECT_EQ(0x1p-53, draw_fraction(0x800));
  EXPECT_EQ(0.5, draw_fraction(0x8000000000000000u));
  EXPECT_EQ(1 - 0x1p-53, draw_fraction(0xFFFFFFFFFFFFFFFFu));
  // (0xE220A8397B1DCDAF >> 11) / 2^53.
  EXPECT_EQ(7956156453446585.0 / 9007199254740992.0,
            draw_fraction(0xE220A8397B1DCDAFu));

  EXPECT_EQ(0, fraction_index(0, 5));
  EXPECT_EQ(3, fraction_index(0.5, 7));
  EXPECT_EQ(1, fraction_index(0.4, 3));
  EXPECT_EQ(2, fraction_index(2.0 / 3, 3));  // 2/3 * 3 rounds to 2 exactly
  for (std::int64_t n : {1, 2, 3, 7, 1000, 2147483647}) {
    EXPECT_EQ(n - 1, fraction_index(1 - 0x1p-53, n)) << n;
  }
}

TEST(SamplingTest, RangesAndStrataAreTheStatedFormulas) {
  EXPECT_EQ(-1, range_value(-1, 3, 0));
  EXPECT_EQ(1, range_value(-1, 3, 0.5));
  EXPECT_EQ(4, range_value(5, 1, 0.25));  // a falling range
  EXPECT_EQ(2, range_value(2, 2, 0.75));
  // 0 + ((3 + 0.5) / 7) * 10 and 1 + ((0 + 0.25) / 4) * (0 - 1).
  EXPECT_EQ(5, stratum_value(0, 10, 3, 0.5, 7));
  EXPECT_EQ(0.9375, stratum_value(1, 0, 0, 0.25, 4));
  EXPECT_EQ(-2, stratum_value(-2, 2, 0, 0, 1));
  // Seven strata over three items: 0 0 0 1 1 2 2.
  const std::int64_t items[] = {0, 0, 0, 1, 1, 2, 2};
  for (std::int64_t s = 0; s < 7; ++s) {
    EXPECT_EQ(items[s], stratum_item(s, 3, 7)) << "stratum " << s;
  }
  // Each item ceil(N / k) or floor(N / k) times, for N = 10^7 and k = 3.
  std::vector<std::int64_t> counts(3, 0);
  for (std::int64_t s = 0; s < max_latin_rows; ++s) {
    ++counts[static_cast<std::size_t>(stratum_item(s, 3, max_latin_rows))];
  }
  EXPECT_EQ((std::vector<std::int64_t>{3333334, 3333333, 3333333}), counts);
}

TEST(SamplingTest, LatinPermutationsShuffleFromTheFirstDraw) {
  // Draws 0 to 3 shuffle the first dimension, 4 to 7 the second.
  EXPECT_EQ((std::vector<std::vector<std::uint32_t>>{{3, 4, 2, 0, 1},
                                                     {4, 3, 1, 0, 2}}),
            latin_permutations(7, 2, 5));
  EXPECT_EQ((std::vector<std::vector<std::uint32_t>>{{0}, {0}, {0}}),
            latin_permutations(7, 3, 1));
  for (const std::vector<std::uint32_t>& p : latin_permutations(3, 4, 1000)) {
    std::vector<std::uint32_t> sorted = p;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::uint32_t> all(1000);
    std::iota(all.begin(), all.end(), 0u);
    EXPECT_EQ(all, sorted);
    EXPECT_NE(all, p);
  }
}

}  // namespace

}  // namespace korvel
