/*
 * Reads a descriptor bytewise; unsigned char keeps byte 0xFF (255) apart from -1.
 */
#include "console.h"

#include <unistd.h>

#include <cerrno>

int FdByteReader::get() {
  unsigned char byte;
  for (;;) {
    ssize_t got = ::read(fd_, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}
