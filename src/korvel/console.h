// console: the run's standard streams. Messages go to standard output,
// each written out as soon as it is printed, diagnostics to standard
// error; the ScriptGenerator's one prompt reads standard input a byte at a
// time, so that what it leaves unread stays for the editor it starts.
#ifndef KORVEL_KORVEL_CONSOLE_H_
#define KORVEL_KORVEL_CONSOLE_H_

#include <cstddef>
#include <iosfwd>
#include <streambuf>
#include <string>
#include <utility>

namespace korvel {

// A source of single bytes that never reads ahead of what it returns.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Returns the next byte (0..255), or -1 at the end of input or on error.
  virtual int get() = 0;
};

// Reads a file descriptor one byte per read(2). A read error is the end.
class FdByteReader : public ByteReader {
 public:
  explicit FdByteReader(int fd) : fd_(fd) {}
  int get() override;

 private:
  int fd_;
};

// Reads a string. Tests and fuzzers use it for standard input.
class StringByteReader : public ByteReader {
 public:
  explicit StringByteReader(std::string text) : text_(std::move(text)) {}
  int get() override {
    return next_ < text_.size() ? static_cast<unsigned char>(text_[next_++])
                                : -1;
  }

 private:
  std::string text_;
  std::size_t next_ = 0;
};

// An output stream buffer that writes whatever it is given to a file
// descriptor at once, with nothing held back, so that each message is out
// as soon as it is printed and a run that is stopped shows how far it got.
// A write error ends nothing: it is kept, and what follows is dropped.
class FdOutputBuffer : public std::streambuf {
 public:
  explicit FdOutputBuffer(int fd) : fd_(fd) {}
  // The errno of the write that failed, 0 while none has.
  int error() const { return error_; }

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int_type overflow(int_type byte) override;

 private:
  int fd_;
  int error_ = 0;
};

// `out` for every message of the run, `err` for diagnostics beside them,
// `in` for the prompt of the ScriptGenerator.
struct Console {
  std::ostream& out;
  std::ostream& err;
  ByteReader& in;
};

}  // namespace korvel

#endif  // KORVEL_KORVEL_CONSOLE_H_
