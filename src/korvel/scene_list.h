// scene_list: the scenes that a run writes. By default all of 1 to the
// scene count; the --frames option picks some of them (frame_list.h). The
// scene writer, its checks and the ScriptGenerator go through the same
// SceneList, in increasing order.
#ifndef KORVEL_KORVEL_SCENE_LIST_H_
#define KORVEL_KORVEL_SCENE_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/frame_list.h"

namespace korvel {

// The --frames option as read: `given` is false without it.
struct FrameList {
  bool given = false;
  std::vector<FrameRange> items;
};

// Reads LIST as read_frame_list does into `frames` and sets frames.given.
// A list that cannot be read ends the run with status 1.
void read_frames_option(std::string_view list, FrameList& frames);

// Ends the run with status 1 when `frames` was given and a number of it
// (other than a STEP) is below 1 or above scene_count.
void check_frames(const FrameList& frames, std::int32_t scene_count);

// The scenes to write, each once and in increasing order.
class SceneList {
 public:
  // The scenes of `frames`, or all of 1 to scene_count when it was not
  // given (none for a count below 1). Ends the run as check_frames does.
  SceneList(const FrameList& frames, std::int32_t scene_count);

  std::size_t size() const { return picked_ ? scenes_.size() : count_; }
  // The scene at position i (from 0), which must be below size().
  std::int64_t operator[](std::size_t i) const {
    return picked_ ? scenes_[i] : static_cast<std::int64_t>(i) + 1;
  }

 private:
  bool picked_ = false;
  std::size_t count_ = 0;
  std::vector<std::int64_t> scenes_;
};

}  // namespace korvel

#endif  // KORVEL_KORVEL_SCENE_LIST_H_
