// driver: one run of korvel-keys. Reads the command line (GNU-style
// options: command_line.h), then the key file whole, and writes the
// array file of its rows through write_output, never over the key file
// itself, or to standard output for `-o -`, then with --manifest the
// manifest of its rows (manifest.h), never over the key file or the array
// file; with --rows only prints the number of rows.
#ifndef KORVEL_KEYS_DRIVER_H_
#define KORVEL_KEYS_DRIVER_H_

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "common/name_walk.h"

namespace korvel {

// Runs korvel-keys with the arguments that follow the program name. The
// array text of `-o -`, the row count of --rows, the help and the version
// go to `out`, every message to `err`. Returns the status: 0, 1 for a fault
// in the key file, a file that cannot be read or written or a failure of
// standard output (--help and --version included), 2 for a usage error.
int run_korvel_keys(const std::vector<std::string>& args, std::ostream& out,
                    std::ostream& err);

// Makes the array text once, handing it in pieces to the function given.
using ArrayText =
    std::function<void(const std::function<void(std::string_view)>&)>;

// Writes the text that `text` makes, made once, to `output`: standard
// output (`out`) for "-", otherwise the file, through write_output, which
// leaves a file holding the text as it is and never replaces the key file
// (`key_file`). Ends the run with status 1 and its message when the file
// cannot be written or is the key file, or standard output fails. Tests
// use it with a text of their own.
void write_array_output(const ArrayText& text, const std::string& output,
                        const FileIdentity& key_file, std::ostream& out);

}  // namespace korvel

#endif  // KORVEL_KEYS_DRIVER_H_
