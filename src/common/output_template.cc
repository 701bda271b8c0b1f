/*
 * Splits a name template into the texts on either side of its number field, then joins them around
 * a number's digits; extension_start works on a name by itself.
 */
#include "common/output_template.h"

namespace korvel {

bool read_output_template(std::string_view text, OutputTemplate& name) {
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
      // For "%03d" this moves i from the '%' to the 'd', which the loop's own ++i then passes.
      i += 3;
    } else {
      return false;
    }
  }
  if (!field_found) return false;
  // The parts stay in locals until here, since a bad '%' may still follow the number field.
  name.before_number = std::move(before);
  name.after_number = std::move(after);
  name.number_width = width;
  return true;
}

std::string numbered_name(const OutputTemplate& name, std::int64_t number,
                          int default_width) {
  const std::string digits = std::to_string(number);
  const int padded = name.number_width < 0 ? default_width : name.number_width;
  const auto width = static_cast<std::size_t>(padded);
  std::string text = name.before_number;
  // With width 3, 7 becomes "007" and 1234 stays whole.
  if (width > digits.size()) text.append(width - digits.size(), '0');
  text += digits;
  text += name.after_number;
  return text;
}

std::size_t extension_start(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t component = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  // In "a.b/c" the last '.' lies before the component, in "a/.c" it is its first byte.
  if (dot == std::string_view::npos || dot <= component) return name.size();
  return dot;
}

}  // namespace korvel
