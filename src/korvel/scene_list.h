// scene_list: the scenes that a run writes. By default all of 1 to the
// scene count; the --frames option picks some of them (frame_list.h). The
// scene writer, its checks and the ScriptGenerator go through the same
// SceneList, in increasing order.
#ifndef KORVEL_KORVEL_SCENE_LIST_H_
#define KORVEL_KORVEL_SCENE_LIST_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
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

// Reads the list held by the file `name` into `frames` as
// read_frames_option does, its items separated by commas, blanks or line
// ends (any run of them one separator). A file that cannot be read ends the
// run as a list that cannot be read does, after its file-error line on
// `err`.
void read_frames_file(const std::string& name, FrameList& frames,
                      std::ostream& err);

// Ends the run with status 1 when `frames` was given and a number of it
// (other than a STEP) is below 1 or above scene_count.
void check_frames(const FrameList& frames, std::int32_t scene_count);

// The scenes to write, each once and in increasing order. The scenes of
// --frames are kept as runs, each an arithmetic progression: items of one
// step that overlap are joined, and only items of different steps that
// overlap are gone through scene by scene, so that making the list takes
// time in proportion to its items (times their logarithm) and the scenes
// in such overlaps, and memory in proportion to the runs.
class SceneList {
 public:
  // The scenes of `frames`, or all of 1 to scene_count when it was not
  // given (none for a count below 1). Ends the run as check_frames does.
  SceneList(const FrameList& frames, std::int32_t scene_count);

  std::size_t size() const { return count_; }
  // The scene at position i (from 0), which must be below size().
  std::int64_t operator[](std::size_t i) const {
    if (runs_.empty()) return static_cast<std::int64_t>(i) + 1;
    const Run& run = *(std::upper_bound(runs_.begin(), runs_.end(), i,
                                        [](std::size_t at, const Run& r) {
                                          return at < r.start;
                                        }) -
                       1);
    return run.first + static_cast<std::int64_t>(i - run.start) * run.step;
  }

 private:
  // The scenes first, first + step, ... of `count` scenes, which stand at
  // positions from `start` on.
  struct Run {
    std::int64_t first;
    std::int64_t step;
    std::size_t count;
    std::size_t start;
  };
  // A scene, first + step, ... up to last, which ends on a scene.
  struct Progression {
    std::int64_t first;
    std::int64_t step;
    std::int64_t last;
  };
  // Adds a run of `count` scenes after the runs so far.
  void add(std::int64_t first, std::int64_t step, std::size_t count);
  // Adds the scenes of `n` progressions, each once and in order, as runs.
  void merge(const Progression* progressions, std::size_t n);

  std::size_t count_ = 0;
  std::vector<Run> runs_;  // empty: the scenes 1 to count_
};

}  // namespace korvel

#endif  // KORVEL_KORVEL_SCENE_LIST_H_
