/*
 * Serves bytes from one buffer: a text in memory is itself the buffer and is never refilled, while
 * a file is read into chunk_ piece by piece. An offset in the input is base_ plus the distance
 * from begin_, so refill() and jump_to() must change base_ and the pointers together.
 */
#include "common/buffered_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace korvel {

Input::Input(std::string_view text)
    : begin_(text.data()), pos_(text.data()), end_(text.data() + text.size()) {}

Input::Input(int fd, ReadFailure read_failed)
    : fd_(fd),
      read_failed_(std::move(read_failed)),
      chunk_(new char[array_chunk_size]) {
  begin_ = pos_ = end_ = chunk_.get();
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    file_size_ = static_cast<std::size_t>(st.st_size);
  }
}

Input::~Input() {
  if (fd_ >= 0) ::close(fd_);
}

bool Input::skip_past(char c) {
  for (;;) {
    const void* hit =
        std::memchr(pos_, c, static_cast<std::size_t>(end_ - pos_));
    if (hit) {
      count_lines(pos_, static_cast<const char*>(hit));
      pos_ = static_cast<const char*>(hit) + 1;
      return true;
    }
    count_lines(pos_, end_);
    pos_ = end_;
    if (!refill()) return false;
  }
}

void Input::count_lines(const char* from, const char* to) {
  while (const void* at =
             std::memchr(from, '\n', static_cast<std::size_t>(to - from))) {
    line_ended(static_cast<const char*>(at));
    from = static_cast<const char*>(at) + 1;
  }
}

void Input::jump_to(std::size_t to, long long line) {
  line_ = line;
  line_begin_ = to;
  if (to <= offset(end_)) {
    pos_ = begin_ + (to - base_);
    return;
  }
  if (::lseek(fd_, static_cast<off_t>(to), SEEK_SET) < 0) {
    read_failed_(errno);
    at_end_ = true;
  }
  // The buffer is left empty and both counts start at `to`, so the next refill() adds nothing to
  // base_ and reads from there.
  consumed_ = base_ = to;
  begin_ = pos_ = end_ = chunk_.get();
}

bool Input::refill() {
  if (fd_ < 0 || at_end_) return false;
  // The read below overwrites the buffer, so the bytes of an open token are saved first;
  // end_token() appends the rest.
  if (in_token_) spilled_.append(token_start_, end_);
  ssize_t got;
  do {
    got = ::read(fd_, chunk_.get(), array_chunk_size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    read_failed_(errno);
    at_end_ = true;
    return false;
  }
  consumed_ += static_cast<std::size_t>(got);
  base_ += static_cast<std::size_t>(end_ - begin_);
  pos_ = token_start_ = chunk_.get();
  end_ = pos_ + got;
  if (got == 0) at_end_ = true;
  return got > 0;
}

}  // namespace korvel
