/*
 * Escapes text into tab-separated fields and reads one such field back. Tabs and line feeds inside
 * a field are escaped, so the raw ones in a written line are its separators and its end;
 * read_manifest_field takes a field already split off.
 */
#include "common/manifest_fields.h"

namespace korvel {

void append_manifest_field(std::string_view text, std::string& out) {
  for (char c : text) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
}

void append_manifest_line(std::string_view first,
                          const std::vector<std::string>& rest,
                          std::string& out) {
  append_manifest_field(first, out);
  for (const std::string& field : rest) {
    out += '\t';
    append_manifest_field(field, out);
  }
  out += '\n';
}

std::optional<std::string> read_manifest_field(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      text += field[i];
      continue;
    }
    // Checked before the next byte is read, as a field ending in a lone backslash has none.
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
      case 't':
        text += '\t';
        break;
      case 'n':
        text += '\n';
        break;
      case '\\':
        text += '\\';
        break;
      default:
        return std::nullopt;
    }
  }
  return text;
}

}  // namespace korvel
