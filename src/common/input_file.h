// input_file: an input read whole (korvel's data file and old script). It
// is read to its end, never relying on its size, so that a FIFO works too;
// a failure gives the errno that tells why, for the file-error line.
#ifndef KORVEL_COMMON_INPUT_FILE_H_
#define KORVEL_COMMON_INPUT_FILE_H_

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "common/name_walk.h"

namespace korvel {

// Closes a file descriptor however the reading ends, keeping errno, which
// tells why a reading failed.
struct FdCloser {
  int fd;
  ~FdCloser() {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
};

// An input read whole, with the identity of the file it came from.
struct InputFile {
  std::string bytes;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  FileIdentity identity() const { return {device, inode, {}}; }
};

// Opens `name` to read it (O_RDONLY | O_CLOEXEC), as the kernel opens it
// when it is shorter than PATH_MAX, so that /dev/stdin and /dev/fd/N work;
// a longer name is followed through its folders as an output's name is
// (name_walk.h), and only its last component is opened by the kernel.
// Returns the descriptor, or -1 with errno set.
int open_input(const std::string& name);

// Reads `name` to its end. Returns nothing when it cannot be opened or
// read; errno then tells why, and so does `*error`, when given.
std::optional<InputFile> read_whole_file(const std::string& name,
                                         int* error = nullptr);

// Returns 0 when `name` can be opened for reading as read_whole_file opens
// it, otherwise the errno that reading it would meet (EISDIR for a folder).
// Only a regular file is opened, and closed unread; a FIFO or a device is
// not opened, so that nothing it holds is taken from it.
int input_error(const std::string& name);

}  // namespace korvel

#endif  // KORVEL_COMMON_INPUT_FILE_H_
