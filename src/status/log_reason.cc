#include "status/log_reason.h"

#include "common/source_position.h"
#include "common/text.h"

namespace korvel {

namespace {

// The longest word searched for, less one: the bytes a line keeps from the
// piece before so that a word cut by a piece's end is still found.
constexpr std::size_t tail_bytes = 10;

bool is_blank_byte(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Whether `text` holds "error" in any case.
bool holds_error(std::string_view text) {
  for (std::size_t i = 0; i + 5 <= text.size(); ++i) {
    if (same_folded(text.substr(i, 5), "error")) return true;
  }
  return false;
}

}  // namespace

void LogReason::feed(std::string_view piece) {
  while (!piece.empty() && !settled()) {
    std::size_t end = 0;
    while (end < piece.size() && piece[end] != '\n' && piece[end] != '\r') {
      ++end;
    }
    add(piece.substr(0, end));
    if (end == piece.size()) return;
    end_line();
    piece.remove_prefix(end + 1);
  }
}

void LogReason::add(std::string_view bytes) {
  if (bytes.empty()) return;
  if (current_.head.size() <= reason_bytes) {
    current_.head.append(
        bytes.substr(0, reason_bytes + 1 - current_.head.size()));
  }
  // A word cut by the piece's end is found across the bytes kept of the
  // piece before and the start of this one.
  std::string window = current_.tail;
  window.append(bytes.substr(0, tail_bytes));
  if (window.find("Parse Error") != std::string::npos ||
      bytes.find("Parse Error") != std::string_view::npos) {
    current_.parse_error = true;
  }
  if (holds_error(window) || holds_error(bytes)) current_.error = true;
  for (char c : bytes) {
    if (!is_blank_byte(c)) {
      current_.blank = false;
      break;
    }
  }
  const std::string_view last = bytes.size() > tail_bytes
                                    ? bytes.substr(bytes.size() - tail_bytes)
                                    : bytes;
  if (bytes.size() >= tail_bytes) {
    current_.tail.assign(last);
  } else {
    current_.tail.append(last);
    if (current_.tail.size() > tail_bytes) {
      current_.tail.erase(0, current_.tail.size() - tail_bytes);
    }
  }
}

void LogReason::end_line() {
  if (current_.parse_error) {
    parse_error_ = current_.head;
  } else {
    if (current_.error) error_ = current_.head;
    if (!current_.blank) not_blank_ = current_.head;
  }
  current_ = Line();
}

std::optional<std::string> LogReason::line() {
  if (!settled()) end_line();
  if (parse_error_) return parse_error_;
  if (error_) return error_;
  return not_blank_;
}

std::optional<std::string> log_reason(std::string_view log) {
  LogReason reason;
  reason.feed(log);
  const std::optional<std::string> line = reason.line();
  if (!line) return std::nullopt;
  return quoted(*line, reason_bytes);
}

}  // namespace korvel
