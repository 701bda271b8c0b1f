// log_reason: the line of a render's log that says why it has no image:
// the first line that holds "Parse Error", else the last that holds
// "error" in any case, else the last line that is not blank. CR or LF ends
// a line. The log is read forward a piece at a time and only the first
// bytes of the lines kept, so a log of any size is read in constant memory.
#ifndef KORVEL_STATUS_LOG_REASON_H_
#define KORVEL_STATUS_LOG_REASON_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// At most this many bytes of the line are quoted.
inline constexpr std::size_t reason_bytes = 200;

// Finds the reason line of a log fed to it piece by piece.
class LogReason {
 public:
  // Reads the next piece of the log.
  void feed(std::string_view piece);
  // Whether the rest of the log can change the line no more: a line with
  // "Parse Error" was found.
  bool settled() const { return parse_error_.has_value(); }
  // The line found, its first reason_bytes + 1 bytes, after the end of the
  // log; nothing when every line is blank.
  std::optional<std::string> line();

 private:
  // The current line: its first bytes, its last ones (for a word that a
  // piece's end cuts), and what it holds so far.
  struct Line {
    std::string head;
    std::string tail;
    bool parse_error = false;
    bool error = false;
    bool blank = true;
  };

  void add(std::string_view bytes);
  void end_line();

  Line current_;
  std::optional<std::string> parse_error_;
  std::optional<std::string> error_;
  std::optional<std::string> not_blank_;
};

// The reason line of `log`, quoted as a message quotes file text, at most
// reason_bytes of it; nothing when every line is blank. Tests use it.
std::optional<std::string> log_reason(std::string_view log);

}  // namespace korvel

#endif  // KORVEL_STATUS_LOG_REASON_H_
