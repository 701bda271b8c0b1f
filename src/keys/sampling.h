// sampling: the draws of a sampled sweep (`sweep random N seed S` and
// `sweep latin N seed S`), which give the same rows on every machine and in
// every later version: the splitmix64 generator from the seed, the
// fraction u of a draw, the index and the value that a fraction picks, the
// Latin hypercube's permutations and its strata. This file is compiled
// without fused multiply-add (-ffp-contract=off), so that each formula
// rounds in double precision as it is written.
#ifndef KORVEL_KEYS_SAMPLING_H_
#define KORVEL_KEYS_SAMPLING_H_

#include <cstdint>
#include <vector>

namespace korvel {

// The most rows of `sweep latin N`, which holds a permutation of the N
// rows per dimension.
inline constexpr std::int64_t max_latin_rows = 10000000;

// Draw `i` (from 0) of splitmix64 whose state starts at `seed`: the state
// after i + 1 additions of 0x9E3779B97F4A7C15, mixed by two
// multiply-xorshift steps. A draw depends on its number alone, so that any
// row is found without the draws before it.
std::uint64_t splitmix64_draw(std::uint64_t seed, std::uint64_t i);

// The fraction of a draw: (draw >> 11) * 2^-53, in [0, 1).
double draw_fraction(std::uint64_t draw);

// The index below `n` (at least 1) that the fraction `u` picks:
// floor(u * n).
std::int64_t fraction_index(double u, std::int64_t n);

// The value of the range from `first` to `last` at the fraction `u`:
// first + u * (last - first).
double range_value(double first, double last, double u);

// The value of the range from `first` to `last` in stratum `stratum` of
// `n`, at the fraction `u` within it:
// first + ((stratum + u) / n) * (last - first).
double stratum_value(double first, double last, std::int64_t stratum, double u,
                     std::int64_t n);

// The item of a list of `items` that stratum `stratum` of `n` takes:
// floor(stratum * items / n), computed exactly; each item is taken by
// ceil(n / items) or floor(n / items) strata.
std::int64_t stratum_item(std::int64_t stratum, std::int64_t items,
                          std::int64_t n);

// The Latin hypercube's permutations of 0 ... n - 1, one per dimension, in
// the dimensions' order, from the draws 0 to dimensions * (n - 1) - 1: each
// is shuffled by Fisher and Yates, for i from n - 1 down to 1 swapping
// p[i] and p[j] with j = floor(u * (i + 1)). `n` is at most
// max_latin_rows.
std::vector<std::vector<std::uint32_t>> latin_permutations(
    std::uint64_t seed, std::size_t dimensions, std::int64_t n);

}  // namespace korvel

#endif  // KORVEL_KEYS_SAMPLING_H_
