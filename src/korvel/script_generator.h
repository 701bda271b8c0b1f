// script_generator: the ScriptGenerator. Turns the old script (NAME.bat,
// or the --script FILE), written for one scene, into the new script
// (NAME.new, or FILE with its last extension .new): one copy of it per
// scene written, each '#' replaced by that scene's base name. Without a name
// from the S option it asks for one (up to a line end or a NUL byte, at most
// eight bytes) and starts the editor `em` on the old script.
#ifndef KORVEL_KORVEL_SCRIPT_GENERATOR_H_
#define KORVEL_KORVEL_SCRIPT_GENERATOR_H_

#include <iosfwd>
#include <string>

#include "common/name_walk.h"
#include "common/output_file.h"
#include "korvel/console.h"
#include "korvel/run_context.h"
#include "korvel/run_files.h"

namespace korvel {

// Writes the new script for the scenes of the run's SceneList, unless the file
// already holds exactly its text, and prints its messages on console.out;
// fills ctx.script_name from console.in when it is empty. Ends the run with
// status 1 for an empty old script and -3 when the old script cannot be
// read or the new one cannot be written, the file's name and the reason
// then going to console.err first, or when the new one would replace the
// old script or a file of `files` (the data file, the array file, a scene
// file, the manifest), as check_new_script_target finds where it is written.
void run_script_generator(RunContext& ctx, Console& console,
                          const RunFiles& files);

// Ends the run with status -3 when the new script `name`, found at
// `target`, would replace the data file, the array file, the old script
// (`old_script`), a scene file of the run or its manifest, in this order. The
// new script's write_output checks the same on the folder and name it
// writes to; tests call it to show the check at writing.
void check_new_script_target(const std::string& name,
                             const OutputTarget& target,
                             const FileIdentity& old_script,
                             const RunFiles& files);

// Warns on `err` when the old script named by an S option cannot be read
// (see input_error), so that the user learns of it before the scene files
// are written; the run goes on as before. Nothing for an S option without
// a name.
void warn_if_old_script_unreadable(const RunContext& ctx, std::ostream& err);

// Starts `em` with `file_name` as its one argument ("./" before a name
// that begins with '-', so that it is never read as an option), found on
// PATH without a command interpreter, and waits for it. `em` starts with
// every signal at its default and none blocked; while it runs, SIGINT and
// SIGQUIT are ignored. Whether it runs or fails is ignored.
void run_editor(const std::string& file_name);

}  // namespace korvel

#endif  // KORVEL_KORVEL_SCRIPT_GENERATOR_H_
