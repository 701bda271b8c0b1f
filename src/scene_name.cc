#include "scene_name.h"

std::string scene_base_name(const SceneNaming& naming, std::int64_t scene) {
  std::string number = std::to_string(scene);
  const std::size_t digits = number.size();
  std::string name = naming.output_name.substr(0, digits < 8 ? 8 - digits : 0);
  const auto width = static_cast<std::size_t>(naming.digit_width);
  if (naming.add_null == 2 && width > digits) name.append(width - digits, '0');
  name += number;
  return name;
}

std::string scene_file_name(const SceneNaming& naming, std::int64_t scene) {
  return scene_base_name(naming, scene) + ".dat";
}
