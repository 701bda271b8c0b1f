// manifest_fields: the fields of a frame manifest, a tab-separated table
// of frames with named columns (GNU parallel --header, a Slurm array's
// task id as the row). A tab, a line end or a backslash inside a field is
// written \t, \n, \\, so that every line holds one row and every field one
// cell; a reader unescapes them.
#ifndef KORVEL_COMMON_MANIFEST_FIELDS_H_
#define KORVEL_COMMON_MANIFEST_FIELDS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// Appends `text` to `out` as one field: each tab, line feed and backslash
// written as \t, \n and \\, every other byte as it is.
void append_manifest_field(std::string_view text, std::string& out);

// Appends one line of fields: `first`, then a tab and each of `rest`, then
// a line end.
void append_manifest_line(std::string_view first,
                          const std::vector<std::string>& rest,
                          std::string& out);

// Returns the text of the field `field` as written by
// append_manifest_field, or nothing when it holds a backslash that is not
// one of \t, \n and \\.
std::optional<std::string> read_manifest_field(std::string_view field);

}  // namespace korvel

#endif  // KORVEL_COMMON_MANIFEST_FIELDS_H_
