// nearest_name: the word a slip was likely meant to be, for the "did you
// mean" hints of every program: the distance of two words in edits, and
// the nearest of a list within a number of them.
#ifndef KORVEL_COMMON_NEAREST_NAME_H_
#define KORVEL_COMMON_NEAREST_NAME_H_

#include <cstddef>
#include <string_view>

namespace korvel {

// The optimal-string-alignment distance of `a` and `b`, byte-wise: the
// fewest insertions, deletions, changes and swaps of two neighbours, no
// substring edited twice; `limit` + 1 when it is larger than `limit`.
std::size_t edit_distance(std::string_view a, std::string_view b,
                          std::size_t limit);

// Keeps the nearest of the words offered to `word`, within `most_edits`:
// the first among equals, an empty word never.
class NearestName {
 public:
  NearestName(std::string_view word, std::size_t most_edits)
      : word_(word), distance_(most_edits + 1) {}
  // Offers `candidate`, which is kept when nearer than every word before.
  void offer(std::string_view candidate) {
    if (candidate.empty() || distance_ == 0) return;
    const std::size_t d = edit_distance(word_, candidate, distance_ - 1);
    if (d < distance_) {
      nearest_ = candidate;
      distance_ = d;
    }
  }
  // The nearest word offered, or an empty view when none was near enough.
  std::string_view nearest() const { return nearest_; }

 private:
  std::string_view word_;
  std::string_view nearest_;
  std::size_t distance_;
};

}  // namespace korvel

#endif  // KORVEL_COMMON_NEAREST_NAME_H_
