// buffered_input: an input file read forward through one buffer, with the line
// and column of every byte. The array file is read through it, and so is
// the key file: from memory whole, or from a file one chunk at a time, so
// that neither is ever held whole.
#ifndef KORVEL_COMMON_BUFFERED_INPUT_H_
#define KORVEL_COMMON_BUFFERED_INPUT_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/source_position.h"

namespace korvel {

// The input is read through a buffer of this many bytes.
inline constexpr std::size_t array_chunk_size = 256 * 1024;

// Blanks of the array file and the key file (' ', \t, \n, \v, \f, \r), and
// decimal digits.
inline bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The bytes of an input, read forward. peek() without advance() is the one
// byte of push-back that the readers need. It keeps count of lines as it
// goes, for the diagnostics' positions.
class Input {
 public:
  // Called with the errno of a failed read of the file; it ends the run.
  using ReadFailure = std::function<void(int error)>;

  // Reads `text`, which must outlive the input.
  explicit Input(std::string_view text);
  // Reads the file `fd`, which it closes.
  Input(int fd, ReadFailure read_failed);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // How many bytes the input has left at most: what a regular file or the
  // text holds beyond the current byte, as far as known; 0 if unknown.
  std::size_t bytes_left() const {
    const std::size_t buffered = static_cast<std::size_t>(end_ - pos_);
    if (fd_ < 0) return buffered;
    return file_size_ > consumed_ ? file_size_ - consumed_ + buffered : 0;
  }

  // The next byte (0..255), or -1 at the end of the file.
  int peek() {
    if (pos_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(*pos_);
  }
  // Moves past the byte that peek() returned.
  void advance() {
    if (*pos_ == '\n') line_ended(pos_);
    ++pos_;
  }
  // Moves past the next byte `c`. Returns false, all read, when none comes.
  bool skip_past(char c);

  // Where the next byte stands (the end of the file once all is read).
  SourcePosition position() const {
    return {line_, static_cast<long long>(offset(pos_) - line_begin_) + 1};
  }
  long long line() const { return line_; }
  // The offset in the input of the next byte, and of the first byte of its
  // line.
  std::size_t offset() const { return offset(pos_); }
  std::size_t line_begin() const { return line_begin_; }
  // Moves forward to `to`, the first byte of line `line`, as if every byte
  // before it had been read, without reading those beyond the buffer.
  void jump_to(std::size_t to, long long line);

  void skip_spaces() {
    while (is_space(peek())) advance();
  }

  // The bytes already in the buffer from the next one on; no refill.
  std::string_view ahead() const {
    return std::string_view(pos_, static_cast<std::size_t>(end_ - pos_));
  }
  // Skips the white space at the start of ahead(), and no more.
  void skip_spaces_ahead() {
    const char* p = pos_;
    while (p != end_ && is_space(static_cast<unsigned char>(*p))) {
      if (*p == '\n') line_ended(p);
      ++p;
    }
    pos_ = p;
  }
  // Moves past the first `count` bytes of ahead(), none of them a line end.
  void skip_ahead(std::size_t count) { pos_ += count; }

  // Marks the start of a token; end_token() returns the bytes advanced over
  // since, which may have spanned a refill.
  void start_token() {
    spilled_.clear();
    token_start_ = pos_;
    in_token_ = true;
  }
  std::string_view end_token() {
    in_token_ = false;
    if (spilled_.empty()) {
      return std::string_view(token_start_,
                              static_cast<std::size_t>(pos_ - token_start_));
    }
    spilled_.append(token_start_, pos_);
    return spilled_;
  }

 private:
  std::size_t offset(const char* p) const {
    return base_ + static_cast<std::size_t>(p - begin_);
  }
  // Counts the line end at `p`, a byte of the buffer.
  void line_ended(const char* p) {
    ++line_;
    line_begin_ = offset(p) + 1;
  }
  void count_lines(const char* from, const char* to);
  bool refill();

  int fd_ = -1;
  ReadFailure read_failed_;
  std::size_t file_size_ = 0;  // of a regular file, 0 if unknown
  std::size_t consumed_ = 0;   // bytes read from the file so far
  std::unique_ptr<char[]> chunk_;
  const char* begin_;     // of the buffer
  std::size_t base_ = 0;  // offset in the file of begin_
  const char* pos_;
  const char* end_;
  long long line_ = 1;
  std::size_t line_begin_ = 0;  // offset of the current line's first byte
  bool at_end_ = false;
  bool in_token_ = false;
  const char* token_start_ = nullptr;
  std::string spilled_;
};

}  // namespace korvel

#endif  // KORVEL_COMMON_BUFFERED_INPUT_H_
