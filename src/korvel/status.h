// status: korvel's exit statuses, and the ends of a run that the data
// file's text causes, with the lines they point at in it.
#ifndef KORVEL_KORVEL_STATUS_H_
#define KORVEL_KORVEL_STATUS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/run_end.h"
#include "common/text.h"

namespace korvel {

// korvel's exit statuses. Causes that share a status have a name each.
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
};

// A line of standard error that the end of a run points at in the data
// file: at the byte `offset` or, when `variable` is not empty, at the
// opening mark of the first reference to that variable. The driver, which
// holds the data file, writes it.
struct DataFileNote {
  std::size_t offset = 0;
  std::string variable;
  std::string what;
};

// An end of the run that the data file's text causes, with the lines
// `notes` it points at there.
struct DataEnd : RunEnd {
  std::vector<DataFileNote> notes;
};

// Ends the run as end_run does, for a cause in the data file's text, with
// the lines `notes` at bytes of the data file.
[[noreturn]] inline void end_run_in_data(Status status, std::string text,
                                         std::vector<DataFileNote> notes = {}) {
  throw DataEnd{{static_cast<int>(status), std::move(text)}, std::move(notes)};
}

// The program's name, as its messages begin.
inline constexpr std::string_view korvel_program = "korvel";

// The standard-error line "korvel: NAME: REASON" for a file error.
inline std::string file_error_line(std::string_view name, int error) {
  return file_error_line(name, error, korvel_program);
}

}  // namespace korvel

#endif  // KORVEL_KORVEL_STATUS_H_
