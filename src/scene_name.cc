#include "scene_name.h"

std::string scene_base_name(const RunContext& ctx, std::int64_t scene) {
  std::string number = std::to_string(scene);
  const std::size_t digits = number.size();
  std::string name = ctx.output_name.substr(0, digits < 8 ? 8 - digits : 0);
  if (ctx.add_null == 2 && static_cast<std::size_t>(ctx.digit_width) > digits) {
    name.append(static_cast<std::size_t>(ctx.digit_width) - digits, '0');
  }
  name += number;
  return name;
}

std::string scene_file_name(const RunContext& ctx, std::int64_t scene) {
  return scene_base_name(ctx, scene) + ".dat";
}
