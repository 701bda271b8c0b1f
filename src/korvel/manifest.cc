/*
 * Builds the manifest, a table with a header line and a line for each scene listed, and keeps it
 * from replacing files the run needs. scene_manifest lays out the lines from callbacks;
 * run_manifest supplies them from the run's tables, and write_manifest writes the result. The same
 * rows of kept files serve the check at writing and the early one, which also compares names,
 * since a scene file that does not exist yet has no identity to compare.
 */
#include "korvel/manifest.h"

#include <array>
#include <ostream>

#include "common/manifest_fields.h"
#include "common/output_check.h"
#include "korvel/scene_assembler.h"
#include "korvel/scene_list.h"
#include "korvel/scene_name.h"
#include "korvel/script_names.h"
#include "korvel/status.h"

namespace korvel {

namespace {

// A manifest that would go where a scene file of the run goes.
constexpr Refusal manifest_over_scene_file = {
    "Manifest %s would replace a scene-file.\nTerminating...\n",
    Stream::standard_output, Status::failed};

// What the manifest may not replace, in the order it is checked.
std::array<KeptFile, 4> manifest_rows(const RunFiles& files) {
  return {
      keep_file(files.data, {"Manifest %s would replace the data-file.\n"
                             "Terminating...\n",
                             Stream::standard_output, Status::failed}),
      keep_file(files.array, {"Manifest %s would replace the array-file.\n"
                              "Terminating...\n",
                              Stream::standard_output, Status::failed}),
      keep_file(files.old_script, {"Manifest %s would replace the old script.\n"
                                   "Terminating...\n",
                                   Stream::standard_output, Status::failed}),
      keep_outputs(files.scenes, manifest_over_scene_file)};
}

}  // namespace

std::string scene_manifest(const SceneManifestInput& input) {
  std::vector<std::string> header = {"scene"};
  header.insert(header.end(), input.names.begin(), input.names.end());
  std::string out;
  append_manifest_line("frame", header, out);
  // One vector is reused for all lines. Slot 0 holds the scene's file name, so variable v goes to
  // slot v + 1: with two variables there are three fields, after the scene number that starts the
  // line.
  std::vector<std::string> fields(input.names.size() + 1);
  for (std::int32_t scene : input.scenes) {
    fields[0] = input.scene_file(scene);
    for (std::size_t v = 0; v < input.names.size(); ++v)
      fields[v + 1] = input.value_text(scene, v);
    append_manifest_line(std::to_string(scene), fields, out);
  }
  return out;
}

std::string run_manifest(const RunContext& ctx, const VariableTable& variables,
                         const ValueTable& values) {
  std::vector<std::string> names;
  for (std::size_t v = 0; v < variables.var_count(); ++v) {
    names.push_back(variables.first_written(v));
  }
  const SceneList list(ctx.frames, ctx.scene_count);
  std::vector<std::int32_t> scenes;
  for (std::size_t i = 0; i < list.size(); ++i) {
    scenes.push_back(static_cast<std::int32_t>(list[i]));
  }
  // The texts come from the scene assembler's own ValueTexts, so that the
  // manifest holds what the scene files hold.
  ValueTexts texts(variables.var_count(), ctx.decimals);
  // The scene whose texts are in `texts`, with 0 for none yet, so scene numbers have to start
  // above 0. scene_manifest asks for a scene's variables one after another, and the texts are
  // therefore made once per scene, not once per value.
  std::int32_t made = 0;
  std::string text;
  return scene_manifest(
      {names, scenes,
       [&](std::int32_t scene) { return scene_file_name(ctx.naming, scene); },
       [&](std::int32_t scene, std::size_t v) {
         if (scene != made) texts.make(values, scene);
         made = scene;
         // put writes into the string's own buffer, which is first given slot_size bytes more than
         // the text's length. It returns the end of what it wrote, and the second resize cuts the
         // string there.
         text.resize(texts.length(v) + ValueTexts::slot_size);
         text.resize(
             static_cast<std::size_t>(texts.put(v, text.data()) - text.data()));
         return text;
       }});
}

void write_manifest(const RunContext& ctx, const VariableTable& variables,
                    const ValueTable& values, RunFiles& files,
                    std::ostream& err) {
  if (ctx.manifest_name.empty()) return;
  const std::string bytes = run_manifest(ctx, variables, values);
  // Taken just before writing, so that the rows hold the identities gathered in `files` up to now,
  // the scene files' among them.
  const std::array<KeptFile, 4> rows = manifest_rows(files);
  // The result is kept in `files`, which the run hands to the ScriptGenerator after this.
  files.manifest =
      write_output({ctx.manifest_name, rows}, OutputText(bytes),
                   {.program = korvel_program,
                    .line_stream = &err,
                    .cannot_open = "Cannot open manifest.\nTerminating...\n",
                    .cannot_write = "Cannot write manifest.\nTerminating...\n",
                    .stream = Stream::standard_output,
                    .status = Status::failed});
}

void check_manifest_target(const std::string& name, const OutputTarget& target,
                           const RunFiles& files) {
  check_output(name, target, manifest_rows(files));
}

std::optional<OutputTarget> check_manifest_early(const RunContext& ctx,
                                                 const RunFiles& files) {
  if (ctx.manifest_name.empty()) return std::nullopt;
  // No scene's file, written by this run or not.
  if (scene_named(ctx.naming, ctx.manifest_name, ctx.scene_count)) {
    manifest_on_scene_file(ctx.manifest_name);
  }
  std::optional<OutputTarget> target = find_output(ctx.manifest_name);
  // Without a target there is no file to compare yet, and the check is left to write_manifest.
  if (!target) return std::nullopt;
  check_manifest_target(ctx.manifest_name, *target, files);
  if (ctx.script_wanted && !ctx.script_name.empty()) {
    // The new script is not among the rows of manifest_rows, so it gets a row of its own here. If
    // find_output gives nothing for it, the row is made from nullopt.
    const std::optional<OutputTarget> script =
        find_output(new_script_name(ctx));
    const KeptFile rows[] = {
        keep_file(script ? std::optional(script->file) : std::nullopt,
                  {"Manifest %s would replace the new script.\n"
                   "Terminating...\n",
                   Stream::standard_output, Status::failed})};
    check_output(ctx.manifest_name, *target, rows);
  }
  return target;
}

void manifest_on_scene_file(const std::string& name) {
  // The same Refusal stands in manifest_rows, so the message does not depend on whether the clash
  // is found by name or by identity.
  refuse(manifest_over_scene_file, name.c_str());
}

}  // namespace korvel
