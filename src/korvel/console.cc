/*
 * Reads and writes the run's standard streams straight through file descriptors, keeping the first
 * write error for later.
 */
#include "korvel/console.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "common/write_whole.h"

namespace korvel {

int FdByteReader::get() {
  unsigned char byte;
  for (;;) {
    ssize_t got = ::read(fd_, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

std::streamsize FdOutputBuffer::xsputn(const char* bytes,
                                       std::streamsize count) {
  if (error_ == 0) {
    error_ = write_whole(
        fd_, std::string_view(bytes, static_cast<std::size_t>(count)));
  }
  // The full count is returned even after an error, so the stream on top does not see a failed
  // write.
  return count;
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type byte) {
  if (traits_type::eq_int_type(byte, traits_type::eof())) return 0;
  const char c = traits_type::to_char_type(byte);
  xsputn(&c, 1);
  return byte;
}

}  // namespace korvel
