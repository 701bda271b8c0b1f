// run_files: the RunFiles, the files of one run that its outputs may not
// replace, gathered as the run reads its inputs and writes its outputs;
// each writer checks its output against them where and when it writes.
#ifndef KORVEL_KORVEL_RUN_FILES_H_
#define KORVEL_KORVEL_RUN_FILES_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "common/name_walk.h"
#include "common/output_check.h"

namespace korvel {

// The files of one run that no output may replace. run_driver owns
// it; the data file's and the array file's identities are set as they are
// read, the old script's by the scene check, the scene files' locations
// as each is written, the manifest's location once it is written.
// What stands at a scene file's name (RunFiles::scene_files_at).
enum class SceneFileAt : std::uint8_t { elsewhere, nothing_here, file_here };

struct RunFiles {
  std::optional<FileIdentity> data;        // when a data file was read
  std::optional<FileIdentity> array;       // once the array file was read
  std::optional<FileIdentity> old_script;  // when an S option named it
  WrittenOutputs scenes;
  std::optional<FileIdentity> manifest;  // once --manifest's file is written
  // For the scene files' check and write.
  CurrentFolder current_folder;
  // By place in the run's scene list: what the scene check found at the
  // scene file's name, when it is a name in the current folder (its walk
  // entered no folder and followed no link): nothing, so that the write
  // need not look again (OutputFile::open_free), or a regular file.
  std::vector<SceneFileAt> scene_files_at;
};

}  // namespace korvel

#endif  // KORVEL_KORVEL_RUN_FILES_H_
