// script_names: the names of the old script and the new script, as the S
// option or --script gives them. The ScriptGenerator reads the one and
// writes the other; the scene check keeps the scene files and the manifest
// off both.
#ifndef KORVEL_KORVEL_SCRIPT_NAMES_H_
#define KORVEL_KORVEL_SCRIPT_NAMES_H_

#include <string>

#include "korvel/run_context.h"

namespace korvel {

// The old script's file name: the S value and ".bat", or the --script FILE.
std::string old_script_name(const RunContext& ctx);

// The new script's file name: the S value and ".new", or the --script FILE
// with its last extension replaced by ".new" (added when it has none).
std::string new_script_name(const RunContext& ctx);

}  // namespace korvel

#endif  // KORVEL_KORVEL_SCRIPT_NAMES_H_
