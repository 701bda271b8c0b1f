// The README's Slurm recipe run for real on a one-node cluster of the
// test's own, started and stopped by examples/slurm-cluster (the script
// users try the recipes with): submits examples/render.sbatch as a job
// array over the example's frames, waits for it and checks every frame.
// Where a tool is missing or a daemon cannot start, the test is skipped
// with the reason, or fails with it when the environment holds
// KORVEL_REQUIRE_SLURM=1 (as .ci/run sets it), so that a skip cannot pass
// for a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render_util.h"
#include "test_util.h"

namespace korvel {

namespace {

namespace fs = std::filesystem;

// The README's recipe, as it stands there, run with K=3.
const std::string kRecipe =
    "sbatch --wait --array=1-\"$(( (lines + K - 1) / K ))%16\" render.sbatch "
    "render.new \"$K\"";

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
    if (!folder_.empty()) cluster({"stop", folder_}, "stop.log");
  }

  // The environment of every Slurm command the test runs.
  std::vector<std::string> env() const {
    return {"SLURM_CONF=" + folder_ + "/slurm.conf"};
  }

  // Runs examples/slurm-cluster with `args`, its output into `log` in the
  // test's folder. Returns its status.
  int cluster(const std::vector<std::string>& args, const std::string& log) {
    std::vector<std::string> command = {
        "bash", KORVEL_SOURCE_DIR "/examples/slurm-cluster"};
    command.insert(command.end(), args.begin(), args.end());
    return run(command, dir_.path() + "/" + log);
  }

  // Starts the cluster in the folder "cluster". Returns "" when its node
  // is idle, else why it is not.
  std::string start_cluster() {
    for (const char* tool : {"povray", "sbatch", "timeout", "bash"}) {
      if (find_on_path(tool).empty())
        return std::string(tool) + " is not installed (not on PATH)";
    }
    const std::string folder = dir_.path() + "/cluster";
    if (cluster({"start", folder, "MaxArraySize=11"}, "start.log") != 0)
      return read_file(dir_.path() + "/start.log");
    folder_ = folder;
    if (read_file(dir_.path() + "/start.log") !=
        "export SLURM_CONF=" + folder_ + "/slurm.conf\n")
      return "slurm-cluster printed " + read_file(dir_.path() + "/start.log");
    return "";
  }

  ScopedTempDir dir_;
  std::string folder_;  // the cluster's, once it has started
};

// Slurm refuses task ids from MaxArraySize (11 here) on; the example's 24
// frames in chunks of 3, 8 tasks, render every frame exactly once, each
// task's lines in order, counted by a wrapper around povray.
TEST_F(SlurmTest, ChunkedJobArrayRendersEveryFrameOnce) {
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
  fs::create_directory("../bin");
  write_file("../bin/povray",
             "#!/bin/sh\n"
             "for a in \"$@\"; do case $a in +I*) echo \"${a#+I}\" >> "
             "renders.txt;; esac; done\n"
             "exec " +
                 find_on_path("povray") + " \"$@\"\n");
  fs::permissions("../bin/povray", fs::perms::owner_all);
  std::vector<std::string> environment = env();
  environment.push_back("PATH=" + dir_.path() + "/bin:" + std::getenv("PATH"));

  EXPECT_NE(0, run({"timeout", "60", "sbatch", "--wait", "--array=1-24",
                    "render.sbatch", "render.new"},
                   "../refused.log", "/dev/null", environment))
      << read_file("../refused.log");
  EXPECT_FALSE(fs::exists("renders.txt"));

  // Bounded: a job that never ends is cancelled by TearDown.
  environment.push_back("lines=24");
  environment.push_back("K=3");
  const int status = run({"timeout", "300", "sh", "-c", kRecipe},
                         "../sbatch.log", "/dev/null", environment);
  ASSERT_EQ(0, status) << read_file("../sbatch.log") << "slurmctld:\n"
                       << read_file(dir_.path() + "/cluster/slurmctld.log");

  std::vector<std::string> renders;
  std::string rendered;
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
    rendered += base + ".dat\n";
  }
  for (int task = 1; task <= 8; ++task)
    EXPECT_EQ("", read_file("render-" + std::to_string(task) + ".log"));
  // Each frame once; the tasks run side by side, so sort the lines.
  std::string lines = read_file("renders.txt");
  std::vector<std::string> sorted;
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t end = lines.find('\n', at);
    sorted.push_back(lines.substr(at, end - at + 1));
    at = end + 1;
  }
  std::sort(sorted.begin(), sorted.end());
  std::string joined;
  for (const std::string& line : sorted) joined += line;
  EXPECT_EQ(rendered, joined);
}

}  // namespace

}  // namespace korvel
