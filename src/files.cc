#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

namespace {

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

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

// Follows symbolic links from `path` to the file that opening it for
// writing would write. Sets `exists`, and `st` to that file's status, when
// the file is there.
std::string resolve_links(std::string path, struct stat& st, bool& exists) {
  for (int hops = 0; hops < 40; ++hops) {
    if (::lstat(path.c_str(), &st) != 0) {
      exists = false;
      return path;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return path;
    }
    std::string link(static_cast<std::size_t>(st.st_size) + 256, '\0');
    ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0) break;
    link.resize(static_cast<std::size_t>(length));
    path = link.empty() || link[0] == '/' ? link : folder_of(path) + link;
  }
  exists = ::stat(path.c_str(), &st) == 0;
  return path;
}

// Ends a failed reading: sets `*error` to the errno of the failed step.
std::nullopt_t read_failed(int* error) {
  if (error) *error = errno;
  return std::nullopt;
}

}  // namespace

std::optional<InputFile> read_whole_file(const std::string& name, int* error) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return read_failed(error);
  FdCloser closer{fd};
  InputFile file;
  struct stat st;
  if (::fstat(fd, &st) != 0) return read_failed(error);
  file.device = st.st_dev;
  file.inode = st.st_ino;
  // The size is only a hint: a FIFO or a growing file is read to its end.
  std::size_t used = 0;
  file.bytes.resize(S_ISREG(st.st_mode) && st.st_size > 0
                        ? static_cast<std::size_t>(st.st_size) + 1
                        : 65536);
  for (;;) {
    if (used == file.bytes.size()) file.bytes.resize(used * 2);
    ssize_t got = ::read(fd, file.bytes.data() + used, file.bytes.size() - used);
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
  if (::stat(name.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return 0;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

bool holds_bytes(const std::string& name, std::string_view bytes) {
  bool given = false;
  return holds_bytes(name, bytes.size(), [&] {
    if (given) return std::string_view();
    given = true;
    return bytes;
  });
}

bool holds_bytes(const std::string& name, std::uint64_t size,
                 const std::function<std::string_view()>& next_piece) {
  // Only a regular file is opened: opening a FIFO could wait for a writer,
  // and opening a device could act on it.
  struct stat named;
  if (::stat(name.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
      static_cast<std::uint64_t>(named.st_size) != size) {
    return false;
  }
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  FdCloser closer{fd};
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
      opened.st_dev != named.st_dev || opened.st_ino != named.st_ino ||
      opened.st_size != named.st_size) {
    return false;
  }
  constexpr std::uint64_t chunk = 256 * 1024;
  std::unique_ptr<char[]> buffer(new char[std::min(size, chunk)]);
  std::uint64_t compared = 0;
  for (std::string_view piece = next_piece(); !piece.empty();
       piece = next_piece()) {
    if (piece.size() > size - compared) return false;
    while (!piece.empty()) {
      const std::size_t want = static_cast<std::size_t>(
          std::min<std::uint64_t>(piece.size(), chunk));
      ssize_t got = ::read(fd, buffer.get(), want);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      const std::size_t length = static_cast<std::size_t>(got);
      if (std::memcmp(buffer.get(), piece.data(), length) != 0) return false;
      piece.remove_prefix(length);
      compared += length;
    }
  }
  return compared == size;
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool ReplacementFile::open(const std::string& target) {
  discard();
  struct stat st;
  bool exists;
  target_ = resolve_links(target, st, exists);
  keep_mode_ = false;
  if (exists) {
    if (!S_ISREG(st.st_mode)) {
      error_ = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
      return false;
    }
    keep_mode_ = true;
    mode_ = st.st_mode & 07777;
  }
  static std::minstd_rand random(std::random_device{}());
  static const char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string folder = folder_of(target_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = folder + ".korvel-XXXXXX";
    for (std::size_t k = name.size() - 6; k < name.size(); ++k) {
      name[k] = letters[random() % (sizeof letters - 1)];
    }
    // Created as a plain create would, so a new file gets 0666 less umask.
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporary_ = name;
      return true;
    }
    if (errno != EEXIST) {
      error_ = errno;
      return false;
    }
  }
  error_ = EEXIST;
  return false;
}

bool ReplacementFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t done = ::write(fd_, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      error_ = done < 0 ? errno : EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

bool ReplacementFile::commit() {
  const auto failed = [this] {
    error_ = errno;
    return false;
  };
  if (keep_mode_ && ::fchmod(fd_, mode_) != 0) return failed();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return failed();
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return failed();
  temporary_.clear();
  return true;
}
