// command_line: reads korvel-keys' arguments, GNU-style options read with
// getopt_long and the one key file name, into the KeysOptions that the
// driver runs by, and gives the text of --help.
#ifndef KORVEL_KEYS_COMMAND_LINE_H_
#define KORVEL_KEYS_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace korvel {

// What the command line asks for.
struct KeysOptions {
  std::string key_file;
  std::string output;      // the array file's name; "-" for standard output
  bool rows_only = false;  // --rows: print the row count, write nothing
  std::string manifest;    // --manifest: the manifest's name, or empty
};

// Reads the options and the one key file name; without -o, the array file
// is the one beside the key file (default_array_name). --help and
// --version end the run with status 0 and their text ("korvel-keys " and
// KORVEL_VERSION, the project's version, for --version); a usage error
// ends it with status 2 and a message that points to --help.
KeysOptions parse_keys_command_line(const std::vector<std::string>& args);

// The text of --help.
std::string keys_usage_text();

// The array file beside `key_file`: its name with ".key" replaced by
// ".arr", or ".arr" added when it does not end in ".key".
std::string default_array_name(const std::string& key_file);

}  // namespace korvel

#endif  // KORVEL_KEYS_COMMAND_LINE_H_
