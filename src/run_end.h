// run_end: how a run ends: the exit statuses, the one way a phase ends the
// run, the printf-style helper in which its messages are written, and the
// standard-error line that names a file and the system's reason.
#ifndef KORVEL_RUN_END_H_
#define KORVEL_RUN_END_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The exit statuses of a run. Causes that share a status have a name each.
enum class Status : int {
  ok = 0,
  bad_scene_count = 1,
  empty_script = 1,
  bad_replace_mark = 1,
  bad_decimals = 1,
  bad_output_template = 1,
  bad_frames = 1,
  unclosed_comment = 5,
  bad_reference = 8,
  failed = 10,
  script_failed = -3,
  // korvel-keys
  key_file_fault = 1,    // a fault in the key file
  keys_file_failed = 1,  // a file that cannot be read or written
  keys_usage = 2,        // a usage error
};

// A line of standard error that the end of a run points at in the data
// file: at the byte `offset` or, when `variable` is not empty, at the
// opening mark of the first reference to that variable. korvel's driver,
// which holds the data file, writes it.
struct DataFileNote {
  std::size_t offset = 0;
  std::string variable;
  std::string what;
};

// How a run ends: the program's driver (run_driver for korvel,
// run_korvel_keys for korvel-keys) prints `text` as it is and returns
// `status`. An end that the data file's text causes says so in
// `from_data`, with the lines it points at there.
struct RunEnd {
  Status status;
  std::string text;
  bool from_data = false;
  std::vector<DataFileNote> notes;
};

// Ends the run with `status` after printing `text`. Only each program's
// driver, run_driver or run_korvel_keys, catches.
[[noreturn]] inline void end_run(Status status, std::string text) {
  throw RunEnd{status, std::move(text), false, {}};
}

// Ends the run as end_run does, for a cause in the data file's text, with
// the lines `notes` at bytes of the data file.
[[noreturn]] inline void end_run_in_data(Status status, std::string text,
                                         std::vector<DataFileNote> notes = {}) {
  throw RunEnd{status, std::move(text), true, std::move(notes)};
}

// printf into a std::string, for messages written with their formats
// verbatim. "%s" stops at a NUL byte: names that may hold one are joined
// as strings instead.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The standard-error line for a file that cannot be opened, read, written
// or renamed: "PROGRAM: NAME: REASON\n", REASON being strerror(error) and
// NAME the file as the run names it, joined whole. Both programs write it.
std::string file_error_line(std::string_view name, int error,
                            std::string_view program = "korvel");

#endif  // KORVEL_RUN_END_H_
