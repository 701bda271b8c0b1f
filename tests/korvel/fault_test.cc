// Faults while files are written, made real: a file-size limit that stops a
// write in the middle of a file (SIGXFSZ at its default, as `ulimit -f`
// leaves it), a run killed or stopped by a signal while it writes, and a
// standard output that fails. Nothing already written may be lost, no file
// may appear half written under its name, and no temporary file may stay
// behind after a failure or a stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "expected_texts.h"
#include "folder_case.h"
#include "korvel/scene_writer.h"
#include "korvel_process.h"
#include "test_util.h"

namespace korvel {

namespace {

const std::string kFiller(4000, 'x');

// The data of the scene-writer faults: scene 3's value text is longer than
// the others, so that only its file outgrows the limit.
const std::string kData = "<#v#>" + kFiller;
const std::string kArray = "v, 4\n1\n2\n123456789\n4\n";
const std::string kRun =
    "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:4\n"
    "Output-name:ball\n" +
    scans(1, 1) + "\n";

const std::vector<std::string> kSceneArgs = {"/Dd", "/Ad", "/C4", "/Oball"};
const Files kSceneInputs = {{"d.dat", kData}, {"d.arr", kArray}};
const Files kFirstScenes = {{"ball1.dat", "<1.000>" + kFiller},
                            {"ball2.dat", "<2.000>" + kFiller}};

// Scenes 1, 2 and 4 take 4007 bytes; scene 3, <123456792.000>, 4015: a
// limit of 4010 bytes stops the write of scene 3 alone.
const FolderCase kSceneFaults[] = {
    {"the failing scene file is new",
     kSceneArgs,
     kSceneInputs,
     kRun + "Cannot write scene-file.\nTerminating...\n",
     file_error("ball3.dat", EFBIG),
     10,
     kFirstScenes,
     {.file_size_limit = 4010}},
    {"the failing scene file exists",
     kSceneArgs,
     kSceneInputs + Files{{"ball2.dat", "old 2\n"},
                          {"ball3.dat", "old 3\n"},
                          {"ball4.dat", "old 4\n"}},
     kRun + "Cannot write scene-file.\nTerminating...\n",
     file_error("ball3.dat", EFBIG),
     10,
     kFirstScenes,
     {.file_size_limit = 4010}},
};

TEST(FaultTest, SceneFileWriteFailsInTheMiddle) {
  for (const FolderCase& c : kSceneFaults) check_case(c);
}

TEST(FaultTest, NewScriptWriteFailsInTheMiddle) {
  // Three copies of a 1,500-byte old script outgrow a limit of 4,000 bytes;
  // the scene files stay below it.
  const std::string old_script = "render #.dat\n" + std::string(1487, ';');
  const std::string scene_run =
      "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:3\n"
      "Output-name:ball\nScript-name:job.bat\n" +
      scans(1, 1) +
      "\n"
      "3 datafiles generated.\n"
      "ScriptGenerator invoked, cooking new script file...\n"
      "Creating new script job.new\n";
  const std::vector<std::string> args = {"/Dd", "/Ad", "/C3", "/Oball",
                                         "/Sjob"};
  const Files inputs = {
      {"d.dat", "<#v#>"}, {"d.arr", "v, 3\n1 2 3\n"}, {"job.bat", old_script}};
  const Files scenes = {{"ball1.dat", "<1.000>"},
                        {"ball2.dat", "<2.000>"},
                        {"ball3.dat", "<3.000>"}};
  const FolderCase cases[] = {
      {"job.new is new",
       args,
       inputs,
       scene_run + "Cannot write new script.\nTerminating...\n",
       file_error("job.new", EFBIG),
       253,
       scenes,
       {.file_size_limit = 4000}},
      {"job.new exists",
       args,
       inputs + Files{{"job.new", "old new script\n"}},
       scene_run + "Cannot write new script.\nTerminating...\n",
       file_error("job.new", EFBIG),
       253,
       scenes,
       {.file_size_limit = 4000}},
  };
  for (const FolderCase& c : cases) check_case(c);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The long run of the tests below: 100 scene files of 2 MB each.
const int kScenes = 100;
const std::string kBigFiller(2 << 20, 'x');

// Expects every scene file of the long run in `folder` to be complete and
// returns how many there are and how many temporary files are left.
std::pair<int, int> count_scene_files(const std::string& folder) {
  int complete = 0;
  int temporary = 0;
  for (const auto& [name, contents] : folder_contents(folder)) {
    if (name == "d.dat" || name == "d.arr") continue;
    if (name.rfind(".korvel-", 0) == 0) {
      ++temporary;
      continue;
    }
    if (name.size() < 9 || name.rfind("ball", 0) != 0 ||
        name.compare(name.size() - 4, 4, ".dat") != 0) {
      ADD_FAILURE() << "unexpected file " << name;
      continue;
    }
    const std::string number = name.substr(4, name.size() - 8);
    EXPECT_TRUE(contents == "<" + number + ".000>" + kBigFiller)
        << name << " is not complete (" << contents.size() << " bytes)";
    ++complete;
  }
  return {complete, temporary};
}

// A run of 100 scene files of 2 MB each is killed once scene file `after`
// has appeared. Every scene file then present must be complete, and the
// one being written, a new file written unnamed, leaves nothing.
TEST(FaultTest, KilledRunLeavesNoPartlyWrittenSceneFile) {
  const int scenes = kScenes;
  const std::string& filler = kBigFiller;
  const std::string array = counting_array("v", scenes);
  for (int after : {1, 5, 20}) {
    SCOPED_TRACE("killed after scene " + std::to_string(after));
    ScopedTempDir dir;
    write_file("d.dat", "<#v#>" + filler);
    write_file("d.arr", array);
    KorvelRun run;
    run.args = {"/Dd", "/Ad", "/C" + std::to_string(scenes), "/Oball"};
    KorvelProcess process(dir.path(), run);
    ASSERT_GT(process.pid(), 0);
    const std::string watched =
        dir.path() + "/ball" + std::to_string(after) + ".dat";
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!exists(watched) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(process.pid(), SIGKILL);
    const KorvelResult got = process.finish();
    ASSERT_EQ(1000 + SIGKILL, got.status) << "the run was not killed";

    const auto [complete, temporary] = count_scene_files(dir.path());
    EXPECT_GE(complete, after);
    EXPECT_LT(complete, scenes) << "the run ended before it was killed";
    EXPECT_EQ(0, temporary);
  }
}

// The messages of the long run up to its scene files, its data holding
// `references` references to one variable.
std::string long_run_messages(int scenes, int references = 1) {
  return "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:" +
         std::to_string(scenes) + "\nOutput-name:ball\n" +
         scans(references, 1) + "\n";
}

std::string repeated(const std::string& text, int count) {
  std::string all;
  for (int k = 0; k < count; ++k) all += text;
  return all;
}

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// One run of StopSignalWhileASceneFileIsWritten.
void stop_while_written(const std::string& array, int references, int sig) {
  ScopedTempDir dir;
  write_file("d.dat", repeated("<#v#>", references) + kBigFiller);
  write_file("d.arr", array);
  for (int n = 1; n <= kScenes; ++n) {
    write_file("ball" + std::to_string(n) + ".dat", "old");
  }
  KorvelRun run;
  run.args = {"/Dd", "/Ad", "/C" + std::to_string(kScenes), "/Oball"};
  KorvelProcess process(dir.path(), run);
  ASSERT_GT(process.pid(), 0);
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!temporary_file_in(dir.path()) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::yield();
  }
  ::kill(process.pid(), sig);
  const KorvelResult got = process.finish();
  EXPECT_EQ(1000 + sig, got.status);
  EXPECT_EQ(long_run_messages(kScenes, references), got.output);
  int replaced = 0;
  for (const auto& [name, contents] : folder_contents(dir.path())) {
    if (name == "d.dat" || name == "d.arr") continue;
    EXPECT_NE(0u, name.rfind(".korvel-", 0)) << "temporary file " << name;
    const std::string number = name.substr(4, name.size() - 8);
    if (contents == "old") continue;
    EXPECT_TRUE(contents ==
                repeated("<" + number + ".000>", references) + kBigFiller)
        << name << " is not complete (" << contents.size() << " bytes)";
    ++replaced;
  }
  EXPECT_LT(replaced, kScenes) << "the run ended before the signal";
}

// SIGINT, SIGTERM or SIGHUP while a scene file is being replaced: the
// temporary file goes, the run ends by the same signal, and every message
// printed so far has reached standard output (a pipe here). Every scene
// file is then either as it was or complete. So too when the next scene is
// being put together on a second thread (5000 references).
TEST(FaultTest, StopSignalWhileASceneFileIsWritten) {
  const std::string array = counting_array("v", kScenes);
  for (int references : {1, 5000}) {
    for (int sig : kStopSignals) {
      SCOPED_TRACE(std::to_string(references) + " references, " +
                   ::strsignal(sig));
      stop_while_written(array, references, sig);
    }
  }
}

// A run that would put its scenes together, or check its scene files, on
// a second thread, where no thread can be had (its stack, as large as the
// stack limit, does not fit the address space): the same files, messages
// and status.
TEST(FaultTest, NoSecondThreadToBeHadWritesTheSameFiles) {
#ifdef KORVEL_ASAN
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
#endif
  struct Case {
    const char* what;
    int references;
    int scenes;
  };
  const Case cases[] = {{"scenes put together ahead", 5000, 3},
                        {"scene files checked ahead", 1, check_ahead_scenes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> files[2];
    KorvelResult results[2];
    for (int limited : {0, 1}) {
      SCOPED_TRACE(limited ? "no thread" : "a thread");
      ScopedTempDir dir;
      write_file("d.dat", repeated("<#v#>", c.references));
      write_file("d.arr", counting_array("v", c.scenes));
      KorvelRun run;
      run.args = {"/Dd", "/Ad", "/C" + std::to_string(c.scenes), "/Oball"};
      if (limited) {
        run.address_limit = 1L << 30;
        run.stack_limit = 2L << 30;
      }
      KorvelProcess process(dir.path(), run);
      results[limited] = process.finish();
      files[limited] = folder_contents(dir.path());
    }
    EXPECT_EQ(0, results[1].status);
    EXPECT_EQ(results[0].status, results[1].status);
    EXPECT_EQ(results[0].output, results[1].output);
    EXPECT_EQ(static_cast<std::size_t>(c.scenes) + 2, files[1].size());
    EXPECT_EQ(files[0], files[1]);
    EXPECT_EQ(repeated("<3.000>", c.references), files[1]["ball3.dat"]);
  }
}

// The same while the run waits for an array file that is a FIFO, which
// the test holds open: what was printed up to then is all there.
TEST(FaultTest, StopSignalWhileTheArrayFileIsAwaited) {
  for (int sig : kStopSignals) {
    SCOPED_TRACE(::strsignal(sig));
    ScopedTempDir dir;
    write_file("d.dat", "<#v#>");
    ASSERT_EQ(0, ::mkfifo("d.arr", 0600));
    KorvelRun run;
    run.args = {"/Dd", "/Ad", "/C2", "/Oball"};
    KorvelProcess process(dir.path(), run);
    ASSERT_GT(process.pid(), 0);
    // Opens once Korvel has opened it to read, after every message so far.
    const int fifo = ::open("d.arr", O_WRONLY);
    ASSERT_GE(fifo, 0);
    ASSERT_EQ(2, ::write(fifo, "v,", 2));
    ::kill(process.pid(), sig);
    const KorvelResult got = process.finish();
    ::close(fifo);
    EXPECT_EQ(1000 + sig, got.status);
    EXPECT_EQ(long_run_messages(2), got.output);
    const Folder want = {{"d.dat", "<#v#>"}, {"d.arr", "(not a regular file)"}};
    expect_files(want, dir.path());
  }
}

struct OutputFault {
  const char* what;
  Stdout stdout_to;
  const char* error;  // the line on standard error at the end
};

const OutputFault kOutputFaults[] = {
    {"a pipe whose reader is gone", Stdout::broken_pipe,
     "korvel: standard output: Broken pipe\n"},
    {"a full device", Stdout::full_device,
     "korvel: standard output: No space left on device\n"},
};

// Standard output that fails stops nothing: every file is written, the
// status is the run's own, and standard error says once that the output
// failed.
TEST(FaultTest, StandardOutputThatFailsStopsNothing) {
  const std::vector<std::string> args = {"/Dd", "/Ad", "/C2", "/Oball",
                                         "/Sjob"};
  const Files inputs = {{"d.dat", "<#v#>"},
                        {"d.arr", "v, 2\n1 2\n"},
                        {"job.bat", "render #.dat\n"}};
  const Files scenes = {{"ball1.dat", "<1.000>"}, {"ball2.dat", "<2.000>"}};
  for (const OutputFault& c : kOutputFaults) {
    SCOPED_TRACE(c.what);
    const FolderCase runs[] = {
        {"a run that completes",
         args,
         inputs,
         "",
         c.error,
         0,
         scenes + Files{{"job.new", "render ball1.dat\nrender ball2.dat\n"}},
         {.stdout_to = c.stdout_to}},
        // The failing run names the new script that cannot be written first.
        {"a run that fails",
         args,
         inputs + Files{{"job.new/", ""}},
         "",
         file_error("job.new", EISDIR) + c.error,
         253,
         scenes,
         {.stdout_to = c.stdout_to}},
    };
    for (const FolderCase& run : runs) check_case(run);
  }
}

// `em` starts with every signal at its default and none blocked, although
// Korvel ignores SIGPIPE and SIGXFSZ; while it runs, SIGINT and SIGQUIT
// sent to Korvel (here by `em` itself) do not stop the run.
TEST(FaultTest, EmStartsWithDefaultSignalsWhileKorvelIgnoresInterrupts) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir("bin", 0755));
  write_file("bin/em",
             "#!/bin/sh\n"
             "grep -E '^Sig(Blk|Ign)' /proc/self/status >em-signals\n"
             "kill -INT $PPID\n"
             "kill -QUIT $PPID\n"
             "printf 'render #.dat\\n' >\"$1\"\n");
  ASSERT_EQ(0, ::chmod("bin/em", 0755));
  write_file("d.dat", "<#v#>");
  write_file("d.arr", "v, 2\n1 2\n");
  KorvelRun run;
  run.args = {"/Dd", "/Ad", "/C2", "/Oball", "/S"};
  run.stdin_bytes = "job\n";
  run.path = dir.path() + "/bin:/usr/bin:/bin";
  const KorvelResult got = run_korvel(dir.path(), run);
  EXPECT_EQ(0, got.status);
  // The signal sets as /proc shows them, of the standard signals 1 to 31:
  // the C library keeps 32 and 33 for itself and posix_spawn ignores them.
  std::ifstream sets(dir.path() + "/em-signals");
  std::string blocked, ignored;
  sets >> blocked >> blocked >> ignored >> ignored;
  EXPECT_EQ(0u, std::stoull(blocked, nullptr, 16) & 0x7fffffffu) << blocked;
  EXPECT_EQ(0u, std::stoull(ignored, nullptr, 16) & 0x7fffffffu) << ignored;
  const Folder files = folder_contents(dir.path());
  EXPECT_EQ("render ball1.dat\nrender ball2.dat\n", files.at("job.new"));
}

}  // namespace

}  // namespace korvel
