/*
 * Opens inputs by name, reads them whole into memory and tells beforehand whether opening would
 * fail. The reading and the check both open through open_input and split names the same way:
 * directly below PATH_MAX, otherwise with walk_name and a call relative to the folder it found.
 * Failures travel in errno.
 */
#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace korvel {

namespace {

// Ends a failed reading: sets `*error` to the errno of the failed step.
std::nullopt_t read_failed(int* error) {
  if (error) *error = errno;
  return std::nullopt;
}

}  // namespace

int open_input(const std::string& name) {
  if (name.size() < PATH_MAX) return ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  WalkedName walked;
  if (!walk_name(name, walked)) return -1;
  return ::openat(walked.folder.get(), walked.name.c_str(),
                  O_RDONLY | O_CLOEXEC);
}

std::optional<InputFile> read_whole_file(const std::string& name, int* error) {
  int fd = open_input(name);
  if (fd < 0) return read_failed(error);
  FdCloser closer{fd};
  InputFile file;
  struct stat st;
  if (::fstat(fd, &st) != 0) return read_failed(error);
  file.device = st.st_dev;
  file.inode = st.st_ino;
  // The size is only a hint: a FIFO or a growing file is read to its end.
  std::size_t used = 0;
  // One byte more than the size lets an unchanged file end without growing the buffer: 10 bytes
  // get a buffer of 11, the first read can give 10, the next gives 0.
  file.bytes.resize(S_ISREG(st.st_mode) && st.st_size > 0
                        ? static_cast<std::size_t>(st.st_size) + 1
                        : 65536);
  for (;;) {
    // A full buffer has to grow first: a read of 0 bytes returns 0, which would pass for the end.
    if (used == file.bytes.size()) file.bytes.resize(used * 2);
    ssize_t got =
        ::read(fd, file.bytes.data() + used, file.bytes.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return read_failed(error);
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  file.bytes.resize(used);
  return file;
}

int input_error(const std::string& name) {
  struct stat st;
  if (name.size() < PATH_MAX) {
    if (::stat(name.c_str(), &st) != 0) return errno;
  } else {
    WalkedName walked;
    if (!walk_name(name, walked)) return errno;
    if (::fstatat(walked.folder.get(), walked.name.c_str(), &st, 0) != 0)
      return errno;
  }
  // A folder can be opened for reading and only read fails on it, so its error is given here.
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return 0;
  int fd = open_input(name);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

}  // namespace korvel
