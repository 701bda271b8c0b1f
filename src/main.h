// main: the run driver and the command line. Reads the options into the
// RunContext, printing each option's message as it is read, then runs the
// phases once each, in order, and returns the status the run ends with.
#ifndef KORVEL_MAIN_H_
#define KORVEL_MAIN_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "run_context.h"

// Runs Korvel once on the files of the current folder with the arguments
// that follow the program name. Every message goes to console.out, which is
// flushed before this returns; console.in serves the ScriptGenerator's
// prompt. Returns the run's status (-3 reaches the shell as 253). Nothing
// of one run survives into the next.
int run_driver(const std::vector<std::string>& args, Console& console);

// The text printed when no argument is given.
std::string usage_text();

// Reads the options from left to right into `ctx` and prints their
// messages. A C value that reads as 0 ends the run with status 1, and so
// does one whose integer does not fit 32 signed bits.
void parse_command_line(const std::vector<std::string>& args, RunContext& ctx,
                        std::ostream& out);

// Sets array_name to "array.arr" and says so, when no A option named one.
void set_default_array_name(RunContext& ctx, std::ostream& out);

#endif  // KORVEL_MAIN_H_
