// frame_list: the grammar of a list of frames, as korvel's --frames reads
// it: items N, A-B or A-B:STEP, separated by commas.
#ifndef KORVEL_COMMON_FRAME_LIST_H_
#define KORVEL_COMMON_FRAME_LIST_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvel {

// One item of a frame list: first, first + step, ... up to last.
struct FrameRange {
  std::int64_t first;
  std::int64_t last;
  std::int64_t step;
};

// Reads LIST: one or more items separated by commas, no blanks, each N,
// A-B (A <= B) or A-B:STEP (STEP >= 1), every number decimal digits.
// Returns nothing for an empty list or item, A > B or a STEP of 0. A
// number too large for 64 bits reads as the largest one.
// When `bad_item` is given, a list that cannot be read sets it to its first
// item that cannot be.
std::optional<std::vector<FrameRange>> read_frame_list(
    std::string_view list, std::string_view* bad_item = nullptr);

}  // namespace korvel

#endif  // KORVEL_COMMON_FRAME_LIST_H_
