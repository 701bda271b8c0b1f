// scene_name: the one rule that names the file of scene n, used by the
// scene writer for the files and by the ScriptGenerator for each '#'.
// By the O naming, the base name is output_name cut to max(0, 8 - L) bytes
// for a scene number of L digits, the leading zeros that /NA asks for, then
// the number, and the file name adds ".dat". By a template (--output, or
// --data naming the scenes), the file name is the text before the number
// field, the number, then the text after it, nothing cut or added; the base
// name is the file name without its last extension.
#ifndef KORVEL_SCENE_NAME_H_
#define KORVEL_SCENE_NAME_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The fields of the command line that scene names are made from.
struct SceneNaming {
  std::string output_name;  // may be empty
  int add_null = 0;         // 0, 1 or 2; only 2 adds leading zeros
  int digit_width = 0;      // characters of scene_count written with "%d"
  // Set when a template names the scenes; add_null and output_name are then
  // not used.
  bool from_template = false;
  std::string before_number;  // the template's text before its number field
  std::string after_number;   // and after it
  // The number is zero-padded to this many digits (0: none); -1 pads it to
  // digit_width, as a --data name asks.
  int number_width = 0;
};

// Returns the base name of scene `scene` (1 or more).
std::string scene_base_name(const SceneNaming& naming, std::int64_t scene);

// Returns the name of scene `scene`'s file.
std::string scene_file_name(const SceneNaming& naming, std::int64_t scene);

// Reads TEMPLATE into `naming` and makes it name the scenes: one number
// field, "%d" or "%0Nd" with N from 1 to 9; "%%" stands for one '%'; every
// other byte is kept. Returns false, leaving `naming` as it was, for a
// template with no number field, two of them or any other '%' sequence.
bool read_output_template(std::string_view text, SceneNaming& naming);

// Makes the scenes be named after the data file FILE, as the template
// STEM%0Nd.EXT would: STEM is FILE without its last extension, EXT that
// extension, N the digits of the scene count.
void name_scenes_after(std::string_view file, SceneNaming& naming);

// Where the last extension of `name` begins: its last '.' in the last path
// component, unless that '.' is the component's first byte; name.size()
// when it has none.
std::size_t extension_start(std::string_view name);

#endif  // KORVEL_SCENE_NAME_H_
