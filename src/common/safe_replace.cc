#include "common/safe_replace.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <utility>

#include "common/write_whole.h"

namespace korvel {

namespace {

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

// Calls `make` with new random names ".korvel-XXXXXX" until it returns
// true or fails (false) with an errno other than EEXIST; false then, with
// errno set.
template <typename Make>
bool with_random_name(Make make) {
  static std::minstd_rand random(std::random_device{}());
  static const char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".korvel-XXXXXX";
    for (std::size_t k = name.size() - 6; k < name.size(); ++k) {
      name[k] = letters[random() % (sizeof letters - 1)];
    }
    if (make(name)) return true;
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

// Gives the open unnamed file `fd` the name `name` in `folder`. Without
// the right to link by the descriptor itself, the link is made through
// /proc. Fails with EEXIST when anything stands at the name.
int link_descriptor(int fd, int folder, const char* name) {
  if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return -1;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, path, folder, name, AT_SYMLINK_FOLLOW);
}

}  // namespace

void TemporaryFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  unnamed_ = false;
  if (name_.empty()) return;
  StopSignalsBlocked blocked;
  ::unlinkat(folder_, name_.c_str(), 0);
  if (slot_ >= 0) slot_used[slot_] = 0;
  slot_ = -1;
  name_.clear();
}

bool TemporaryFile::create(int folder, bool unnamed) {
  if (unnamed && create_unnamed(folder)) return true;
  discard();
  folder_ = folder;
  return create_named();
}

bool TemporaryFile::create_unnamed(int folder) {
  discard();
  folder_ = folder;
  // Opened as a plain create would, so it gets 0666 less umask too.
  fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ < 0) return error_ = errno, false;
  unnamed_ = true;
  return true;
}

int TemporaryFile::release_unnamed() {
  if (!unnamed_) return -1;
  unnamed_ = false;
  return std::exchange(fd_, -1);
}

void TemporaryFile::adopt_unnamed(int folder, int fd) {
  discard();
  folder_ = folder;
  fd_ = fd;
  unnamed_ = true;
}

bool TemporaryFile::create_named() {
  const bool made = with_random_name([&](const std::string& name) {
    // Created as a plain create would, so a new file gets 0666 less umask.
    StopSignalsBlocked blocked;
    fd_ = ::openat(folder_, name.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) return false;
    name_ = name;
    slot_ = take_slot(folder_, name);
    return true;
  });
  if (!made) error_ = errno;
  return made;
}

bool TemporaryFile::write(std::span<const iovec> pieces) {
  const int error = write_whole(fd_, pieces);
  if (error != 0) return error_ = error, false;
  return true;
}

bool TemporaryFile::close(const struct stat* replaced) {
  if (replaced) {
    // The owner first: a change of owner clears the setuid and setgid
    // bits, which the mode then sets again where the owner could be kept.
    unsigned mode = replaced->st_mode & 07777;
    if (::fchown(fd_, replaced->st_uid, replaced->st_gid) != 0) {
      mode &= ~06000u;
    }
    if (::fchmod(fd_, mode) != 0) return error_ = errno, false;
  }
  if (unnamed_) return true;  // closed once linked
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return error_ = errno, false;
  return true;
}

bool TemporaryFile::link_unnamed(const std::string& name) {
  if (link_descriptor(fd_, folder_, name.c_str()) != 0) {
    return error_ = errno, false;
  }
  const int fd = fd_;
  fd_ = -1;
  unnamed_ = false;
  if (::close(fd) != 0) {
    error_ = errno;
    ::unlinkat(folder_, name.c_str(), 0);
    return false;
  }
  return true;
}

bool TemporaryFile::rename_to(const std::string& name, bool no_replace) {
  if (unnamed_ && no_replace) return link_unnamed(name);
  if (unnamed_) {
    // Only a rename replaces what stands at a name: the file gets a
    // temporary name first.
    const bool named = with_random_name([&](const std::string& temporary) {
      StopSignalsBlocked blocked;
      if (link_descriptor(fd_, folder_, temporary.c_str()) != 0) return false;
      name_ = temporary;
      slot_ = take_slot(folder_, temporary);
      return true;
    });
    if (!named) return error_ = errno, false;
    const int fd = fd_;
    fd_ = -1;
    unnamed_ = false;
    if (::close(fd) != 0) return error_ = errno, false;
  }
  StopSignalsBlocked blocked;
  int done = no_replace
                 ? ::renameat2(folder_, name_.c_str(), folder_, name.c_str(),
                               RENAME_NOREPLACE)
                 : ::renameat(folder_, name_.c_str(), folder_, name.c_str());
  if (done != 0 && no_replace && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without RENAME_NOREPLACE: a hard link is made only
    // where nothing stands either.
    done = ::linkat(folder_, name_.c_str(), folder_, name.c_str(), 0);
    if (done == 0) ::unlinkat(folder_, name_.c_str(), 0);
  }
  if (done != 0) return error_ = errno, false;
  if (slot_ >= 0) slot_used[slot_] = 0;
  slot_ = -1;
  name_.clear();
  return true;
}

void set_up_signals() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  remove_temporary_files_on_signals();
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

}  // namespace korvel
