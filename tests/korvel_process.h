// Runs of the real korvel binary (or korvel-keys) as a child process in a
// given folder (arguments, standard input as bytes or closed, standard
// output captured or failing, PATH, the limits a run gets: file size,
// address space, and the user it runs as), and a check of a folder's files
// that stays short when large files differ. folder_case.h builds its whole
// runs on these; a test that acts on a run while it goes, or runs several
// in one folder, uses them itself. The child starts with every signal at
// its default and none blocked, as from a shell.
#ifndef KORVEL_TESTS_KORVEL_PROCESS_H_
#define KORVEL_TESTS_KORVEL_PROCESS_H_

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "test_util.h"

extern char** environ;

namespace korvel {

// Where standard output goes: a pipe that the test reads, a pipe whose
// reader is gone (as in `korvel ... | true`), /dev/full, or none at all
// (as after `>&-`).
enum class Stdout { captured, broken_pipe, full_device, closed };

struct KorvelRun {
  std::string program = KORVEL_BINARY;
  std::vector<std::string> args;
  std::string stdin_bytes;            // at most a pipe's buffer: written before
  bool stdin_closed = false;          // no standard input at all
  std::string path = "/nonexistent";  // PATH: by default no `em` on it
  long file_size_limit = 0;    // RLIMIT_FSIZE in bytes, SIGXFSZ at its default
  long address_limit = 0;      // RLIMIT_AS in bytes
  long stack_limit = 0;        // RLIMIT_STACK in bytes
  bool capture_error = false;  // standard error into `error`
  uid_t user = 0;  // when not 0, the run drops to this uid (and gid) first
  Stdout stdout_to = Stdout::captured;
};

struct KorvelResult {
  std::string output;  // all of standard output
  int status;          // the exit status, or 1000 + the ending signal
  std::string error;   // all of standard error, when captured
};

// A korvel child process: started by the constructor, waited for by
// finish(). pid() is valid once started (-1 if it could not be).
class KorvelProcess {
 public:
  KorvelProcess(const std::string& folder, const KorvelRun& run) {
    std::vector<std::string> arg_texts = {run.program};
    arg_texts.insert(arg_texts.end(), run.args.begin(), run.args.end());
    // KORVEL_TEST_THREADS=N runs every korvel with --threads=N first, so
    // that the whole suite shows the same with helper threads and without.
    const char* threads = std::getenv("KORVEL_TEST_THREADS");
    if (threads && *threads && run.program == KORVEL_BINARY &&
        run.args.size() > 1) {
      arg_texts.insert(arg_texts.begin() + 1,
                       std::string("--threads=") + threads);
    }
    std::vector<std::string> env_texts = {"PATH=" + run.path};
    for (char** e = environ; *e; ++e) {
      if (std::string(*e).rfind("PATH=", 0) != 0) env_texts.push_back(*e);
    }
    std::vector<char*> argv;
    for (std::string& arg : arg_texts) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env_texts) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out_pipe[2] = {-1, -1};
    int in_pipe[2] = {-1, -1};
    if (run.stdout_to != Stdout::full_device &&
        run.stdout_to != Stdout::closed && ::pipe2(out_pipe, O_CLOEXEC) != 0) {
      return;
    }
    if (run.stdout_to == Stdout::broken_pipe) {
      ::close(out_pipe[0]);
      out_pipe[0] = -1;
    }
    if (!run.stdin_closed &&
        (run.stdin_bytes.size() > 4096 || ::pipe2(in_pipe, O_CLOEXEC) != 0 ||
         ::write(in_pipe[1], run.stdin_bytes.data(), run.stdin_bytes.size()) !=
             static_cast<ssize_t>(run.stdin_bytes.size()))) {
      return;
    }
    if (in_pipe[1] >= 0) ::close(in_pipe[1]);
    // A file in memory, read once the process has ended: no pipe to fill.
    if (run.capture_error) error_ = ::memfd_create("stderr", MFD_CLOEXEC);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (run.user != 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(run.user) != 0 ||
           ::setuid(run.user) != 0)) {
        ::_exit(125);
      }
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      if (run.stdout_to == Stdout::full_device) {
        int full = ::open("/dev/full", O_WRONLY);
        if (full < 0) ::_exit(126);
        ::dup2(full, STDOUT_FILENO);
      } else if (run.stdout_to == Stdout::closed) {
        ::close(STDOUT_FILENO);
      } else {
        ::dup2(out_pipe[1], STDOUT_FILENO);
      }
      if (error_ >= 0) ::dup2(error_, STDERR_FILENO);
      if (run.stdin_closed) {
        ::close(STDIN_FILENO);
      } else {
        ::dup2(in_pipe[0], STDIN_FILENO);
      }
      for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
      sigset_t none;
      ::sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      if (run.file_size_limit > 0) limit(RLIMIT_FSIZE, run.file_size_limit);
      if (run.address_limit > 0) limit(RLIMIT_AS, run.address_limit);
      if (run.stack_limit > 0) limit(RLIMIT_STACK, run.stack_limit);
      ::alarm(120);  // a run that hangs fails instead of blocking the suite
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (out_pipe[1] >= 0) ::close(out_pipe[1]);
    if (in_pipe[0] >= 0) ::close(in_pipe[0]);
    out_ = out_pipe[0];
  }
  ~KorvelProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      finish();
    }
    if (out_ >= 0) ::close(out_);
    if (error_ >= 0) ::close(error_);
  }
  KorvelProcess(const KorvelProcess&) = delete;
  KorvelProcess& operator=(const KorvelProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Reads standard output to its end and waits for the process.
  KorvelResult finish() {
    KorvelResult result{"", -1, ""};
    if (pid_ <= 0) return result;
    char buffer[65536];
    for (; out_ >= 0;) {
      ssize_t got = ::read(out_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      result.output.append(buffer, static_cast<std::size_t>(got));
    }
    int status;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    result.status =
        WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    if (error_ >= 0) {
      ::lseek(error_, 0, SEEK_SET);
      for (ssize_t got; (got = ::read(error_, buffer, sizeof buffer)) > 0;) {
        result.error.append(buffer, static_cast<std::size_t>(got));
      }
    }
    return result;
  }

 private:
  static void limit(int resource, long bytes) {
    struct rlimit value = {static_cast<rlim_t>(bytes),
                           static_cast<rlim_t>(bytes)};
    ::setrlimit(resource, &value);
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int error_ = -1;
};

// Runs korvel in `folder` to its end.
inline KorvelResult run_korvel(const std::string& folder,
                               const KorvelRun& run) {
  KorvelProcess process(folder, run);
  return process.finish();
}

// Returns "" when the user `user` may run `program` in `folder`, otherwise
// why not (the build may stand inside a folder that the user cannot pass,
// such as a clone in a home folder of mode 0700). A test that runs korvel as
// another user skips with this reason rather than fail with status 127.
inline std::string why_user_cannot_run(
    uid_t user, const std::string& folder,
    const std::string& program = KORVEL_BINARY) {
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 ||
        ::setuid(user) != 0) {
      ::_exit(1);
    }
    if (::access(program.c_str(), X_OK) != 0) ::_exit(2);
    ::_exit(::access(folder.c_str(), X_OK) != 0 ? 3 : 0);
  }
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string who = "uid " + std::to_string(user);
  if (code == 0) return "";
  if (code == 1) return who + ": cannot become that user";
  if (code == 2) return who + " cannot run " + program;
  if (code == 3) return who + " cannot enter " + folder;
  return who + ": the check did not finish";
}

using Folder = std::map<std::string, std::string>;

// Expects the files below `folder` (as folder_contents lists them) to be
// exactly `want`. Shows the contents of small files only.
inline void expect_files(const Folder& want, const std::string& folder) {
  const Folder got = folder_contents(folder);
  for (const auto& [name, contents] : want) {
    auto found = got.find(name);
    if (found == got.end()) {
      ADD_FAILURE() << "missing " << name;
    } else if (found->second.size() + contents.size() < 400) {
      EXPECT_EQ(contents, found->second) << "in " << name;
    } else if (found->second != contents) {
      ADD_FAILURE() << name << ": " << found->second.size()
                    << " bytes that differ from the " << contents.size()
                    << " expected";
    }
  }
  for (const auto& [name, contents] : got) {
    if (!want.count(name)) {
      ADD_FAILURE() << "unexpected " << name << " (" << contents.size()
                    << " bytes)";
    }
  }
}

}  // namespace korvel

#endif  // KORVEL_TESTS_KORVEL_PROCESS_H_
