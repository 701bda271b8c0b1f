// command_line: reads korvel's arguments into the RunContext, and gives the
// usage and help texts that tell them. The options are read from left to
// right, each printing its message and its warnings as it is read. The
// option letter is an argument's second character, in either case;
// everything after it is the option's value. A long option is
// "--NAME=VALUE" or "--NAME" followed by its value as the next argument.
// One table holds every option, letter and long, with its lines of help:
// the reading, the usage text and the help text are all made from it.
#ifndef KORVEL_KORVEL_COMMAND_LINE_H_
#define KORVEL_KORVEL_COMMAND_LINE_H_

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "korvel/run_context.h"

namespace korvel {

// The text printed when no argument is given.
std::string usage_text();

// The usage text followed by the options that it does not show: what
// --help, -h or /? prints.
std::string help_text();

// Reads the options into `ctx` and prints their messages on `out`. A C
// value that reads as 0 ends the run with status 1, and so does one whose
// integer does not fit 32 signed bits. When the only argument is --help,
// -h or /?, ends the run with status 0 and the help text; when it is
// --version, with status 0 and "korvel " and the version, KORVEL_VERSION,
// which the build takes from the project's version. An R value that is not
// one byte other than a blank, tab, CR or LF, and an F value that is not one
// digit, end the run with status 1, as do an --output template without
// exactly one number field and a --frames list that cannot be read. Prints
// a warning on `err` as each argument is read for one that is ignored
// (an unknown long option, a long option without its value as the last
// argument, an unknown --comments kind), one whose first character is a
// letter or digit, a D, A, C or O option or its long option, or --manifest,
// without a value, and an A, C, O or S option that replaces an earlier one's
// value; after the last argument, for a run without a C option or without a
// D option.
void parse_command_line(const std::vector<std::string>& args, RunContext& ctx,
                        std::ostream& out, std::ostream& err);

// Sets the scene count and the digit width that names scenes by it.
void set_scene_count(RunContext& ctx, std::int32_t count);

// Sets array_name to "array.arr" and says so, when no A option named one.
void set_default_array_name(RunContext& ctx, std::ostream& out);

}  // namespace korvel

#endif  // KORVEL_KORVEL_COMMAND_LINE_H_
