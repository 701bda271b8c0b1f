// run_end: how a run ends. A phase never returns an error: it calls
// end_run, and only each program's driver catches the RunEnd, prints its
// text and returns its status, the process's exit status.
#ifndef KORVEL_COMMON_RUN_END_H_
#define KORVEL_COMMON_RUN_END_H_

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace korvel {

// The standard stream that the text of a run's end is printed on.
enum class Stream { standard_output, standard_error };

// One of a program's exit statuses, taken from that program's own enum of
// them, for the records of common that end a run without knowing which
// program runs.
struct ExitStatus {
  template <typename Status>
  requires std::is_enum_v<Status> || std::is_integral_v<Status>
  constexpr ExitStatus(Status status) : value(static_cast<int>(status)) {}
  int value;
};

// How a run ends: the driver prints `text` as it is and returns `status`,
// one of the program's exit statuses. The text goes to `stream` when the
// end says which, otherwise where the program's driver puts every end.
struct RunEnd {
  int status;
  std::string text;
  std::optional<Stream> stream = std::nullopt;
  // Lines for standard error that go with the end, printed before `text`.
  std::string error = {};
};

// Ends the run with `status`, a program's exit status, after `text`.
template <typename Status>
[[noreturn]] void end_run(Status status, std::string text) {
  throw RunEnd{static_cast<int>(status), std::move(text)};
}

// Same as above, with `text` printed on `stream`.
template <typename Status>
[[noreturn]] void end_run(Status status, std::string text, Stream stream) {
  throw RunEnd{static_cast<int>(status), std::move(text), stream};
}

}  // namespace korvel

#endif  // KORVEL_COMMON_RUN_END_H_
