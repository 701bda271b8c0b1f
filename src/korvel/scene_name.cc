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

std::optional<std::int64_t> scene_named(const SceneNaming& naming,
                                        std::string_view name,
                                        std::int64_t count) {
  // The digits that may hold the number: between the template's texts, or
  // at the end of the O naming's base name.
  std::string_view digits;
  if (naming.from_template) {
    const std::string& before = naming.before_number;
    const std::string& after = naming.after_number;
    if (name.size() < before.size() + after.size() ||
        name.substr(0, before.size()) != before ||
        name.substr(name.size() - after.size()) != after) {
      return std::nullopt;
    }
    digits =
        name.substr(before.size(), name.size() - before.size() - after.size());
  } else {
    constexpr std::string_view extension = ".dat";
    if (name.size() < extension.size() ||
        name.substr(name.size() - extension.size()) != extension) {
      return std::nullopt;
    }
    const std::string_view base =
        name.substr(0, name.size() - extension.size());
    std::size_t start = base.size();
    while (start > 0 && base[start - 1] >= '0' && base[start - 1] <= '9') {
      --start;
    }
    digits = base.substr(start);
  }
  // The number is the last L digits for some L (the rest may be the O
  // naming's name or its zeros); each is made again and compared.
  for (std::size_t length = 1; length <= digits.size() && length <= 19;
       ++length) {
    std::int64_t scene = 0;
    for (char c : digits.substr(digits.size() - length)) {
      scene = scene * 10 + (c - '0');
    }
    if (scene >= 1 && scene <= count &&
        scene_file_name(naming, scene) == name) {
      return scene;
    }
  }
  return std::nullopt;
}

void name_scenes_after(std::string_view file, SceneNaming& naming) {
  const std::size_t dot = extension_start(file);
  naming.from_template = true;
  naming.before_number = std::string(file.substr(0, dot));
  naming.after_number = std::string(file.substr(dot));
  naming.number_width = -1;
}

}  // namespace korvel
