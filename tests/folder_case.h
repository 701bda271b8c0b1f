// The one runner of whole runs: a fresh temporary folder holding a case's
// files, a run of the real korvel (or korvel-keys) in it, and a
// byte-for-byte check of its standard output, standard error, exit status
// and every file of the folder afterwards. Cases are table rows.
#ifndef KORVEL_TESTS_FOLDER_CASE_H_
#define KORVEL_TESTS_FOLDER_CASE_H_

#include <string>
#include <vector>

#include "korvel_process.h"

namespace korvel {

// What a file of the folder is: a name that ends in '/' is a folder.
enum class FileKind {
  regular,  // holds `contents`
  link,     // a symbolic link to the path `contents`, never followed
  fifo,     // a FIFO that a writer feeds `contents` while the run reads it
};

// A file of the folder.
struct File {
  std::string name;
  std::string contents;
  FileKind kind = FileKind::regular;
};
using Files = std::vector<File>;

// The files of `a`, then those of `b`; a later file of a name wins.
Files operator+(Files a, const Files& b);

// A symbolic link `name` that leads to `target`.
File link_file(const char* name, const char* target);

// A FIFO `name` that a writer feeds `contents` in two pieces, with a pause
// between, then closes.
File fifo_file(const char* name, std::string contents);

// Runs `run` in a fresh temporary folder holding `inputs` and expects the
// folder afterwards to hold exactly them (a link as it was, never followed;
// a FIFO as "(not a regular file)") with `written` over them, and each
// FIFO's writer to have fed it whole. Returns what the run printed. For a
// run as another user (run.user) the folder is opened to it (mode 0755),
// and the test is skipped unless it runs as root and that user may run the
// program there.
KorvelResult run_in_folder(const Files& inputs, const KorvelRun& run,
                           const Files& written);

// What every case of a table shares: the program, its PATH, and the files
// that stand in the folder before each case's own.
struct Harness {
  std::string program = KORVEL_BINARY;
  std::string path = "/nonexistent";  // by default no `em` on it
  Files inputs;
};

// A run of `args` as `harness` says, with standard error captured.
KorvelRun harness_run(const Harness& harness,
                      const std::vector<std::string>& args);

// How a case's run differs from a plain one, written with designators
// ({.stdin_closed = true}).
struct RunSetup {
  std::string stdin_bytes = "";  // standard input, then its end
  bool stdin_closed = false;     // no standard input at all
  long file_size_limit = 0;      // RLIMIT_FSIZE in bytes; 0 for none
  // RLIMIT_AS in bytes, for a run whose memory must not grow with a count;
  // 0 for none, and none under AddressSanitizer, which reserves far more.
  long address_limit = 0;
  Stdout stdout_to = Stdout::captured;  // where standard output goes
  // When not 0, the run drops to this uid (and gid) in a folder that it may
  // enter but not write (mode 0755). Only root can run it so: the case is
  // skipped otherwise, or when that user cannot run the program there.
  uid_t user = 0;
};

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
  RunSetup setup = {};
};

// Runs case `c` as `harness` says and checks it, or skips it.
void check_case(const FolderCase& c, const Harness& harness = {});

}  // namespace korvel

#endif  // KORVEL_TESTS_FOLDER_CASE_H_
