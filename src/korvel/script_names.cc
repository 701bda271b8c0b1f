/*
 * Derives both script file names purely from the run context, opening no file.
 */
#include "korvel/script_names.h"

#include "common/output_template.h"

namespace korvel {

std::string old_script_name(const RunContext& ctx) {
  return ctx.script_name_whole ? ctx.script_name : ctx.script_name + ".bat";
}

std::string new_script_name(const RunContext& ctx) {
  if (!ctx.script_name_whole) return ctx.script_name + ".new";
  // A whole name "a.bat" gives "a.new"; "a.new" gives itself, the clash new_script_rows guards
  // against.
  return ctx.script_name.substr(0, extension_start(ctx.script_name)) + ".new";
}

}  // namespace korvel
