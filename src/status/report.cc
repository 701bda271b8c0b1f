/*
 * Builds the text of the frames' states as strings and leaves printing them to the caller. The
 * summary and the to-do list first put frame numbers in increasing order, then pass them to
 * frame_list_text, which merges only neighbours and so depends on that order. No state is kept
 * between calls.
 */
#include "status/report.h"

#include <algorithm>

#include "common/manifest_fields.h"
#include "common/text.h"

namespace korvel {

std::string frame_list_text(const std::vector<std::int64_t>& frames) {
  std::string text;
  for (std::size_t i = 0; i < frames.size();) {
    // For {1,2,3,7}, `last` stops at index 2 and gives "1-3", then 7 stands alone; a repeated
    // number would end a run.
    std::size_t last = i;
    while (last + 1 < frames.size() && frames[last + 1] == frames[last] + 1) {
      ++last;
    }
    if (!text.empty()) text += ',';
    text += std::to_string(frames[i]);
    if (last > i) {
      text += '-';
      text += std::to_string(frames[last]);
    }
    i = last + 1;
  }
  return text;
}

std::string summary_text(const std::vector<FrameLine>& lines) {
  // Sorting pointers leaves the caller's order alone and copies no reasons.
  std::vector<const FrameLine*> sorted;
  sorted.reserve(lines.size());
  for (const FrameLine& line : lines) sorted.push_back(&line);
  std::sort(sorted.begin(), sorted.end(),
            [](const FrameLine* a, const FrameLine* b) {
              return a->frame < b->frame;
            });
  std::string text;
  for (int s = 0; s < state_count; ++s) {
    // The cast needs FrameState's values to run from 0 to state_count - 1; a state beyond that
    // would be left out.
    const FrameState state = static_cast<FrameState>(s);
    std::vector<std::int64_t> frames;
    for (const FrameLine* line : sorted) {
      if (line->state == state) frames.push_back(line->frame);
    }
    if (frames.empty()) continue;
    text += format("%s %zu: ", state_name(state), frames.size());
    text += frame_list_text(frames) + "\n";
    if (state == FrameState::done || state == FrameState::missing) continue;
    std::size_t listed = 0;
    for (const FrameLine* line : sorted) {
      if (line->state != state) continue;
      // Compared before it is raised, so 20 reasons pass and the 21st frame stops the loop; 23
      // frames end with "... and 3 more".
      if (listed++ == listed_reasons) break;
      text += format("  %lld: ", static_cast<long long>(line->frame));
      text += line->reason + "\n";
    }
    if (frames.size() > listed_reasons) {
      text += format("  ... and %zu more\n", frames.size() - listed_reasons);
    }
  }
  return text;
}

std::string long_line(const FrameLine& line, std::string_view image) {
  std::string text = std::to_string(line.frame);
  text += '\t';
  text += state_name(line.state);
  text += '\t';
  append_manifest_field(image, text);
  text += '\t';
  append_manifest_field(line.reason, text);
  text += '\n';
  return text;
}

std::string todo_text(const std::vector<FrameLine>& lines) {
  std::vector<std::int64_t> frames;
  for (const FrameLine& line : lines) {
    if (line.state != FrameState::done) frames.push_back(line.frame);
  }
  // Without this, no frames would still give a lone line end.
  if (frames.empty()) return "";
  std::sort(frames.begin(), frames.end());
  return frame_list_text(frames) + "\n";
}

std::optional<std::string> make_name(std::string_view name) {
  std::string text;
  for (char c : name) {
    switch (c) {
      case '\t':
      case '\n':
      case '\r':
        return std::nullopt;
      case '$':
        text += "$$";
        break;
      case ' ':
      case '#':
      case ':':
        text += '\\';
        text += c;
        break;
      default:
        text += c;
    }
  }
  return text;
}

}  // namespace korvel
