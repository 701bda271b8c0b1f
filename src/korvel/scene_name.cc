#include "korvel/scene_name.h"

namespace korvel {

namespace {

// The old naming: output_name cut to fit the number.
std::string eight_byte_name(const SceneNaming& naming, std::int64_t scene) {
  std::string number = std::to_string(scene);
  const std::size_t digits = number.size();
  std::string name = naming.output_name.substr(0, digits < 8 ? 8 - digits : 0);
  const auto width = static_cast<std::size_t>(naming.digit_width);
  if (naming.add_null == 2 && width > digits) name.append(width - digits, '0');
  name += number;
  return name;
}

}  // namespace

std::string scene_base_name(const SceneNaming& naming, std::int64_t scene) {
  if (!naming.from_template) return eight_byte_name(naming, scene);
  std::string name = scene_file_name(naming, scene);
  name.resize(extension_start(name));
  return name;
}

std::string scene_file_name(const SceneNaming& naming, std::int64_t scene) {
  if (!naming.from_template) return eight_byte_name(naming, scene) + ".dat";
  return numbered_name(naming, scene, naming.digit_width);
}

bool read_scene_template(std::string_view text, SceneNaming& naming) {
  if (!read_output_template(text, naming)) return false;
  naming.from_template = true;
  return true;
}

void name_scenes_after(std::string_view file, SceneNaming& naming) {
  const std::size_t dot = extension_start(file);
  naming.from_template = true;
  naming.before_number = std::string(file.substr(0, dot));
  naming.after_number = std::string(file.substr(dot));
  naming.number_width = -1;
}

}  // namespace korvel
