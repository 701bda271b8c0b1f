#include "korvel/scene_writer.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "common/cpus.h"
#include "common/name_table.h"
#include "common/output_check.h"
#include "korvel/manifest.h"
#include "korvel/scene_assembler.h"
#include "korvel/scene_name.h"
#include "korvel/scene_pool.h"
#include "korvel/script_names.h"
#include "korvel/status.h"

namespace korvel {

namespace {

// Scene numbers under a 64-bit hash of a key (a name, an identity): one
// open-addressed table of 16 bytes a slot, at most two thirds full, in one
// allocation, so that it goes back to the system whole when the check
// ends, even on the check's own thread (a table of a node per scene
// stayed in that thread's heap; what that cost is in the README's
// Performance section). It is made for up to `scenes` scenes, at most a
// million (a table that grows stays in that heap too), and grows beyond.
// A hash found names candidates only: their keys are made again to
// compare.
class SceneIndex {
 public:
  explicit SceneIndex(std::size_t scenes)
      : slots_(std::min<std::size_t>(scenes, 1 << 20) * 3 / 2 + 1) {}

  // Returns the earliest scene under `hash` for which `same` holds, if
  // any, and adds `scene` (from 1) under it.
  template <typename Same>
  std::optional<std::int64_t> earlier(std::uint64_t hash, std::int64_t scene,
                                      Same same) {
    if (3 * (count_ + 1) > 2 * slots_.size()) grow();
    std::optional<std::int64_t> found;
    std::size_t at = hash % slots_.size();
    for (; slots_[at].scene != 0; at = (at + 1) % slots_.size()) {
      const Slot& slot = slots_[at];
      if (slot.hash == hash && (!found || slot.scene < *found) &&
          same(slot.scene)) {
        found = slot.scene;
      }
    }
    slots_[at] = {hash, scene};
    ++count_;
    return found;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::int64_t scene = 0;  // 0: a free slot
  };

  void grow() {
    const std::vector<Slot> old =
        std::exchange(slots_, std::vector<Slot>(2 * slots_.size()));
    const std::size_t size = slots_.size();
    move_slots(
        old, slots_, [](const Slot& slot) { return slot.scene != 0; },
        [size](const Slot& slot) { return slot.hash % size; });
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// A scene file that would go where an earlier scene's file went.
constexpr Refusal two_scenes_one_file = {
    "Scenes %lld and %lld would both be written to %s.\nTerminating...\n",
    Stream::standard_output, Status::failed};

// What a scene file may not replace, in the order it is checked.
std::array<KeptFile, 4> scene_file_rows(const RunFiles& files) {
  return {
      keep_numbered_outputs(files.scenes, two_scenes_one_file),
      keep_file(files.data, {"Scene-file %s would replace the data-file.\n"
                             "Terminating...\n",
                             Stream::standard_output, Status::failed}),
      keep_file(files.array, {"Scene-file %s would replace the array-file.\n"
                              "Terminating...\n",
                              Stream::standard_output, Status::failed}),
      keep_file(files.old_script,
                {"Scene-file %s would replace the old script.\n"
                 "Terminating...\n",
                 Stream::standard_output, Status::failed})};
}

// What stands at `name` (RunFiles::scene_files_at), found at `target`.
SceneFileAt scene_file_at(const std::string& name, const OutputTarget& target) {
  if (target.path != name || target.location.name != name) {
    return SceneFileAt::elsewhere;
  }
  return target.file == target.location ? SceneFileAt::nothing_here
                                        : SceneFileAt::file_here;
}

}  // namespace

void check_scene_target(const std::string& name, std::int64_t scene,
                        const OutputTarget& target, const RunFiles& files) {
  check_output(name, target, scene_file_rows(files), scene);
}

void check_scene_files(const RunContext& ctx, RunFiles& files,
                       const std::atomic<bool>* stopping) {
  if (ctx.script_wanted && !ctx.script_name.empty()) {
    std::optional<OutputTarget> target = find_output(old_script_name(ctx));
    if (target) files.old_script = target->file;
  }
  const std::optional<OutputTarget> manifest = check_manifest_early(ctx, files);
  const std::array<KeptFile, 4> rows = scene_file_rows(files);
  const SceneList scenes(ctx.frames, ctx.scene_count);
  SceneIndex names(scenes.size());
  SceneIndex scene_files(scenes.size());
  files.scene_files_at.clear();
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (stopping && stopping->load(std::memory_order_relaxed)) return;
    files.scene_files_at.push_back(SceneFileAt::elsewhere);
    const std::int64_t scene = scenes[i];
    const std::string name = scene_file_name(ctx.naming, scene);
    std::optional<std::int64_t> earlier = names.earlier(
        std::hash<std::string>()(name), scene,
        [&](std::int64_t e) { return scene_file_name(ctx.naming, e) == name; });
    if (earlier) {
      refuse(two_scenes_one_file, static_cast<long long>(*earlier),
             static_cast<long long>(scene), name.c_str());
    }
    std::optional<OutputTarget> target =
        find_output(name, &files.current_folder);
    if (!target) continue;
    files.scene_files_at.back() = scene_file_at(name, *target);
    earlier = scene_files.earlier(
        FileIdentityHash()(target->file), scene, [&](std::int64_t e) {
          std::optional<OutputTarget> other = find_output(
              scene_file_name(ctx.naming, e), &files.current_folder);
          return other && other->file == target->file;
        });
    if (earlier) {
      refuse(two_scenes_one_file, static_cast<long long>(*earlier),
             static_cast<long long>(scene), target->path.c_str());
    }
    check_output(name, *target, rows, scene);
    if (manifest && target->file == manifest->file) {
      manifest_on_scene_file(ctx.manifest_name);
    }
  }
}

bool scenes_checked_ahead(const RunContext& ctx) {
  return !ctx.count_all && !ctx.frames.given &&
         ctx.scene_count >= check_ahead_scenes &&
         helper_threads(ctx.threads, 1, 2) > 0;
}

namespace {

// The workers of write_scenes' ScenePool, and whether they write scenes
// into unnamed files: a pool of workers that write where the process may
// use fewest_cpus_for_threads CPUs, for data files of at least
// pool_scene_bytes bytes, or for any run with a --threads of 1 or more;
// else one worker that makes each scene while the one before is written
// (AssembleAhead), or none.
struct Workers {
  int count = 0;
  bool writing = false;
};
Workers scene_workers(const RunContext& ctx, AssembleAhead ahead,
                      std::size_t references, std::size_t scenes,
                      std::uint64_t data_bytes) {
  if (ahead == AssembleAhead::always) return {1, false};
  if (ahead == AssembleAhead::never || scenes < 2) return {0, false};
  const int most = static_cast<int>(
      std::min<std::size_t>(ScenePool::max_workers, scenes - 1));
  if (ctx.threads > 0 || data_bytes >= pool_scene_bytes) {
    const int pool = helper_threads(ctx.threads, most);
    if (pool > 0) return {pool, true};
  }
  if (references >= assemble_ahead_references) {
    return {helper_threads(ctx.threads, 1, 2), false};
  }
  return {0, false};
}

}  // namespace

long long write_scenes(const RunContext& ctx, const InputFile& data,
                       const VariableTable& variables, const ValueTable& values,
                       RunFiles& files, std::ostream& err,
                       AssembleAhead ahead) {
  const SceneList scenes(ctx.frames, ctx.scene_count);
  if (scenes.size() == 0) return 0;
  const std::array<KeptFile, 4> rows = scene_file_rows(files);
  const WriteFailure failure = {
      .program = korvel_program,
      .line_stream = &err,
      .cannot_open = "Cannot open scene-file.\nTerminating...\n",
      .cannot_write = "Cannot write scene-file.\nTerminating...\n",
      .stream = Stream::standard_output,
      .status = Status::failed};
  const Workers workers =
      scene_workers(ctx, ahead, variables.references().size(), scenes.size(),
                    data.bytes.size());
  ScenePool pool(scenes, data.bytes, variables, values, ctx.decimals,
                 workers.writing ? &files.scene_files_at : nullptr, ctx.naming,
                 workers.count);
  for (std::size_t at = 0; at < scenes.size(); ++at) {
    const std::int64_t scene = scenes[at];
    const ScenePool::Made made = pool.take(at);
    const std::string name = scene_file_name(ctx.naming, scene);
    const bool found_free =
        at < files.scene_files_at.size() &&
        files.scene_files_at[at] == SceneFileAt::nothing_here;
    const OutputPlace place = {name, rows, scene, &files.current_folder,
                               found_free};
    files.scenes.add(
        write_output(place,
                     made.fd >= 0
                         ? OutputText(UnnamedFile{made.fd}, made.pieces)
                         : OutputText(made.pieces),
                     failure),
        scene);
    pool.done(at);
  }
  return static_cast<long long>(scenes.size());
}

}  // namespace korvel
