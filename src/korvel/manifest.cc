#include "korvel/manifest.h"

#include "common/manifest_fields.h"

namespace korvel {

std::string scene_manifest(const SceneManifestInput& input) {
  std::vector<std::string> header = {"scene"};
  header.insert(header.end(), input.names.begin(), input.names.end());
  std::string out;
  append_manifest_line("frame", header, out);
  std::vector<std::string> fields(input.names.size() + 1);
  for (std::int32_t scene : input.scenes) {
    fields[0] = input.scene_file(scene);
    for (std::size_t v = 0; v < input.names.size(); ++v)
      fields[v + 1] = input.value_text(scene, v);
    append_manifest_line(std::to_string(scene), fields, out);
  }
  return out;
}

}  // namespace korvel
