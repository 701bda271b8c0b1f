/*
 * Decides which state a frame is in and why, from status calls on its files and a look inside its
 * image, log and scene. The work has two steps: look_at_frame gathers what the image and the scene
 * show without touching the DependencyFinder, then judge_frame turns that FrameLook into a
 * verdict, turning to the log or the finder where the image alone does not settle it. Both need
 * the same all_dependencies, because it helps decide whether the first step reads the scene
 * strings that the second passes on.
 */
#include "status/frame_state.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "common/source_position.h"
#include "status/image_check.h"
#include "status/log_reason.h"

namespace korvel {

namespace {

// Whether a status call's errno says that nothing stands at the name.
bool not_there(int error) { return error == ENOENT || error == ENOTDIR; }

std::string cannot_be_read(const std::string& name, int error) {
  return shown_name(name) + " cannot be read: " + std::strerror(error);
}

// The reason of a started frame with the log `log` there.
std::string log_line(const std::string& log, const FileFacts& facts,
                     FileReading& reading) {
  if (!facts.regular) return shown_name(log) + " is not a regular file";
  const int fd = reading.open_regular(log);
  if (fd < 0) return cannot_be_read(log, errno);
  LogReason reason;
  bool read = reading.read_pieces(
      fd, [&](std::string_view piece) { reason.feed(piece); });
  if (!read) return cannot_be_read(log, errno);
  // No line means the log held nothing worth quoting; the size from the earlier status call tells
  // an empty log from a blank one.
  const std::optional<std::string> line = reason.line();
  if (line) return quoted(*line, reason_bytes);
  return shown_name(log) +
         (facts.size == 0 ? " is empty" : " holds only blank lines");
}

// The reason of a frame whose complete image is older than a dependency,
// or nothing when it is done.
std::optional<std::string> staleness(const FileFacts& image,
                                     const DependencyFinder& finder,
                                     const std::vector<int>& dependencies) {
  // Stays null until a dependency newer than the image turns up, then follows the newest of those.
  // With an image of time 100 and dependencies of 90, 120 and 110, the first is skipped, the
  // second taken and the third does not replace it.
  const DependencyFinder::Node* newest = nullptr;
  for (int id : dependencies) {
    const DependencyFinder::Node& node = finder.node(id);
    if (!older(image.mtime, node.facts.mtime)) continue;
    if (!newest || older(newest->facts.mtime, node.facts.mtime)) {
      newest = &node;
    }
  }
  if (!newest) return std::nullopt;
  return "older than " + shown_name(newest->name);
}

}  // namespace

const char* state_name(FrameState state) {
  switch (state) {
    case FrameState::done:
      return "done";
    case FrameState::stale:
      return "stale";
    case FrameState::broken:
      return "broken";
    case FrameState::started:
      return "started";
    case FrameState::missing:
      return "missing";
  }
  // Reached only by a value outside the enumeration, since each listed state returns above.
  return "";
}

std::string shown_name(std::string_view name) {
  for (char c : name) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
    // character without this cast.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return quoted(name);
  }
  return std::string(name);
}

// Returns the words that follow the image's name in a reason, or an empty string when the image
// counts as complete. A name that is not a PNG's is judged by file type and size alone; a PNG is
// also read by png_fault.
std::string image_fault(const std::string& name, const FileFacts& facts,
                        FileReading& reading) {
  if (!facts.regular) return "is not a regular file";
  if (!is_png_name(name)) return facts.size == 0 ? "is empty" : "";
  if (facts.size == 0) return "is empty";
  const int fd = reading.open_seen(name);
  if (fd < 0) return std::string("cannot be read: ") + std::strerror(errno);
  std::string fault = png_fault(
      facts.size, [fd](std::uint64_t offset, char* buffer, std::size_t size) {
        // Repeats a read that a signal interrupted, so that it is not taken for a broken image;
        // other errors reach png_fault as a negative count.
        for (;;) {
          const ssize_t got =
              ::pread(fd, buffer, size, static_cast<off_t>(offset));
          if (got < 0 && errno == EINTR) continue;
          return static_cast<long long>(got);
        }
      });
  ::close(fd);
  return fault;
}

FrameLook look_at_frame(const FrameFiles& files, FileReading& reading,
                        bool all_dependencies) {
  FrameLook look;
  look.image = file_facts(files.image);
  if (look.image.error == 0) {
    look.image_fault = image_fault(files.image, look.image, reading);
  }
  look.scene = file_facts(files.scene);
  const bool complete = look.image.error == 0 && look.image_fault.empty();
  // Matches the early return in judge_frame: an incomplete image already has its verdict there, so
  // without all_dependencies the scene's strings would go unused and the read is spared.
  if ((complete || all_dependencies) && look.scene.error == 0 &&
      look.scene.regular) {
    look.scene_strings = read_strings(files.scene, reading);
  }
  return look;
}

// Leaves `dependencies` empty unless the scene is a regular file and either the image is complete
// or all_dependencies is set. An empty list therefore does not show that a scene depends on
// nothing.
FrameVerdict judge_frame(const FrameFiles& files, const FrameLook& look,
                         DependencyFinder& finder, FileReading& reading,
                         bool all_dependencies,
                         std::vector<int>& dependencies) {
  dependencies.clear();
  const FileFacts& image = look.image;
  // Unset past the next block exactly when the image is there and complete; only then can the
  // frame still be done or stale.
  std::optional<FrameVerdict> verdict;
  if (image.error == 0) {
    if (!look.image_fault.empty()) {
      verdict = {FrameState::broken,
                 shown_name(files.image) + " " + look.image_fault};
    }
  } else if (!not_there(image.error)) {
    // An error such as a refused permission does not prove the image absent, so the frame is
    // broken rather than started or missing.
    verdict = {FrameState::broken, cannot_be_read(files.image, image.error)};
  } else {
    const FileFacts log = file_facts(files.log);
    if (log.error == 0) {
      verdict = {FrameState::started, log_line(files.log, log, reading)};
    } else if (file_facts(files.pov_state).error == 0) {
      verdict = {FrameState::started,
                 "no log; " + shown_name(files.pov_state) + " is there"};
    } else {
      verdict = {FrameState::missing, ""};
    }
  }
  // With all_dependencies a settled frame goes on, just to have its dependencies collected; its
  // verdict is returned unchanged further down.
  if (verdict && !all_dependencies) return *verdict;
  const int scene = finder.scene_node(files.scene, look.scene);
  const FileFacts& facts = finder.node(scene).facts;
  if (facts.error != 0 || !facts.regular) {
    // An earlier verdict outranks the scene's trouble: a broken image stays broken even when its
    // scene is gone. A complete image with an unusable scene is stale.
    if (verdict) return *verdict;
    if (not_there(facts.error)) {
      return {FrameState::stale, shown_name(files.scene) + " is not there"};
    }
    if (facts.error != 0) {
      return {FrameState::stale, cannot_be_read(files.scene, facts.error)};
    }
    return {FrameState::stale,
            shown_name(files.scene) + " is not a regular file"};
  }
  finder.dependencies(scene, dependencies, &look.scene_strings);
  // Has to come after the call above, which fills `dependencies`, and before the age test, which
  // means something only for a complete image.
  if (verdict) return *verdict;
  if (std::optional<std::string> reason =
          staleness(image, finder, dependencies)) {
    return {FrameState::stale, *reason};
  }
  return {FrameState::done, ""};
}

}  // namespace korvel
