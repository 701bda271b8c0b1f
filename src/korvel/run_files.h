// run_files: the RunFiles, the files of one run that its outputs may not
// replace, gathered as the run reads its inputs and writes its outputs;
// each writer checks its output against them where and when it writes.
#ifndef KORVEL_KORVEL_RUN_FILES_H_
#define KORVEL_KORVEL_RUN_FILES_H_

#include <optional>
#include <vector>

#include "common/name_walk.h"
#include "common/output_check.h"

namespace korvel {

// The files of one run that no output may replace. run_driver owns
// it; the data file's and the array file's identities are set as they are
// read, the old script's by the scene check, the scene files' locations
// as each is written, the manifest's location once it is written.
struct RunFiles {
  std::optional<FileIdentity> data;        // when a data file was read
  std::optional<FileIdentity> array;       // once the array file was read
  std::optional<FileIdentity> old_script;  // when an S option named it
  WrittenOutputs scenes;
  std::optional<FileIdentity> manifest;  // once --manifest's file is written
  // For the scene files' check and write.
  CurrentFolder current_folder;
  // By place in the run's scene list: whether the scene check found
  // nothing at the scene file's name, a name in the current folder, so
  // that the write need not look again (OutputFile::open_free).
  std::vector<bool> free_scene_names;
};

}  // namespace korvel

#endif  // KORVEL_KORVEL_RUN_FILES_H_
