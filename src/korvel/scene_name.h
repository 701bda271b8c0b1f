// scene_name: the one rule that names the file of scene n, used by the
// scene writer for the files and by the ScriptGenerator for each '#'.
// By the O naming, the base name is output_name cut to max(0, 8 - L) bytes
// for a scene number of L digits, the leading zeros that /NA asks for, then
// the number, and the file name adds ".dat". By a template (--output, or
// --data naming the scenes), the file name is the text before the number
// field, the number, then the text after it, nothing cut or added; the base
// name is the file name without its last extension.
#ifndef KORVEL_KORVEL_SCENE_NAME_H_
#define KORVEL_KORVEL_SCENE_NAME_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/output_template.h"

namespace korvel {

// The fields of the command line that scene names are made from; the
// template's fields when from_template is set.
struct SceneNaming : OutputTemplate {
  std::string output_name;  // may be empty
  int add_null = 0;         // 0, 1 or 2; only 2 adds leading zeros
  int digit_width = 0;      // characters of scene_count written with "%d"
  // Set when a template names the scenes; add_null and output_name are then
  // not used. A number_width of -1 pads to digit_width, as a --data name
  // asks.
  bool from_template = false;
};

// Returns the base name of scene `scene` (1 or more).
std::string scene_base_name(const SceneNaming& naming, std::int64_t scene);

// Returns the name of scene `scene`'s file.
std::string scene_file_name(const SceneNaming& naming, std::int64_t scene);

// Reads TEMPLATE (output_template.h) into `naming` and makes it name the
// scenes. Returns false, leaving `naming` as it was, for a bad template.
bool read_scene_template(std::string_view text, SceneNaming& naming);

// Returns the scene from 1 to `count` whose file `naming` names `name`, as
// written, if any: the name read back through the naming rule, so that no
// other scene's name is made.
std::optional<std::int64_t> scene_named(const SceneNaming& naming,
                                        std::string_view name,
                                        std::int64_t count);

// Makes the scenes be named after the data file FILE, as the template
// STEM%0Nd.EXT would: STEM is FILE without its last extension, EXT that
// extension, N the digits of the scene count.
void name_scenes_after(std::string_view file, SceneNaming& naming);

}  // namespace korvel

#endif  // KORVEL_KORVEL_SCENE_NAME_H_
