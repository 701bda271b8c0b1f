// The README's Slurm recipes run for real on a one-node cluster of the
// test's own, started and stopped by examples/slurm-cluster (the script
// users try the recipes with): submits examples/render.sbatch as a job
// array over the example's frames, waits for it and checks every frame;
// then, after a frame was cut short and a row of the array file changed,
// korvel-status names the frames left and a second job array renders them.
// Where a tool is missing or a daemon cannot start, the test is skipped
// with the reason, or fails with it when the environment holds
// KORVEL_REQUIRE_SLURM=1 (as .ci/run sets it), so that a skip cannot pass
// for a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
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

// Korvel's run of every frame with the frame manifest, as the README's
// recipes begin.
const std::string kKorvel =
    "korvel /Dbounce /Abounce /C24 /NA /IVORT /Srender --manifest=frames.tsv";

// The README's recipe for the frames left, run as it stands with K=3.
const std::string kWhatIsLeft =
    kKorvel +
    "\n"
    "todo=$(korvel-status --todo frames.tsv)\n"
    "if [ -n \"$todo\" ]; then\n"
    "  korvel /Dbounce /Abounce /C24 /NA /IVORT --frames=\"$todo\" "
    "--script=todo.sh\n"
    "  lines=$(wc -l < todo.new)\n"
    "  sbatch --wait --array=1-\"$(( (lines + K - 1) / K ))%16\" render.sbatch "
    "todo.new \"$K\"\n"
    "fi\n"
    "korvel-status frames.tsv\n";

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
// task's lines in order, counted by a wrapper around povray. Then frame 5
// is cut short and frame 17's row changed: after korvel's run of every
// frame, korvel-status says so, --todo names those two frames, and the
// README's recipe renders them alone, in a second job array of one chunk,
// after which every frame is done.
TEST_F(SlurmTest, ChunkedJobArraysRenderEveryFrameOnceThenWhatIsLeft) {
  const std::string examples = KORVEL_SOURCE_DIR "/examples/";
  fs::create_directory("work");
  fs::current_path("work");
  for (const char* name :
       {"bounce.dat", "bounce.arr", "render.bat", "render.sbatch"})
    fs::copy_file(examples + name, name);
  fs::copy_file("render.bat", "todo.sh");
  const std::string readme = read_file(KORVEL_SOURCE_DIR "/README.md");
  ASSERT_NE(std::string::npos, readme.find("    " + kRecipe))
      << "the README's Slurm recipe is not the one this test runs";
  ASSERT_NE(std::string::npos, readme.find(code_block(kWhatIsLeft)))
      << "the README's Slurm recipe for the frames left is not the one this "
         "test runs";
  fs::create_directory("../bin");
  write_file("../bin/povray",
             "#!/bin/sh\n"
             "for a in \"$@\"; do case $a in +I*) echo \"${a#+I}\" >> "
             "renders.txt;; esac; done\n"
             "exec " +
                 find_on_path("povray") + " \"$@\"\n");
  fs::permissions("../bin/povray", fs::perms::owner_all);
  fs::create_symlink(KORVEL_BINARY, "../bin/korvel");
  fs::create_symlink(KORVEL_STATUS_BINARY, "../bin/korvel-status");
  std::vector<std::string> environment = env();
  environment.push_back("PATH=" + dir_.path() + "/bin:" + std::getenv("PATH"));
  ASSERT_EQ(
      0, run({"sh", "-c", kKorvel}, "../korvel.log", "/dev/null", environment))
      << read_file("../korvel.log");

  EXPECT_NE(0, run({"timeout", "60", "sbatch", "--wait", "--array=1-24",
                    "render.sbatch", "render.new"},
                   "../refused.log", "/dev/null", environment))
      << read_file("../refused.log");
  EXPECT_FALSE(fs::exists("renders.txt"));

  // Bounded: a job that never ends is cancelled by TearDown.
  environment.push_back("K=3");
  std::vector<std::string> first = environment;
  first.push_back("lines=24");
  const int status = run({"timeout", "300", "sh", "-c", kRecipe},
                         "../sbatch.log", "/dev/null", first);
  ASSERT_EQ(0, status) << read_file("../sbatch.log") << "slurmctld:\n"
                       << read_file(dir_.path() + "/cluster/slurmctld.log");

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
  // Each frame once.
  EXPECT_EQ(rendered, sorted_lines(read_file("renders.txt")));
  const std::vector<std::string> status_run = {KORVEL_STATUS_BINARY,
                                               "frames.tsv"};
  EXPECT_EQ(0, run(status_run, "../status.log", "/dev/null", environment));
  EXPECT_EQ("done 24: 1-24\n", read_file("../status.log"));

  // A file's time comes from the kernel's clock tick, so without a pause the
  // scene written again could bear its frame's time.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  fs::resize_file("bounce05.png", 1000);
  std::string array = read_file("bounce.arr");
  const std::string row17 = "0.225      1.04    10.871525\n";
  const std::size_t at = array.find(row17);
  ASSERT_NE(std::string::npos, at);
  array.replace(at, row17.size(), "0.225      1.04    40\n");
  write_file("bounce.arr", array);
  fs::remove("renders.txt");
  ASSERT_EQ(
      0, run({"sh", "-c", kKorvel}, "../korvel.log", "/dev/null", environment))
      << read_file("../korvel.log");
  EXPECT_EQ(1, run(status_run, "../status.log", "/dev/null", environment));
  EXPECT_EQ(
      "done 22: 1-4,6-16,18-24\n"
      "stale 1: 17\n"
      "  17: older than bounce17.dat\n"
      "broken 1: 5\n"
      "  5: bounce05.png is cut short (1000 bytes, no IEND)\n",
      read_file("../status.log"));
  EXPECT_EQ(0, run({KORVEL_STATUS_BINARY, "--todo", "frames.tsv"},
                   "../todo.log", "/dev/null", environment));
  EXPECT_EQ("5,17\n", read_file("../todo.log"));

  ASSERT_EQ(0, run({"timeout", "300", "sh", "-e", "-c", kWhatIsLeft},
                   "../left.log", "/dev/null", environment))
      << read_file("../left.log") << "slurmctld:\n"
      << read_file(dir_.path() + "/cluster/slurmctld.log");
  EXPECT_EQ(
      "povray +Ibounce05.dat +Obounce05.png +W160 +H120 -D -V -GA +GF +FN "
      "2>bounce05.log\n"
      "povray +Ibounce17.dat +Obounce17.png +W160 +H120 -D -V -GA +GF +FN "
      "2>bounce17.log\n",
      read_file("todo.new"));
  EXPECT_EQ("bounce05.dat\nbounce17.dat\n",
            sorted_lines(read_file("renders.txt")));
  for (const char* frame : {"bounce05.png", "bounce17.png"}) {
    SCOPED_TRACE(frame);
    EXPECT_EQ("", parse_png(read_file(frame)).problem);
  }
  // Two lines in chunks of 3: one task.
  EXPECT_EQ("", read_file("render-1.log"));
  const std::string left = read_file("../left.log");
  const std::string done = "done 24: 1-24\n";
  EXPECT_EQ(done, left.substr(left.size() - std::min(left.size(), done.size())))
      << left;
  EXPECT_EQ(0, run(status_run, "../status.log", "/dev/null", environment));
  EXPECT_EQ(done, read_file("../status.log"));
}

}  // namespace

}  // namespace korvel
