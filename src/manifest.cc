/*
 * Builds each table as one string in memory. Both table makers write a header and then one line
 * per row through append_line, which passes every field through append_manifest_field, so an
 * unescaped tab or line feed is always a separator.
 */
#include "manifest.h"

namespace {

// Appends the fields of one line: `first`, then a tab and each of `rest`.
void append_line(std::string_view first, const std::vector<std::string>& rest,
                 std::string& out) {
  append_manifest_field(first, out);
  for (const std::string& field : rest) {
    out += '\t';
    append_manifest_field(field, out);
  }
  out += '\n';
}

}  // namespace

void append_manifest_field(std::string_view text, std::string& out) {
  for (char c : text) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      // Without this case a backslash followed by 't' would read the same as an escaped tab; it
      // becomes \\t instead.
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
}

std::string scene_manifest(const SceneManifestInput& input) {
  std::vector<std::string> header = {"scene"};
  header.insert(header.end(), input.names.begin(), input.names.end());
  std::string out;
  append_line("frame", header, out);
  // Slot 0 holds the scene's file name, so variable v goes to slot v + 1; each row overwrites
  // every slot.
  std::vector<std::string> fields(input.names.size() + 1);
  for (std::int32_t scene : input.scenes) {
    fields[0] = input.scene_file(scene);
    for (std::size_t v = 0; v < input.names.size(); ++v)
      fields[v + 1] = input.value_text(scene, v);
    append_line(std::to_string(scene), fields, out);
  }
  return out;
}

std::string keys_manifest(
    const std::vector<std::string>& columns, std::int64_t row_count,
    const std::function<std::string(std::int64_t row, std::size_t column)>&
        value_text) {
  std::string out;
  append_line("frame", columns, out);
  std::vector<std::string> fields(columns.size());
  for (std::int64_t row = 0; row < row_count; ++row) {
    for (std::size_t c = 0; c < columns.size(); ++c)
      fields[c] = value_text(row, c);
    // Rows count from 0 for value_text but from 1 in the table: row 0 is written as frame 1.
    append_line(std::to_string(row + 1), fields, out);
  }
  return out;
}
