#include "safe_replace.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <random>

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

}  // namespace

void TemporaryFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (name_.empty()) return;
  StopSignalsBlocked blocked;
  ::unlinkat(folder_, name_.c_str(), 0);
  if (slot_ >= 0) slot_used[slot_] = 0;
  slot_ = -1;
  name_.clear();
}

bool TemporaryFile::create(int folder) {
  discard();
  folder_ = folder;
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
      name_ = name;
      slot_ = take_slot(folder_, name);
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

bool TemporaryFile::write(std::string_view bytes) {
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
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return error_ = errno, false;
  return true;
}

bool TemporaryFile::rename_to(const std::string& name, bool no_replace) {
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
