/*
 * Builds scene file names and base names from the naming fields, and fills those fields from a
 * template or a data file name. The two functions that fill them also switch from_template on, so
 * they must run before the names are asked for. In that mode a base name is cut from the finished
 * file name; otherwise the base is built first and the extension appended.
 */
#include "scene_name.h"

namespace {

// The old naming: output_name cut to fit the number.
std::string eight_byte_name(const SceneNaming& naming, std::int64_t scene) {
  std::string number = std::to_string(scene);
  const std::size_t digits = number.size();
  // From eight digits on nothing of output_name is left; the test keeps the unsigned subtraction
  // from wrapping.
  std::string name = naming.output_name.substr(0, digits < 8 ? 8 - digits : 0);
  const auto width = static_cast<std::size_t>(naming.digit_width);
  // The cut leaves no room for these zeros, so the name can pass eight bytes: abcdefgh, scene 7
  // and digit_width 3 give abcdefg007.
  if (naming.add_null == 2 && width > digits) name.append(width - digits, '0');
  name += number;
  return name;
}

}  // namespace

std::string scene_base_name(const SceneNaming& naming, std::int64_t scene) {
  if (!naming.from_template) return eight_byte_name(naming, scene);
  std::string name = scene_file_name(naming, scene);
  // The last dot may stand before the number: a.b%d gives a.b1, whose base name is a.
  name.resize(extension_start(name));
  return name;
}

std::string scene_file_name(const SceneNaming& naming, std::int64_t scene) {
  if (!naming.from_template) return eight_byte_name(naming, scene) + ".dat";
  const std::string number = std::to_string(scene);
  const int padded =
      naming.number_width < 0 ? naming.digit_width : naming.number_width;
  const auto width = static_cast<std::size_t>(padded);
  std::string name = naming.before_number;
  if (width > number.size()) name.append(width - number.size(), '0');
  name += number;
  name += naming.after_number;
  return name;
}

bool read_output_template(std::string_view text, SceneNaming& naming) {
  std::string before, after;
  int width = 0;
  bool field_found = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string& part = field_found ? after : before;
    if (text[i] != '%') {
      part += text[i];
      continue;
    }
    const std::string_view rest = text.substr(i + 1);
    if (!rest.empty() && rest[0] == '%') {
      part += '%';
      i += 1;
    } else if (!field_found && !rest.empty() && rest[0] == 'd') {
      field_found = true;
      i += 1;
    } else if (!field_found && rest.size() >= 3 && rest[0] == '0' &&
               rest[1] >= '1' && rest[1] <= '9' && rest[2] == 'd') {
      field_found = true;
      width = rest[1] - '0';
      // With the loop's own step this passes all four bytes of %03d.
      i += 3;
    } else {
      return false;
    }
  }
  if (!field_found) return false;
  naming.from_template = true;
  naming.before_number = std::move(before);
  naming.after_number = std::move(after);
  naming.number_width = width;
  return true;
}

void name_scenes_after(std::string_view file, SceneNaming& naming) {
  const std::size_t dot = extension_start(file);
  naming.from_template = true;
  naming.before_number = std::string(file.substr(0, dot));
  naming.after_number = std::string(file.substr(dot));
  naming.number_width = -1;
}

std::size_t extension_start(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t component = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  // In out.d/scene the dot is at 3 and component is 6, so a folder's dot starts no extension.
  if (dot == std::string_view::npos || dot <= component) return name.size();
  return dot;
}
