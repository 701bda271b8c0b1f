#include "keys/sampling.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace korvel {

std::uint64_t splitmix64_draw(std::uint64_t seed, std::uint64_t i) {
  // Unsigned arithmetic wraps modulo 2^64, as the generator's does.
  std::uint64_t z = seed + (i + 1) * 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

double draw_fraction(std::uint64_t draw) {
  return static_cast<double>(draw >> 11) * 0x1p-53;
}

std::int64_t fraction_index(double u, std::int64_t n) {
  // u * n rounds below n for every u below 1 and n below 2^53; the bound
  // only keeps an index in range whatever the rounding.
  return std::min(static_cast<std::int64_t>(u * static_cast<double>(n)), n - 1);
}

double range_value(double first, double last, double u) {
  return first + u * (last - first);
}

double stratum_value(double first, double last, std::int64_t stratum, double u,
                     std::int64_t n) {
  return first + ((static_cast<double>(stratum) + u) / static_cast<double>(n)) *
                     (last - first);
}

std::int64_t stratum_item(std::int64_t stratum, std::int64_t items,
                          std::int64_t n) {
  // stratum < n <= max_latin_rows: the product fits in 64 bits for any
  // list that memory holds.
  return stratum * items / n;
}

std::vector<std::vector<std::uint32_t>> latin_permutations(
    std::uint64_t seed, std::size_t dimensions, std::int64_t n) {
  std::vector<std::vector<std::uint32_t>> permutations(dimensions);
  std::uint64_t draw = 0;
  for (std::vector<std::uint32_t>& p : permutations) {
    p.resize(static_cast<std::size_t>(n));
    std::iota(p.begin(), p.end(), 0u);
    for (std::int64_t i = n - 1; i >= 1; --i) {
      const std::int64_t j =
          fraction_index(draw_fraction(splitmix64_draw(seed, draw++)), i + 1);
      std::swap(p[static_cast<std::size_t>(i)], p[static_cast<std::size_t>(j)]);
    }
  }
  return permutations;
}

}  // namespace korvel
