/*
 * Computes the edit distance of two words row by row, keeping three rows because a swap looks back
 * two.
 */
#include "common/nearest_name.h"

#include <algorithm>
#include <vector>

namespace korvel {

std::size_t edit_distance(std::string_view a, std::string_view b,
                          std::size_t limit) {
  const std::size_t gap =
      a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  // Lengths that differ by 4 need at least 4 edits, so no table is built for a limit of 2.
  if (gap > limit) return limit + 1;
  // Three rows of the table: i - 2, i - 1 and i.
  std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1),
      row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + change});
      // For "ab" and "ba" this gives before[0] + 1 = 1, where two changes would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    before.swap(last);
    last.swap(row);
  }
  return std::min(last[b.size()], limit + 1);
}

}  // namespace korvel
