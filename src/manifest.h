// manifest: the bytes of a frame manifest, a tab-separated table of the
// frames of a run for the tools that render from a job table with named
// columns (GNU parallel --header, a Slurm array's task id as the row): a
// header line, then one line per frame. A tab, a line end or a backslash
// inside a name or a text is written \t, \n, \\, so that every line holds
// one row and every field one cell.
#ifndef KORVEL_MANIFEST_H_
#define KORVEL_MANIFEST_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Appends `text` to `out` as one field: each tab, line feed and backslash
// written as \t, \n and \\, every other byte as it is.
void append_manifest_field(std::string_view text, std::string& out);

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

// Returns korvel-keys' manifest: the header "frame" and every column's
// name, then for each of `row_count` rows its number (from 1) and
// value_text(row, column) for each column (row from 0): the value as the
// array file holds it, a text without its quotes.
std::string keys_manifest(
    const std::vector<std::string>& columns, std::int64_t row_count,
    const std::function<std::string(std::int64_t row, std::size_t column)>&
        value_text);

#endif  // KORVEL_MANIFEST_H_
