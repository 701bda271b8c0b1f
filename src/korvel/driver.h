// driver: the run sequence. Reads the options, then runs the phases once
// each, in order, and is the one place that catches the end of a run and
// turns it into the status the process ends with.
#ifndef KORVEL_KORVEL_DRIVER_H_
#define KORVEL_KORVEL_DRIVER_H_

#include <string>
#include <vector>

#include "korvel/array_reader.h"
#include "korvel/console.h"
#include "korvel/variables.h"

namespace korvel {

// The run's largest tables. A caller that ends the process right after the
// run can be handed them, so that the process's end frees their memory at
// once where destroying them would free it one allocation at a time (for
// a million variables, a column and a name each).
struct RunTables {
  VariableTable variables;
  ValueTable values;
};

// Runs Korvel once on the files of the current folder with the arguments
// that follow the program name. Every message goes to console.out, which is
// flushed before this returns, and every diagnostic and warning to
// console.err; console.in serves the ScriptGenerator's prompt. Returns the
// run's status (-3 reaches the shell as 253). Nothing of one run survives
// into the next. With `left`, a run that writes its scenes moves its
// tables there once they are no longer needed, instead of freeing them.
int run_driver(const std::vector<std::string>& args, Console& console,
               RunTables* left = nullptr);

}  // namespace korvel

#endif  // KORVEL_KORVEL_DRIVER_H_
