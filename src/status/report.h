// report: what korvel-status prints of the frames' states: the summary,
// the long table, the list of the frames still to render, and the makefile
// fragment of each frame's dependencies.
#ifndef KORVEL_STATUS_REPORT_H_
#define KORVEL_STATUS_REPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "status/frame_state.h"

namespace korvel {

// One frame as the report shows it.
struct FrameLine {
  std::int64_t frame;
  FrameState state;
  std::string reason;
};

// At most this many reasons are listed for each state of the summary.
inline constexpr std::size_t listed_reasons = 20;

// `frames`, in increasing order and each once, as korvel's --frames reads
// them: runs of consecutive frames as A-B, commas between ("1-3,7,9-10").
std::string frame_list_text(const std::vector<std::int64_t>& frames);

// The summary of `lines` (in any order): for each state that occurs, in the
// order done, stale, broken, started, missing, "STATE COUNT: LIST"; after
// stale, broken and started, "  FRAME: REASON" for the first 20 frames,
// then "  ... and N more".
std::string summary_text(const std::vector<FrameLine>& lines);

// The line of the long table for one frame, fields escaped as a manifest's:
// frame, state, image, reason. Its header is long_header.
std::string long_line(const FrameLine& line, std::string_view image);
inline constexpr std::string_view long_header = "frame\tstate\timage\treason\n";

// The list of every frame of `lines` that is not done, with a line end, or
// "" when every frame is done.
std::string todo_text(const std::vector<FrameLine>& lines);

// `name` as a name in a makefile's rule: '$' written "$$", a blank "\ ",
// '#' "\#", ':' "\:". Nothing when it holds a tab or a line end, which no
// rule can hold.
std::optional<std::string> make_name(std::string_view name);

}  // namespace korvel

#endif  // KORVEL_STATUS_REPORT_H_
