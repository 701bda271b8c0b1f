// run_context: the RunContext, the settings of one run: the command line
// sets them, and a few later phases complete them (the default array name,
// the scene count of --count=all, the old script's name from the prompt).
#ifndef KORVEL_KORVEL_RUN_CONTEXT_H_
#define KORVEL_KORVEL_RUN_CONTEXT_H_

#include <cstdint>
#include <string>

#include "common/value_text.h"
#include "korvel/scene_list.h"
#include "korvel/scene_name.h"
#include "korvel/scene_syntax.h"

namespace korvel {

// What the command line sets. Texts of any length are held whole.
struct RunContext {
  std::string data_name;    // the D value and ".dat", or the --data FILE
  bool data_given = false;  // a D or --data option named a data file
  std::string array_name;   // the A value and ".arr", or the default
  std::string script_name;  // the S value, or the name typed at the prompt
  bool script_name_whole = false;  // --script named the old script whole
  std::int32_t scene_count = 0;
  bool count_all = false;  // --count=all: the count is the array file's rows
  FrameList frames;        // --frames
  SceneNaming naming;      // output_name, add_null, digit_width
  SceneSyntax syntax;      // the REPLACE MARK and the comment rule (R, I, P)
  int decimals = default_decimals;  // of every value text (F), 0 to 9
  bool texts = false;    // --text: a value in double quotes is a text
  bool vectors = false;  // --vectors: columns NAME.x, NAME.y give NAME
  bool script_wanted = false;
  std::string manifest_name;      // the --manifest FILE; empty without one
  bool long_option_used = false;  // a long option was read (not ignored)
  // --threads=N: the helper threads of each phase, 0 for none at all; -1
  // (no --threads): as many as pay on the CPUs the process may use
  // (cpus.h).
  int threads = -1;
};

}  // namespace korvel

#endif  // KORVEL_KORVEL_RUN_CONTEXT_H_
