#include "korvel/scene_list.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <queue>
#include <tuple>
#include <utility>

#include "common/input_file.h"
#include "common/source_position.h"
#include "korvel/status.h"

namespace korvel {

namespace {

// Ends the run for a frame list refused, with the line `why` on standard
// error, if any: what is wrong with its first item at fault.
[[noreturn]] void end_bad_frames(const std::string& why = {}) {
  RunEnd end{static_cast<int>(Status::bad_frames),
             "Frames must be numbers from 1 to the number of scenes ! "
             "Terminating...\n"};
  if (!why.empty()) end.error = "korvel: --frames: " + why + "\n";
  throw end;
}

}  // namespace

void read_frames_option(std::string_view list, FrameList& frames) {
  std::string_view bad;
  std::optional<std::vector<FrameRange>> items = read_frame_list(list, &bad);
  if (!items) end_bad_frames(quoted(bad) + " is no frame number");
  frames.given = true;
  frames.items = std::move(*items);
}

void read_frames_file(const std::string& name, FrameList& frames,
                      std::ostream& err) {
  int error = 0;
  const std::optional<InputFile> file = read_whole_file(name, &error);
  if (!file) {
    err << file_error_line(name, error);
    end_bad_frames();
  }
  std::string list;
  bool separator = false;
  for (char c : file->bytes) {
    if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      separator = !list.empty();
    } else {
      if (separator) list += ',';
      separator = false;
      list += c;
    }
  }
  read_frames_option(list, frames);
}

void check_frames(const FrameList& frames, std::int32_t scene_count) {
  for (const FrameRange& item : frames.items) {
    if (item.first < 1) {
      end_bad_frames(format("%lld is no scene number",
                            static_cast<long long>(item.first)));
    }
    if (item.last > scene_count) {
      end_bad_frames(format("%lld is beyond the %d %s",
                            static_cast<long long>(item.last), scene_count,
                            scene_count == 1 ? "scene" : "scenes"));
    }
  }
}

SceneList::SceneList(const FrameList& frames, std::int32_t scene_count) {
  if (!frames.given) {
    count_ = scene_count > 0 ? static_cast<std::size_t>(scene_count) : 0;
    return;
  }
  check_frames(frames, scene_count);
  // Each item as a progression that ends on its last scene, one scene a
  // step of 1; then the items of one step and one residue joined where
  // they overlap or touch.
  std::vector<Progression> items;
  for (const FrameRange& item : frames.items) {
    Progression p{
        item.first, item.step,
        item.first + (item.last - item.first) / item.step * item.step};
    if (p.first == p.last) p.step = 1;
    items.push_back(p);
  }
  std::sort(items.begin(), items.end(),
            [](const Progression& a, const Progression& b) {
              return std::tuple(a.step, a.first % a.step, a.first) <
                     std::tuple(b.step, b.first % b.step, b.first);
            });
  std::vector<Progression> joined;
  for (const Progression& p : items) {
    if (!joined.empty()) {
      Progression& q = joined.back();
      if (q.step == p.step && q.first % q.step == p.first % p.step &&
          p.first <= q.last + q.step) {
        q.last = std::max(q.last, p.last);
        continue;
      }
    }
    joined.push_back(p);
  }
  // Progressions whose spans overlap no other stay as they are; those of
  // a cluster of overlapping spans are merged scene by scene.
  std::sort(joined.begin(), joined.end(),
            [](const Progression& a, const Progression& b) {
              return a.first < b.first;
            });
  for (std::size_t k = 0; k < joined.size();) {
    std::size_t end = k + 1;
    std::int64_t last = joined[k].last;
    while (end < joined.size() && joined[end].first <= last) {
      last = std::max(last, joined[end].last);
      ++end;
    }
    if (end == k + 1) {
      add(joined[k].first, joined[k].step,
          static_cast<std::size_t>((joined[k].last - joined[k].first) /
                                   joined[k].step) +
              1);
    } else {
      merge(joined.data() + k, end - k);
    }
    k = end;
  }
}

void SceneList::add(std::int64_t first, std::int64_t step, std::size_t count) {
  runs_.push_back({first, step, count, count_});
  count_ += count;
}

void SceneList::merge(const Progression* progressions, std::size_t n) {
  // The next scene of each progression, smallest first.
  using Next = std::pair<std::int64_t, std::size_t>;
  std::priority_queue<Next, std::vector<Next>, std::greater<Next>> next;
  for (std::size_t k = 0; k < n; ++k) next.push({progressions[k].first, k});
  std::int64_t previous = 0;
  bool any = false;
  while (!next.empty()) {
    const auto [scene, k] = next.top();
    next.pop();
    if (scene < progressions[k].last) {
      next.push({scene + progressions[k].step, k});
    }
    if (any && scene == previous) continue;
    // A scene that continues the last run's progression extends it.
    Run* run = runs_.empty() ? nullptr : &runs_.back();
    if (run && any && run->count == 1) {
      run->step = scene - run->first;
      run->count = 2;
      ++count_;
    } else if (run && any &&
               run->first + static_cast<std::int64_t>(run->count) * run->step ==
                   scene) {
      ++run->count;
      ++count_;
    } else {
      add(scene, 1, 1);
    }
    previous = scene;
    any = true;
  }
}

}  // namespace korvel
