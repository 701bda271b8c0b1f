#include "korvel/scene_list.h"

#include <utility>

#include "korvel/status.h"

namespace korvel {

namespace {

[[noreturn]] void end_bad_frames() {
  end_run(Status::bad_frames,
          "Frames must be numbers from 1 to the number of scenes ! "
          "Terminating...\n");
}

}  // namespace

void read_frames_option(std::string_view list, FrameList& frames) {
  std::optional<std::vector<FrameRange>> items = read_frame_list(list);
  if (!items) end_bad_frames();
  frames.given = true;
  frames.items = std::move(*items);
}

void check_frames(const FrameList& frames, std::int32_t scene_count) {
  for (const FrameRange& item : frames.items) {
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
  std::vector<bool> picked(static_cast<std::size_t>(scene_count) + 1, false);
  for (const FrameRange& item : frames.items) {
    for (std::int64_t scene = item.first; scene <= item.last;
         scene += item.step) {
      picked[static_cast<std::size_t>(scene)] = true;
      if (item.last - scene < item.step) break;
    }
  }
  for (std::size_t scene = 1; scene < picked.size(); ++scene) {
    if (picked[scene]) scenes_.push_back(static_cast<std::int64_t>(scene));
  }
}

}  // namespace korvel
