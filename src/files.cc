#include "files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

// The kernel's limit on the links followed for one name.
constexpr int max_links = 40;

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

// A folder held open (O_PATH) while a name is followed, or the current
// folder, which needs no descriptor.
class FolderFd {
 public:
  FolderFd() = default;
  ~FolderFd() { reset(AT_FDCWD); }
  FolderFd(const FolderFd&) = delete;
  FolderFd& operator=(const FolderFd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() { return std::exchange(fd_, AT_FDCWD); }

 private:
  int fd_ = AT_FDCWD;
};

// A name followed to the file that writing it would write: the folder that
// holds it, its name there and, when it is there, its status.
struct Walk {
  FolderFd folder;
  std::string name;
  std::string path;  // the folders' names joined, then `name`
  bool exists = false;
  struct stat st {};
};

// Reads the target of the link `name` in `folder` whole, however long it
// is and whatever size the link reports.
bool read_link(int folder, const char* name, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t length = ::readlinkat(folder, name, buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The sticky-folder rule: a link in a sticky folder writable by others is
// followed only when it belongs to the user running Korvel or to the
// folder's owner.
bool may_follow(int folder, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return true;
  struct stat st;
  if (::fstatat(folder, folder == AT_FDCWD ? "." : "", &st,
                folder == AT_FDCWD ? 0 : AT_EMPTY_PATH) != 0) {
    return false;
  }
  if ((st.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  if (link.st_uid == st.st_uid) return true;
  errno = EACCES;
  return false;
}

// What is left of a name being followed (`rest` from `at`), the folders
// passed so far, for the path of messages, and the links followed.
struct Progress {
  std::string rest;
  std::size_t at = 0;
  std::vector<std::string> folders;
  bool absolute = false;
  int links = 0;
};

// Goes on from the root folder, for a name or a link target that begins
// with '/'.
bool restart_at_root(Walk& w, Progress& p) {
  int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  w.folder.reset(root);
  p.folders.clear();
  p.absolute = true;
  return root >= 0;
}

// Puts the target of the link `part`, of status `st`, which ends at `end`
// of what is left, in its place.
bool follow_link(Walk& w, Progress& p, const std::string& part,
                 const struct stat& st, std::size_t end) {
  if (++p.links > max_links) return errno = ELOOP, false;
  std::string target;
  if (!may_follow(w.folder.get(), st) ||
      !read_link(w.folder.get(), part.c_str(), target)) {
    return false;
  }
  if (target.empty()) return errno = ENOENT, false;
  p.rest = target + p.rest.substr(end);
  p.at = 0;
  return target[0] != '/' || restart_at_root(w, p);
}

// Enters the folder `part`: a real folder followed by ".." drops out of
// the path again, as it does for the kernel.
bool enter_folder(Walk& w, Progress& p, const std::string& part) {
  int folder = ::openat(w.folder.get(), part.c_str(),
                        O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  w.folder.reset(folder);
  if (part == ".") return true;
  if (part == ".." && !p.folders.empty() && p.folders.back() != "..") {
    p.folders.pop_back();
  } else if (part != ".." || !p.absolute) {
    p.folders.push_back(part);
  }
  return true;
}

// Follows `name` one component at a time, each looked at without following
// a link, every link read and its target put in its place. Returns false,
// with errno set, when the name cannot be opened for writing.
bool walk(const std::string& name, Walk& w) {
  Progress p;
  p.rest = name;
  if (!name.empty() && name[0] == '/' && !restart_at_root(w, p)) return false;
  for (;;) {
    while (p.at < p.rest.size() && p.rest[p.at] == '/') ++p.at;
    if (p.at == p.rest.size()) {
      errno = p.rest.empty() ? ENOENT : EISDIR;
      return false;
    }
    const std::size_t end = std::min(p.rest.find('/', p.at), p.rest.size());
    const std::string part = p.rest.substr(p.at, end - p.at);
    std::size_t next = end;
    while (next < p.rest.size() && p.rest[next] == '/') ++next;
    const bool last = next == p.rest.size();
    const bool slash_after = end != p.rest.size();
    struct stat st;
    if (::fstatat(w.folder.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) !=
        0) {
      if (errno != ENOENT || !last) return false;
      if (slash_after) return errno = EISDIR, false;
      w.exists = false;
    } else if (S_ISLNK(st.st_mode)) {
      if (!follow_link(w, p, part, st, end)) return false;
      continue;
    } else if (last && !slash_after) {
      w.exists = true;
      w.st = st;
    } else if (last || !S_ISDIR(st.st_mode)) {
      return errno = S_ISDIR(st.st_mode) ? EISDIR : ENOTDIR, false;
    } else {
      if (!enter_folder(w, p, part)) return false;
      p.at = next;
      continue;
    }
    w.name = part;
    break;
  }
  w.path.clear();
  if (p.absolute) w.path.push_back('/');
  for (const std::string& folder : p.folders) w.path += folder + "/";
  w.path += w.name;
  return true;
}

// Ends a failed reading: sets `*error` to the errno of the failed step.
std::nullopt_t read_failed(int* error) {
  if (error) *error = errno;
  return std::nullopt;
}

// The temporary files being written, for the signal handler: the one state
// of the process that a signal must find without being handed it. A slot
// changes only while the three signals are blocked, so the handler never
// sees one half set.
struct TemporarySlot {
  int folder;
  char name[16];  // ".korvel-XXXXXX"
};
constexpr int slot_count = 4;
TemporarySlot temporary_slots[slot_count];
volatile sig_atomic_t slot_used[slot_count];

const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Blocks SIGINT, SIGTERM and SIGHUP while it lives.
class StopSignalsBlocked {
 public:
  StopSignalsBlocked() {
    sigset_t set;
    ::sigemptyset(&set);
    for (int sig : stop_signals) ::sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~StopSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

// Takes a slot for `name` in `folder`; -1 when all are taken, and the file
// is then not removed on a signal. Call with the signals blocked.
int take_slot(int folder, const std::string& name) {
  for (int k = 0; k < slot_count; ++k) {
    if (slot_used[k]) continue;
    temporary_slots[k].folder = folder;
    name.copy(temporary_slots[k].name, sizeof temporary_slots[k].name - 1);
    temporary_slots[k].name[name.size()] = '\0';
    slot_used[k] = 1;
    return k;
  }
  return -1;
}

extern "C" void remove_temporary_files(int sig) {
  for (int k = 0; k < slot_count; ++k) {
    if (slot_used[k]) {
      ::unlinkat(temporary_slots[k].folder, temporary_slots[k].name, 0);
    }
  }
  // SA_RESETHAND made the signal's action the default again: it ends the
  // process once this handler returns and the signal is unblocked.
  ::raise(sig);
}

}  // namespace

std::size_t FileIdentityHash::operator()(const FileIdentity& id) const {
  std::size_t h = std::hash<std::uint64_t>()(id.inode);
  h = h * 31 + std::hash<std::uint64_t>()(id.device);
  return h * 31 + std::hash<std::string>()(id.name);
}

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
  SameBytes check(name, size);
  while (!check.differs()) {
    const std::string_view piece = next_piece();
    if (piece.empty()) break;
    check.compare(piece);
  }
  return check.same();
}

SameBytes::SameBytes(const std::string& name, std::uint64_t size)
    : size_(size) {
  // The file that writing `name` would replace, its links followed as the
  // safe replace follows them; only a regular file is there, so opening it
  // neither waits for a FIFO's writer nor acts on a device.
  const std::optional<OutputTarget> target = find_output(name);
  if (!target || !target->file.name.empty()) return;
  fd_ = ::open(target->path.c_str(),
               O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  struct stat opened;
  if (fd_ >= 0 && ::fstat(fd_, &opened) == 0 && S_ISREG(opened.st_mode) &&
      opened.st_dev == target->file.device &&
      opened.st_ino == target->file.inode &&
      static_cast<std::uint64_t>(opened.st_size) == size) {
    differs_ = false;
  }
}

SameBytes::~SameBytes() {
  if (fd_ >= 0) ::close(fd_);
}

void SameBytes::compare(std::string_view piece) {
  constexpr std::uint64_t chunk = 256 * 1024;
  if (differs_) return;
  if (piece.size() > size_ - compared_) {
    differs_ = true;
    return;
  }
  if (!buffer_) buffer_.reset(new char[std::min(size_, chunk)]);
  while (!piece.empty()) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), chunk));
    ssize_t got = ::read(fd_, buffer_.get(), want);
    if (got < 0 && errno == EINTR) continue;
    const std::size_t length = static_cast<std::size_t>(got);
    if (got <= 0 || std::memcmp(buffer_.get(), piece.data(), length) != 0) {
      differs_ = true;
      return;
    }
    piece.remove_prefix(length);
    compared_ += length;
  }
}

FileIdentity open_file_identity(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return {};
  return {st.st_dev, st.st_ino, {}};
}

std::optional<OutputTarget> find_output(const std::string& name) {
  Walk w;
  if (!walk(name, w)) return std::nullopt;
  if (w.exists && !S_ISREG(w.st.st_mode)) return std::nullopt;
  struct stat folder;
  const int fd = w.folder.get();
  if (::fstatat(fd, fd == AT_FDCWD ? "." : "", &folder,
                fd == AT_FDCWD ? 0 : AT_EMPTY_PATH) != 0) {
    return std::nullopt;
  }
  OutputTarget target;
  target.location = {folder.st_dev, folder.st_ino, w.name};
  target.file =
      w.exists ? FileIdentity{w.st.st_dev, w.st.st_ino, {}} : target.location;
  target.path = std::move(w.path);
  return target;
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::close_folder() {
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

void ReplacementFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    StopSignalsBlocked blocked;
    ::unlinkat(folder_, temporary_.c_str(), 0);
    if (slot_ >= 0) slot_used[slot_] = 0;
    slot_ = -1;
    temporary_.clear();
  }
  close_folder();
}

bool ReplacementFile::open(const std::string& target) {
  discard();
  Walk w;
  if (!walk(target, w)) {
    error_ = errno;
    return false;
  }
  if (w.exists && !S_ISREG(w.st.st_mode)) {
    error_ = S_ISDIR(w.st.st_mode) ? EISDIR : ENOTSUP;
    return false;
  }
  keep_owner_ = w.exists;
  mode_ = w.st.st_mode & 07777;
  owner_ = w.st.st_uid;
  group_ = w.st.st_gid;
  folder_ = w.folder.release();
  target_name_ = std::move(w.name);
  static std::minstd_rand random(std::random_device{}());
  static const char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".korvel-XXXXXX";
    for (std::size_t k = name.size() - 6; k < name.size(); ++k) {
      name[k] = letters[random() % (sizeof letters - 1)];
    }
    // Created as a plain create would, so a new file gets 0666 less umask.
    StopSignalsBlocked blocked;
    fd_ = ::openat(folder_, name.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporary_ = name;
      slot_ = take_slot(folder_, name);
      return true;
    }
    if (errno != EEXIST) {
      error_ = errno;
      close_folder();
      return false;
    }
  }
  error_ = EEXIST;
  close_folder();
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
  if (keep_owner_) {
    // The owner first: a change of owner clears the setuid and setgid
    // bits, which the mode then sets again where the owner could be kept.
    unsigned mode = mode_;
    if (::fchown(fd_, owner_, group_) != 0) mode &= ~06000u;
    if (::fchmod(fd_, mode) != 0) return failed();
  }
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return failed();
  StopSignalsBlocked blocked;
  if (::renameat(folder_, temporary_.c_str(), folder_, target_name_.c_str()) !=
      0) {
    return failed();
  }
  if (slot_ >= 0) slot_used[slot_] = 0;
  slot_ = -1;
  temporary_.clear();
  close_folder();
  return true;
}

void remove_temporary_files_on_signals() {
  struct sigaction action = {};
  action.sa_handler = remove_temporary_files;
  ::sigemptyset(&action.sa_mask);
  for (int sig : stop_signals) ::sigaddset(&action.sa_mask, sig);
  action.sa_flags = SA_RESETHAND;
  for (int sig : stop_signals) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(sig, &action, nullptr);
  }
}
