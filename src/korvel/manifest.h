// manifest: korvel's frame manifest (manifest_fields.h), the --manifest
// file that tells which values made each scene: a header line, then one
// line per scene of the run, each value's text as the scene file holds it.
// It is checked before anything is written, as part of the scene check,
// and again where and when it is written; a file that already holds it is
// left as it is, any other is replaced (output_file.h).
#ifndef KORVEL_KORVEL_MANIFEST_H_
#define KORVEL_KORVEL_MANIFEST_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "korvel/run_context.h"
#include "korvel/run_files.h"
#include "korvel/value_table.h"
#include "korvel/variables.h"

namespace korvel {

// What korvel's manifest is made from: the variables' names in the data
// file's order, each once; the numbers of the run's scenes (from 1), in
// the order of the rows; the name of a scene's file; and the text written
// into that scene for a variable (its index in `names`).
struct SceneManifestInput {
  const std::vector<std::string>& names;
  const std::vector<std::int32_t>& scenes;
  std::function<std::string(std::int32_t scene)> scene_file;
  std::function<std::string(std::int32_t scene, std::size_t variable)>
      value_text;
};

// Returns korvel's manifest: the header "frame", "scene" and every name,
// then per scene its number, its scene file's name and each value's text.
std::string scene_manifest(const SceneManifestInput& input);

// Returns the manifest of the run's SceneList: the variables'
// names, then per scene its number, its file's name and each value's text
// as the scene file holds it.
std::string run_manifest(const RunContext& ctx, const VariableTable& variables,
                         const ValueTable& values);

// Writes run_manifest to ctx.manifest_name, when it names one, through
// write_output, checked as check_manifest_target checks, unless the file
// already holds it, and sets files.manifest to where it went. Ends the run with
// status 10 when the file cannot be opened or written, which prints its
// name and the reason on `err` first. Memory: the manifest's bytes, held
// whole, and 4 bytes a scene.
void write_manifest(const RunContext& ctx, const VariableTable& variables,
                    const ValueTable& values, RunFiles& files,
                    std::ostream& err);

// Ends the run with status 10 when the manifest `name`, found at `target`,
// would replace the data file, the array file or the old script, or go
// where a scene file of the run went. The scene check calls it before
// anything is written, write_manifest on the folder and name it writes to.
void check_manifest_target(const std::string& name, const OutputTarget& target,
                           const RunFiles& files);

// Where the manifest ctx.manifest_name would go, checked before anything
// is written by check_manifest_target and, when an S option names the old
// script, against the new script; each ends the run with status 10 and its
// message. Nothing without a --manifest or for a name that cannot be
// opened, which write_manifest reports. The scene check calls it.
std::optional<OutputTarget> check_manifest_early(const RunContext& ctx,
                                                 const RunFiles& files);

// Ends the run with status 10: the manifest `name` would replace a scene
// file. The scene check calls it for a scene file found where the manifest
// would go.
[[noreturn]] void manifest_on_scene_file(const std::string& name);

}  // namespace korvel

#endif  // KORVEL_KORVEL_MANIFEST_H_
