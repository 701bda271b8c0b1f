// frame_state: the state of one frame, from its files on disk, decided in
// this order: `broken` when its image is there but not complete
// (image_check.h); `done` when the image is complete and not older than any
// of the frame's dependencies (dependencies.h), `stale` when it is older
// than one of them or the scene file is not there; `started` when there is
// no image but the log or POV-Ray's state file is there (a render that
// failed, was stopped or still runs); `missing` when none of these is
// there. Each state but done and missing comes with its reason.
#ifndef KORVEL_STATUS_FRAME_STATE_H_
#define KORVEL_STATUS_FRAME_STATE_H_

#include <string>
#include <string_view>
#include <vector>

#include "status/dependencies.h"

namespace korvel {

// A frame's states, in the order the summary lists them.
enum class FrameState { done, stale, broken, started, missing };
inline constexpr int state_count = 5;

// The state's name as korvel-status prints it: "done", "stale", ...
const char* state_name(FrameState state);

// The names of a frame's files.
struct FrameFiles {
  std::string scene;
  std::string image;
  std::string log;
  std::string pov_state;  // POV-Ray's state file, beside the image
};

// A frame's state and why.
struct FrameVerdict {
  FrameState state;
  // "older than stones.inc", "frames/0023.png is cut short (12288 bytes,
  // no IEND)", the log's line quoted; empty for done and missing.
  std::string reason;
};

// What a look at a frame's image and scene file found. It needs none of the
// run's shared tables, so frames can be looked at on several threads.
struct FrameLook {
  FileFacts image;
  std::string image_fault;  // image_fault() of an image that is there
  FileFacts scene;
  // The scene's strings, read when the image is complete or `all` asked.
  ReadStrings scene_strings;
};

// Looks at the image and the scene file of the frame whose files are
// `files`, and reads the scene's strings when its image is complete or
// `all_dependencies` asks for them. May run on several threads at once.
FrameLook look_at_frame(const FrameFiles& files, FileReading& reading,
                        bool all_dependencies);

// Decides the state of the frame whose files are `files`, from `look` and
// the files it names. Fills `dependencies` with the nodes of its
// dependencies (the scene first) when the scene file is a regular file and
// either the image is complete or `all_dependencies` asks for them;
// otherwise leaves it empty.
FrameVerdict judge_frame(const FrameFiles& files, const FrameLook& look,
                         DependencyFinder& finder, FileReading& reading,
                         bool all_dependencies, std::vector<int>& dependencies);

// Why the image `name`, with the status `facts`, is not complete, as the
// end of a sentence after its name; "" when it is complete.
std::string image_fault(const std::string& name, const FileFacts& facts,
                        FileReading& reading);

// `name` as a reason shows it: as it is, or quoted as file text when it
// holds a control byte.
std::string shown_name(std::string_view name);

}  // namespace korvel

#endif  // KORVEL_STATUS_FRAME_STATE_H_
