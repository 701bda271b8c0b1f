// The recipes of the README for rendering on many machines, run for real
// as far as one machine allows: GNU parallel sends the scene files through
// ssh to a separate working folder and fetches the frames back, through an
// ssh server that the test starts on 127.0.0.1 with a host key and an
// authorized key of its own; and the Slurm job script runs the line of its
// task. A test that lacks a tool, or cannot start the ssh server, says why
// and is skipped.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "render_util.h"
#include "test_util.h"

namespace korvel {

namespace {

namespace fs = std::filesystem;

// As root, sshd wants its privilege separation folder /run/sshd at each
// login; the service would make it at its start. Gives the calling process
// (the server, before it starts) a /run of its own that holds it, so that
// another test's server, which may remove the shared folder when it stops,
// cannot break this one's logins. Returns false where the process cannot
// have mounts of its own: the shared folder is made then, and left.
bool own_run_folder() {
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") == 0 &&
         ::mkdir("/run/sshd", 0755) == 0;
}

// An ssh server of the test's own, listening on 127.0.0.1 only, and the
// client configuration that reaches it as the host "korvel-test": its own
// host key (checked by the client against a known-hosts file of its own),
// its own client key and authorized-keys file, all in `folder`. The user's
// ~/.ssh is never read or written. Stopped by the destructor.
class SshServer {
 public:
  // Starts the server. Returns "" when it listens, else why it cannot.
  std::string start(const std::string& folder) {
    folder_ = folder;
    std::string sshd = "/usr/sbin/sshd";  // sshd must be started by its path
    if (::access(sshd.c_str(), X_OK) != 0) sshd = find_on_path("sshd");
    if (sshd.empty()) return "sshd is not installed (package openssh-server)";
    sshd = fs::absolute(sshd).string();
    if (find_on_path("ssh-keygen").empty())
      return "ssh-keygen is not installed";
    for (const char* key : {"host_key", "client_key"}) {
      if (run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
               folder_ + "/" + key},
              folder_ + "/keygen.log") != 0) {
        return "ssh-keygen failed: " + read_file(folder_ + "/keygen.log");
      }
    }
    fs::copy_file(folder_ + "/client_key.pub", folder_ + "/authorized_keys");
    std::string log;
    for (int attempt = 0; attempt < 3; ++attempt) {
      port_ = free_port();
      if (port_ == 0) return "no free port on 127.0.0.1";
      write_configuration();
      pid_ = ::fork();
      if (pid_ < 0) return "fork failed";
      if (pid_ == 0) {
        if (::geteuid() == 0 && !own_run_folder()) ::mkdir("/run/sshd", 0755);
        const std::string config = folder_ + "/sshd_config";
        const std::string log_file = folder_ + "/sshd.log";
        ::execl(sshd.c_str(), sshd.c_str(), "-D", "-f", config.c_str(), "-E",
                log_file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      const std::string listening =
          "Server listening on 127.0.0.1 port " + std::to_string(port_) + ".";
      const auto give_up =
          std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < give_up) {
        // The log shows that this server holds the port, not another one
        // (another suite's test server) that took it first.
        if (accepts_connections(port_) &&
            read_file(folder_ + "/sshd.log").find(listening) !=
                std::string::npos) {
          return "";
        }
        int status;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      log = read_file(folder_ + "/sshd.log");
      stop();
    }
    return "sshd did not start listening on 127.0.0.1: " + log;
  }

  ~SshServer() { stop(); }

  // The ssh command that reaches the server as "korvel-test".
  std::string ssh_command() const {
    return "ssh -F " + folder_ + "/ssh_config";
  }

 private:
  void write_configuration() {
    const passwd* user = ::getpwuid(::geteuid());
    const std::string port = std::to_string(port_);
    const std::string& f = folder_;
    write_file(
        f + "/sshd_config",
        lines({"ListenAddress 127.0.0.1:" + port, "HostKey " + f + "/host_key",
               "AuthorizedKeysFile " + f + "/authorized_keys",
               "PidFile " + f + "/sshd.pid",
               // The test's folder is not a home folder: its owner
               // and modes are not checked. Root logs in by key only.
               "StrictModes no", "PermitRootLogin prohibit-password",
               "PubkeyAuthentication yes", "PasswordAuthentication no",
               "KbdInteractiveAuthentication no", "UsePAM no", "PrintMotd no",
               "PrintLastLog no", "MaxStartups 100", "MaxSessions 100"}));
    std::string host_key = read_file(f + "/host_key.pub");
    host_key = host_key.substr(0, host_key.rfind(' '));  // type and key
    write_file(f + "/known_hosts",
               lines({"[127.0.0.1]:" + port + " " + host_key}));
    write_file(
        f + "/ssh_config",
        lines({"Host korvel-test", "  HostName 127.0.0.1", "  Port " + port,
               std::string("  User ") + (user ? user->pw_name : "root"),
               "  IdentityFile " + f + "/client_key", "  IdentitiesOnly yes",
               "  IdentityAgent none",
               "  UserKnownHostsFile " + f + "/known_hosts",
               "  GlobalKnownHostsFile /dev/null",
               "  StrictHostKeyChecking yes", "  UpdateHostKeys no",
               "  BatchMode yes"}));
  }

  static std::string lines(const std::vector<std::string>& each) {
    std::string text;
    for (const std::string& line : each) text += line + "\n";
    return text;
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

  std::string folder_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// The four frames of drop_run at the size render.bat asks for.
constexpr int kFrames = 4;

TEST(ManyMachinesTest, ParallelOverSshSendsScenesAndFetchesFrames) {
  for (const char* tool : {"povray", "parallel", "rsync", "ssh"}) {
    if (find_on_path(tool).empty())
      GTEST_SKIP() << tool << " is not installed (not on PATH)";
  }
  ScopedTempDir dir;
  for (const char* folder : {"ssh", "home", "local"})
    fs::create_directory(folder);
  SshServer server;
  const std::string why = server.start(dir.path() + "/ssh");
  if (!why.empty()) GTEST_SKIP() << "cannot start an ssh server: " << why;

  // The frames' names from the one-line old script, then the README's
  // command, its ssh pointed at the test's server.
  fs::current_path("local");
  ASSERT_EQ(0, run(drop_run("frames"), "../korvel.log"))
      << read_file("../korvel.log");
  ASSERT_EQ("bounce1\nbounce2\nbounce3\nbounce4\n", read_file("frames.new"));
  const std::string remote = dir.path() + "/remote";
  const int status =
      run({"parallel",
           "--will-cite",
           "--bar",
           "--joblog",
           "../jobs.log",
           "--ssh",
           server.ssh_command(),
           "-S",
           std::to_string(cores()) + "/korvel-test",
           "--workdir",
           remote,
           "--transferfile",
           "{}.dat",
           "--return",
           "{}.png",
           "--return",
           "{}.log",
           "--cleanup",
           "povray",
           "+I{}.dat",
           "+O{}.png",
           "+W160",
           "+H120",
           "-D",
           "-V",
           "-GA",
           "+GF",
           "+FN",
           "2>{}.log"},
          "../parallel.log", "frames.new", {"HOME=" + dir.path() + "/home"});
  ASSERT_EQ(0, status) << read_file("../parallel.log") << "sshd.log:\n"
                       << read_file("../ssh/sshd.log");

  for (int frame = 1; frame <= kFrames; ++frame) {
    const std::string name = "bounce" + std::to_string(frame) + ".png";
    SCOPED_TRACE(name);
    const Png png = parse_png(read_file(name));
    EXPECT_EQ("", png.problem) << read_file("../parallel.log");
    EXPECT_EQ(160u, png.width);
    EXPECT_EQ(120u, png.height);
    // POV-Ray's banner went to the frame's log, which came back too.
    EXPECT_NE(std::string::npos,
              read_file("bounce" + std::to_string(frame) + ".log")
                  .find("Persistence of Vision"));
  }
  // Every job ran through ssh, and made its frame in the working folder,
  // which the clean-up left without a file of the run.
  const std::string jobs = read_file("../jobs.log");
  std::size_t through_ssh = 0;
  for (std::size_t at = jobs.find("\tkorvel-test\t"); at != std::string::npos;
       at = jobs.find("\tkorvel-test\t", at + 1)) {
    ++through_ssh;
  }
  EXPECT_EQ(static_cast<std::size_t>(kFrames), through_ssh) << jobs;
  EXPECT_FALSE(fs::exists(remote) && !fs::is_empty(remote));
}

// The job script of the README's Slurm recipe.
const std::string kJobScript = KORVEL_SOURCE_DIR "/examples/render.sbatch";

TEST(ManyMachinesTest, SlurmJobScriptIsValidBash) {
  if (find_on_path("bash").empty()) GTEST_SKIP() << "bash is not installed";
  ScopedTempDir dir;
  EXPECT_EQ(0, run({"bash", "-n", kJobScript}, "bash.log"))
      << read_file("bash.log");
}

// Each task runs its own line of the script, as Slurm starts it: in the
// submit folder, with its task number.
TEST(ManyMachinesTest, SlurmTaskRunsTheLineOfItsNumber) {
  if (find_on_path("bash").empty()) GTEST_SKIP() << "bash is not installed";
  ScopedTempDir dir;
  fs::create_directory("elsewhere");
  write_file("render.new",
             "echo one >out1\necho two >out2\necho three 'and more' >out3\n");
  struct Task {
    const char* number;
    int status;
    std::map<std::string, std::string> written;
  };
  const Task tasks[] = {
      {"3", 0, {{"out3", "three and more\n"}}},
      {"1", 0, {{"out1", "one\n"}}},
      {"4", 2, {}},  // no such line
      {"0", 2, {}},  // Slurm counts from 1 here
      {"", 2, {}},   // not run as a task
      {"1;touch x", 2, {}},
  };
  for (const Task& t : tasks) {
    SCOPED_TRACE(std::string("task '") + t.number + "'");
    const std::vector<std::string> env = {
        "SLURM_SUBMIT_DIR=" + dir.path(),
        std::string("SLURM_ARRAY_TASK_ID=") + t.number};
    fs::current_path(dir.path() + "/elsewhere");
    EXPECT_EQ(t.status, run({"bash", kJobScript, "render.new"}, "../task.log",
                            "/dev/null", env))
        << read_file("../task.log");
    fs::current_path(dir.path());
    std::map<std::string, std::string> want = {
        {"render.new", read_file("render.new")}, {"elsewhere/", ""}};
    want.insert(t.written.begin(), t.written.end());
    std::map<std::string, std::string> got = folder_contents(".");
    got.erase("task.log");
    EXPECT_EQ(want, got);
    for (const auto& [name, contents] : t.written) fs::remove(name);
  }
}

}  // namespace

}  // namespace korvel
