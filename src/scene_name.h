// scene_name: the one rule that names the file of scene n, used by the
// scene writer for the files and by the ScriptGenerator for each '#'.
// The base name is output_name cut to max(0, 8 - L) bytes for a scene
// number of L digits, the leading zeros that /NA asks for, then the number.
#ifndef KORVEL_SCENE_NAME_H_
#define KORVEL_SCENE_NAME_H_

#include <cstdint>
#include <string>

// The fields of the command line that scene names are made from.
struct SceneNaming {
  std::string output_name;  // may be empty
  int add_null = 0;         // 0, 1 or 2; only 2 adds leading zeros
  int digit_width = 0;      // characters of scene_count written with "%d"
};

// Returns the base name of scene `scene` (1 or more): no point, no extension.
std::string scene_base_name(const SceneNaming& naming, std::int64_t scene);

// Returns scene_base_name, ".", "dat".
std::string scene_file_name(const SceneNaming& naming, std::int64_t scene);

#endif  // KORVEL_SCENE_NAME_H_
