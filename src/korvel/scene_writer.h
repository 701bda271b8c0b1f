// scene_writer: writes the scene files of the run's SceneList (1 to
// scene_count, or the --frames), each the data with every variable
// reference outside comments replaced by that scene's value text, as the
// scene assembler puts it together. Every scene file, and the manifest's
// file, is checked before the first is written, and each scene file again
// where and when it is written; a file that already holds its scene's text
// is left as it is, any other is replaced (output_file.h).
#ifndef KORVEL_KORVEL_SCENE_WRITER_H_
#define KORVEL_KORVEL_SCENE_WRITER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "common/input_file.h"
#include "common/output_file.h"
#include "korvel/run_context.h"
#include "korvel/run_files.h"
#include "korvel/value_table.h"
#include "korvel/variables.h"

namespace korvel {

// Checks the file of every scene before anything is written, in scene
// order, and for each scene in this order: the same name as an earlier
// scene, the same file as an earlier scene (links followed as name_walk.h
// follows them), then check_scene_target. With a --manifest, its file is
// checked first (check_manifest_early), and each scene's file then against
// it too. Each
// ends the run with status 10 and its message. Sets files.old_script when an S
// option named it. A name that cannot be opened is left for write_scenes to
// report. Memory: about 50 bytes a scene. Ends early, the check left
// unfinished, once `stopping` is given and true.
void check_scene_files(const RunContext& ctx, RunFiles& files,
                       const std::atomic<bool>* stopping = nullptr);

// Whether the run checks its scene files while it reads the array file,
// on a second thread: a speed trick (its gain is in the README's
// Performance section) for runs of at least check_ahead_scenes scenes
// known before the array file is read (no --count=all, no --frames), on
// more than one usable CPU (or a --threads of 1 or more). What the check finds
// is still reported after what the array file gives, so messages and statuses
// are those of a check in turn.
bool scenes_checked_ahead(const RunContext& ctx);
// The fewest scenes whose files are checked ahead.
inline constexpr std::int32_t check_ahead_scenes = 1024;

// Ends the run with status 10 when the file of scene `scene`, named `name`
// and found at `target`, would go where an earlier scene's file went or
// replace the data file, the array file or the old script. The scene check
// calls it before anything is written, write_scenes on the folder and name
// it writes to; tests call it to show the check at writing.
void check_scene_target(const std::string& name, std::int64_t scene,
                        const OutputTarget& target, const RunFiles& files);

// Whether write_scenes makes the text of the next scene on a second thread
// (step_ahead.h) while it writes the current one: a speed trick, which pays
// only where putting the value texts into a scene takes longer than handing
// it over (its gain is in the README's Performance section; a scene of few
// references, mostly copied, is written no faster). when_large: for scenes
// of at least assemble_ahead_references references, more than one scene,
// and more than one usable CPU (or a --threads of 1 or more). The files
// written are the same either way.
enum class AssembleAhead { never, when_large, always };
// The fewest references of a scene made ahead when_large.
inline constexpr std::size_t assemble_ahead_references = 4096;
// The smallest data file for which, when_large, the scenes are made and
// written by a pool of workers (scene_pool.h), where the process may use
// enough CPUs: for small scenes the hand-over of each scene costs more
// than the pool saves (the figures are in bench/README.md).
inline constexpr std::uint64_t pool_scene_bytes = 256 * 1024;

// Writes the scene files of the SceneList in order, each unless it already
// holds its text, through write_output, checked as check_scene_target
// checks, and
// records in files.scenes where each went. Returns the number of scenes,
// written or left as they were (0 for a scene_count below 1). Ends the run
// as check_frames does for a frame out of range. Ends the run with status
// 10 when a scene file cannot be opened or written, which prints the scene
// file's name and the reason on `err` first. Memory: the texts of two
// scenes, by `ahead` (above) made one ahead of the write.
long long write_scenes(const RunContext& ctx, const InputFile& data,
                       const VariableTable& variables, const ValueTable& values,
                       RunFiles& files, std::ostream& err,
                       AssembleAhead ahead = AssembleAhead::when_large);

}  // namespace korvel

#endif  // KORVEL_KORVEL_SCENE_WRITER_H_
