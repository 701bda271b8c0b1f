// command_line: the options, read from left to right into the RunContext,
// each printing its message as it is read; the usage text; the default
// array name. The option letter is an argument's second character, in
// either case; everything after it is the option's value.
#ifndef KORVEL_COMMAND_LINE_H_
#define KORVEL_COMMAND_LINE_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "run_context.h"

// The text printed when no argument is given.
std::string usage_text();

// Reads the options into `ctx` and prints their messages. A C value that
// reads as 0 ends the run with status 1, and so does one whose integer
// does not fit 32 signed bits.
void parse_command_line(const std::vector<std::string>& args, RunContext& ctx,
                        std::ostream& out);

// Sets array_name to "array.arr" and says so, when no A option named one.
void set_default_array_name(RunContext& ctx, std::ostream& out);

#endif  // KORVEL_COMMAND_LINE_H_
