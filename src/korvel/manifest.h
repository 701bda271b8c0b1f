// manifest: the bytes of korvel's frame manifest (manifest_fields.h): a
// header line, then one line per scene of the run.
#ifndef KORVEL_KORVEL_MANIFEST_H_
#define KORVEL_KORVEL_MANIFEST_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace korvel

#endif  // KORVEL_KORVEL_MANIFEST_H_
