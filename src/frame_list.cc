/*
 * Parses a frame list into ranges, then expands them into scene numbers. The readers consume the
 * text from its front and know nothing of the scene count. The bounds are therefore tested later
 * by check_frames, which SceneList calls before it uses a number as an index.
 */
#include "frame_list.h"

#include <limits>
#include <utility>

#include "run_end.h"

namespace {

// Reads the decimal digits at the start of `text` into `number` and drops
// them; false when there are none.
bool read_number(std::string_view& text, std::int64_t& number) {
  constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  std::size_t i = 0;
  number = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Tests before multiplying, since signed overflow is undefined. Once at the largest value, the
    // number stays there whatever digits follow.
    number = number > (largest - digit) / 10 ? largest : number * 10 + digit;
  }
  text.remove_prefix(i);
  return i > 0;
}

// Reads one item, which must take all of `item`.
std::optional<FrameRange> read_item(std::string_view item) {
  FrameRange range{0, 0, 1};
  if (!read_number(item, range.first)) return std::nullopt;
  range.last = range.first;
  if (!item.empty() && item[0] == '-') {
    item.remove_prefix(1);
    if (!read_number(item, range.last) || range.first > range.last) {
      return std::nullopt;
    }
    if (!item.empty() && item[0] == ':') {
      item.remove_prefix(1);
      if (!read_number(item, range.step) || range.step == 0) {
        return std::nullopt;
      }
    }
  }
  if (!item.empty()) return std::nullopt;
  return range;
}

[[noreturn]] void end_bad_frames() {
  end_run(Status::bad_frames,
          "Frames must be numbers from 1 to the number of scenes ! "
          "Terminating...\n");
}

}  // namespace

std::optional<std::vector<FrameRange>> read_frame_list(std::string_view list) {
  std::vector<FrameRange> items;
  for (;;) {
    const std::size_t comma = list.find(',');
    // Without a comma the length is npos, which takes the whole rest. A trailing comma leaves an
    // empty last item, which read_item refuses.
    std::optional<FrameRange> item = read_item(list.substr(0, comma));
    if (!item) return std::nullopt;
    items.push_back(*item);
    if (comma == std::string_view::npos) return items;
    list.remove_prefix(comma + 1);
  }
}

void read_frames_option(std::string_view list, FrameList& frames) {
  std::optional<std::vector<FrameRange>> items = read_frame_list(list);
  if (!items) end_bad_frames();
  frames.given = true;
  frames.items = std::move(*items);
}

void check_frames(const FrameList& frames, std::int32_t scene_count) {
  for (const FrameRange& item : frames.items) {
    // The two ends suffice, as read_item refuses first > last.
    if (item.first < 1 || item.last > scene_count) end_bad_frames();
  }
}

SceneList::SceneList(const FrameList& frames, std::int32_t scene_count) {
  if (!frames.given) {
    count_ = scene_count > 0 ? static_cast<std::size_t>(scene_count) : 0;
    return;
  }
  picked_ = true;
  check_frames(frames, scene_count);
  // Marking scenes by number, with slot 0 unused, sorts them and merges duplicates: "5,1-3,2"
  // gives 1, 2, 3, 5.
  std::vector<bool> picked(static_cast<std::size_t>(scene_count) + 1, false);
  for (const FrameRange& item : frames.items) {
    for (std::int64_t scene = item.first; scene <= item.last;
         scene += item.step) {
      picked[static_cast<std::size_t>(scene)] = true;
      // Stops before the addition could overflow with a huge step. For 1-10:4, at scene 9 only 1
      // is left, less than 4.
      if (item.last - scene < item.step) break;
    }
  }
  for (std::size_t scene = 1; scene < picked.size(); ++scene) {
    if (picked[scene]) scenes_.push_back(static_cast<std::int64_t>(scene));
  }
}
