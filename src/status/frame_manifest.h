// frame_manifest: reads a frame manifest as korvel --manifest writes it: a
// header whose first two fields are `frame` and `scene`, then one row per
// frame with as many fields, separated by tabs, each unescaped as
// manifest_fields.h says. The columns after `scene` are the frame's values,
// which korvel-status does not use; their escapes are checked all the same.
#ifndef KORVEL_STATUS_FRAME_MANIFEST_H_
#define KORVEL_STATUS_FRAME_MANIFEST_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// One row of the manifest: the frame's number and its scene file's name.
struct ManifestRow {
  std::int64_t frame;
  std::string scene;
};

// Reads the manifest `name` whole. Ends the run with StatusCode::fault and
// "korvel-status: NAME: REASON" when it cannot be read, or with a
// NAME:LINE:COLUMN line (parse_frame_manifest) when it is not a manifest.
std::vector<ManifestRow> read_frame_manifest(const std::string& name);

// Reads the rows of `text`, the manifest `name`, in their order. A fault
// ends the run with StatusCode::fault and one line at its place: an empty
// file, a header that does not begin with `frame` and `scene`, a row with
// another number of fields than the header, a frame that is not a number
// from 1 to 2147483647 or that stands twice, an empty scene field, an
// escape other than \t, \n and \\, a NUL byte.
std::vector<ManifestRow> parse_frame_manifest(std::string_view text,
                                              std::string_view name);

}  // namespace korvel

#endif  // KORVEL_STATUS_FRAME_MANIFEST_H_
