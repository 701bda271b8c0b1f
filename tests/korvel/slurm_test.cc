// The README's Slurm recipe run for real: the test starts a one-node Slurm
// cluster of its own in its folder (munged with its own key and socket,
// slurmctld and slurmd with a configuration written there, on free ports,
// the node named as this machine, processes tracked through /proc, no
// cgroups), submits examples/render.sbatch as a job array over the
// example's frames, waits for it and checks every frame; then it stops
// every daemon it started. Where a tool is missing or a daemon cannot
// start, the test is skipped with the reason, or fails with it when the
// environment holds KORVEL_REQUIRE_SLURM=1 (as .ci/run sets it), so that
// a skip cannot pass for a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "render_util.h"
#include "test_util.h"

namespace korvel {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The README's recipe, as it stands there.
const std::string kRecipe =
    "sbatch --wait --array=1-\"$(wc -l < render.new)\" render.sbatch "
    "render.new";

// A program of the cluster run in the foreground, its standard output and
// error into a log file; stopped by SIGTERM (SIGKILL after 10 s) at the
// latest by the destructor.
class Daemon {
 public:
  Daemon() = default;
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;
  ~Daemon() { stop(); }

  // Starts `args` (args[0] a path). Returns false when fork fails.
  bool start(const std::vector<std::string>& args, const std::string& log) {
    log_ = log;
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
      }
      std::vector<char*> argv;
      for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return true;
  }

  // Whether it is still running (it is reaped when it has ended).
  bool running() {
    if (pid_ <= 0) return false;
    int status;
    if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
  }

  // What it wrote.
  std::string log() const { return read_file(log_); }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    while (running()) {
      if (Clock::now() > give_up) {
        ::kill(pid_, SIGKILL);
        int status;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  pid_t pid_ = -1;
  std::string log_;
};

// Calls `ready` every 50 ms until it holds or `seconds` have passed.
template <typename Ready>
bool wait_for(int seconds, Ready ready) {
  const auto give_up = Clock::now() + std::chrono::seconds(seconds);
  while (!ready()) {
    if (Clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The path of a daemon's program: in /usr/sbin, which a PATH may lack.
std::string program(const std::string& name) {
  const std::string sbin = "/usr/sbin/" + name;
  if (::access(sbin.c_str(), X_OK) == 0) return sbin;
  return find_on_path(name);
}

// This machine's name as Slurm names its node: up to the first dot.
std::string short_host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  std::string host = name;
  return host.substr(0, host.find('.'));
}

class SlurmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = start_cluster();
    if (why.empty()) return;
    const char* required = std::getenv("KORVEL_REQUIRE_SLURM");
    if (required && std::string(required) == "1")
      FAIL() << "KORVEL_REQUIRE_SLURM=1, but " << why;
    GTEST_SKIP() << why;
  }

  // Cancels what is left of the test's jobs, then stops the daemons.
  void TearDown() override {
    if (slurmctld_.running()) {
      slurm({"scancel", "--full", "--user=" + user_}, "scancel.log");
      wait_for(20, [&] {
        return slurm({"squeue", "--noheader"}, "squeue.log") != 0 ||
               read_file(folder_ + "/squeue.log").empty();
      });
    }
    slurmd_.stop();
    slurmctld_.stop();
    munged_.stop();
  }

  // The environment of every Slurm command the test runs.
  std::vector<std::string> env() const {
    return {"SLURM_CONF=" + folder_ + "/slurm.conf"};
  }

  // Runs the Slurm command `args` for at most 30 s, its output into `log`
  // in the cluster's folder. Returns its status (124 when it timed out).
  int slurm(const std::vector<std::string>& args, const std::string& log) {
    std::vector<std::string> bounded = {"timeout", "30"};
    bounded.insert(bounded.end(), args.begin(), args.end());
    return run(bounded, folder_ + "/" + log, "/dev/null", env());
  }

  // Starts the cluster in the folder "cluster". Returns "" when its node
  // is idle, else why it is not.
  std::string start_cluster() {
    for (const char* tool :
         {"povray", "sbatch", "sinfo", "squeue", "scancel", "timeout"}) {
      if (find_on_path(tool).empty())
        return std::string(tool) + " is not installed (not on PATH)";
    }
    for (const char* daemon : {"munged", "slurmctld", "slurmd"}) {
      if (program(daemon).empty())
        return std::string(daemon) + " is not installed";
    }
    const passwd* user = ::getpwuid(::geteuid());
    if (!user) return "the user running the test has no name";
    user_ = user->pw_name;
    node_ = short_host_name();
    if (node_.empty()) return "this machine has no host name";
    folder_ = dir_.path() + "/cluster";
    fs::create_directories(folder_ + "/state");
    fs::create_directories(folder_ + "/spool");
    std::string why = start_munge();
    if (!why.empty()) return why;
    // A port found free may be taken before slurmctld binds it: try again
    // with others.
    for (int attempt = 0; attempt < 3; ++attempt) {
      why = start_slurm();
      if (why.empty()) return "";
      slurmd_.stop();
      slurmctld_.stop();
    }
    return why;
  }

  // munged with a key and a socket of its own.
  std::string start_munge() {
    std::random_device random;
    std::string key;
    for (int i = 0; i < 1024; ++i) key += static_cast<char>(random());
    const std::string key_file = folder_ + "/munge.key";
    write_file(key_file, key);
    fs::permissions(key_file, fs::perms::owner_read | fs::perms::owner_write);
    const std::string socket = folder_ + "/munge.socket";
    munged_.start(
        {program("munged"), "--foreground", "--force", "--socket=" + socket,
         "--key-file=" + key_file, "--pid-file=" + folder_ + "/munged.pid",
         "--seed-file=" + folder_ + "/munged.seed",
         "--log-file=" + folder_ + "/munged.log"},
        folder_ + "/munged.out");
    if (!wait_for(10,
                  [&] { return fs::exists(socket) || !munged_.running(); }) ||
        !munged_.running()) {
      return "munged did not start: " + munged_.log() +
             read_file(folder_ + "/munged.log");
    }
    return "";
  }

  // slurmctld and slurmd on free ports; "" when the node is idle.
  std::string start_slurm() {
    const int controller_port = free_port();
    int node_port = free_port();
    while (node_port == controller_port && controller_port != 0)
      node_port = free_port();
    if (controller_port == 0 || node_port == 0)
      return "no free port on 127.0.0.1";
    write_configuration(controller_port, node_port);
    const std::string conf = folder_ + "/slurm.conf";
    slurmctld_.start({program("slurmctld"), "-D", "-f", conf},
                     folder_ + "/slurmctld.log");
    if (!wait_for(20,
                  [&] {
                    return accepts_connections(controller_port) ||
                           !slurmctld_.running();
                  }) ||
        !slurmctld_.running()) {
      return "slurmctld did not start: " + slurmctld_.log();
    }
    slurmd_.start({program("slurmd"), "-D", "-f", conf, "-N", node_},
                  folder_ + "/slurmd.log");
    const std::string sinfo = folder_ + "/sinfo.log";
    auto node_idle = [&] {
      return slurm({"sinfo", "--noheader", "--format=%t"}, "sinfo.log") == 0 &&
             read_file(sinfo) == "idle\n";
    };
    if (!wait_for(30, [&] { return !slurmd_.running() || node_idle(); }) ||
        !slurmd_.running()) {
      return "slurmd did not bring node " + node_ + " up: " + slurmd_.log() +
             "\nsinfo: " + read_file(sinfo);
    }
    return "";
  }

  void write_configuration(int controller_port, int node_port) {
    const std::string& f = folder_;
    const std::vector<std::string> lines = {
        "ClusterName=korvel-test",
        "SlurmctldHost=" + node_ + "(127.0.0.1)",
        "SlurmctldPort=" + std::to_string(controller_port),
        "SlurmdPort=" + std::to_string(node_port),
        "SlurmUser=" + user_,
        "SlurmdUser=" + user_,
        "AuthType=auth/munge",
        "CredType=cred/munge",
        "AuthInfo=socket=" + f + "/munge.socket",
        "StateSaveLocation=" + f + "/state",
        "SlurmdSpoolDir=" + f + "/spool",
        "SlurmctldPidFile=" + f + "/slurmctld.pid",
        "SlurmdPidFile=" + f + "/slurmd.pid",
        // Processes tracked through /proc, none confined: no cgroup.
        "ProctrackType=proctrack/linuxproc",
        "TaskPlugin=task/none",
        "JobAcctGatherType=jobacct_gather/none",
        "AccountingStorageType=accounting_storage/none",
        "JobCompType=jobcomp/none",
        "MpiDefault=none",
        "MailProg=/bin/true",
        "SelectType=select/cons_tres",
        "SelectTypeParameters=CR_Core",
        "ReturnToService=2",
        "NodeName=" + node_ + " NodeAddr=127.0.0.1 CPUs=" +
            std::to_string(cores()) + " State=UNKNOWN",
        "PartitionName=korvel Nodes=" + node_ +
            " Default=YES MaxTime=INFINITE State=UP",
    };
    std::string conf;
    for (const std::string& line : lines) conf += line + "\n";
    write_file(f + "/slurm.conf", conf);
  }

  ScopedTempDir dir_;
  std::string folder_;
  std::string user_;
  std::string node_;
  Daemon munged_;
  Daemon slurmctld_;
  Daemon slurmd_;
};

TEST_F(SlurmTest, JobArrayRendersEveryFrameOfTheExample) {
  const std::string examples = KORVEL_SOURCE_DIR "/examples/";
  fs::create_directory("work");
  fs::current_path("work");
  for (const char* name :
       {"bounce.dat", "bounce.arr", "render.bat", "render.sbatch"})
    fs::copy_file(examples + name, name);
  ASSERT_EQ(0, run({KORVEL_BINARY, "/Dbounce", "/Abounce", "/C24", "/NA",
                    "/IVORT", "/Srender"},
                   "../korvel.log"))
      << read_file("../korvel.log");
  ASSERT_NE(std::string::npos,
            read_file(KORVEL_SOURCE_DIR "/README.md").find("    " + kRecipe))
      << "the README's Slurm recipe is not the one this test runs";

  // Bounded: a job that never ends is cancelled by TearDown.
  const int status = run({"timeout", "300", "sh", "-c", kRecipe},
                         "../sbatch.log", "/dev/null", env());
  ASSERT_EQ(0, status) << read_file("../sbatch.log") << "slurmctld:\n"
                       << read_file(dir_.path() + "/cluster/slurmctld.log");

  for (int frame = 1; frame <= 24; ++frame) {
    const std::string base =
        std::string(frame < 10 ? "bounce0" : "bounce") + std::to_string(frame);
    SCOPED_TRACE(base);
    const Png png = parse_png(read_file(base + ".png"));
    EXPECT_EQ("", png.problem);
    EXPECT_EQ(160u, png.width);
    EXPECT_EQ(120u, png.height);
    // POV-Ray's banner went to the frame's log, none to the task's.
    EXPECT_NE(std::string::npos,
              read_file(base + ".log").find("Persistence of Vision"));
    EXPECT_EQ("", read_file("render-" + std::to_string(frame) + ".log"));
  }
}

}  // namespace

}  // namespace korvel
