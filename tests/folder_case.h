// End-to-end cases as table rows: a fresh temporary folder holding the
// row's files, a run of the real korvel (or korvel-keys) in it, and a
// byte-for-byte check of its standard output, standard error, exit status
// and every file of the folder afterwards.
#ifndef KORVEL_TESTS_FOLDER_CASE_H_
#define KORVEL_TESTS_FOLDER_CASE_H_

#include <string>
#include <vector>

#include "korvel_process.h"

namespace korvel {

// A file of the folder; a name that ends in '/' is a folder; a link holds
// the path it leads to as its contents.
struct File {
  std::string name;
  std::string contents;
  bool link = false;
};
using Files = std::vector<File>;

// The files of `a`, then those of `b`; a later file of a name wins.
Files operator+(Files a, const Files& b);

// A symbolic link `name` that leads to `target`.
File link_file(const char* name, const char* target);

// Runs `run` in a fresh temporary folder holding `inputs` and expects the
// folder afterwards to hold exactly them (a link as it was, never followed)
// with `written` over them. Returns what the run printed.
KorvelResult run_in_folder(const Files& inputs, const KorvelRun& run,
                           const Files& written);

// What every case of a table shares: the program, its PATH, and the files
// that stand in the folder before each case's own.
struct Harness {
  std::string program = KORVEL_BINARY;
  std::string path = "/nonexistent";  // by default no `em` on it
  Files inputs;
};

// A run of `args` as `harness` says, with `stdin_bytes` as standard input
// and standard error captured.
KorvelRun harness_run(const Harness& harness,
                      const std::vector<std::string>& args,
                      const std::string& stdin_bytes = "");

// One case: standard output, standard error and the status are compared
// exactly, and the files of the folder as run_in_folder says.
struct FolderCase {
  const char* what;
  std::vector<std::string> args;
  Files inputs;        // the folder before the run, beside harness.inputs
  std::string output;  // all of standard output
  std::string error;   // all of standard error
  int status;
  Files written;  // the files the run creates or replaces, with contents
  std::string stdin_bytes = "";  // standard input, then its end
};

// Runs case `c` as `harness` says and checks it.
void check_case(const FolderCase& c, const Harness& harness);

}  // namespace korvel

#endif  // KORVEL_TESTS_FOLDER_CASE_H_
