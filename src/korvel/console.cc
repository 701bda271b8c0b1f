#include "korvel/console.h"

#include <unistd.h>

#include <cerrno>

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
  if (error_ != 0) return count;
  std::streamsize done = 0;
  while (done < count) {
    ssize_t wrote =
        ::write(fd_, bytes + done, static_cast<std::size_t>(count - done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error_ = wrote < 0 ? errno : EIO;
      break;
    }
    done += wrote;
  }
  return count;
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type byte) {
  if (traits_type::eq_int_type(byte, traits_type::eof())) return 0;
  const char c = traits_type::to_char_type(byte);
  xsputn(&c, 1);
  return byte;
}

}  // namespace korvel
