/*
 * Runs a program in a new temporary folder and compares what it prints and what it leaves on disk
 * with what a test expects. check_case turns a table row into a KorvelRun through harness_run,
 * hands it to run_in_folder with the harness's inputs placed before the row's own, then compares
 * output, error and status. run_in_folder builds the files and, alongside, a record of the
 * expected contents; it starts FIFO writers before the run and waits for them before it compares
 * the folder. A skip travels through gtest's state, so callers test IsSkipped after a call that
 * may skip.
 */
#include "folder_case.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "test_util.h"

namespace korvel {

namespace {

// Starts a process that writes `contents` into the FIFO `name` in two
// pieces with a pause between, then closes it.
pid_t feed_fifo(const std::string& name, const std::string& contents) {
  // The child leaves with _exit, which runs no destructors or exit handlers, so the parent's
  // temporary folder is left alone.
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::alarm(60);
  // Waits until the run opens the FIFO for reading; the alarm ends a writer whose FIFO stays
  // unopened.
  int fd = ::open(name.c_str(), O_WRONLY);
  if (fd < 0) ::_exit(1);
  const std::size_t half = contents.size() / 2;
  // With 5 bytes half is 2: bytes 0-1 go out, then the pause, then bytes 2-4. A short write goes
  // round again, and empty contents only open and close the FIFO.
  for (std::size_t done = 0; done < contents.size();) {
    if (done == half) ::usleep(20000);
    const std::size_t end = done < half ? half : contents.size();
    ssize_t wrote = ::write(fd, contents.data() + done, end - done);
    if (wrote <= 0) ::_exit(1);
    done += static_cast<std::size_t>(wrote);
  }
  ::close(fd);
  ::_exit(0);
}

// Skips the test unless it runs as root and `user` may run `program` in
// `folder`.
void skip_unless_user_can_run(uid_t user, const std::string& folder,
                              const std::string& program) {
  // GTEST_SKIP returns from this function alone, so the caller has to stop by itself.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run as another user";
  const std::string why = why_user_cannot_run(user, folder, program);
  if (!why.empty()) GTEST_SKIP() << why;
}

}  // namespace

Files operator+(Files a, const Files& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

File link_file(const char* name, const char* target) {
  return {name, target, FileKind::link};
}

File fifo_file(const char* name, std::string contents) {
  return {name, std::move(contents), FileKind::fifo};
}

KorvelResult run_in_folder(const Files& inputs, const KorvelRun& run,
                           const Files& written) {
  ScopedTempDir dir;
  Folder expected;
  std::vector<pid_t> writers;
  for (const File& file : inputs) {
    const std::string path = dir.path() + "/" + file.name;
    if (file.kind == FileKind::link) {
      std::filesystem::create_symlink(file.contents, path);
      expected[file.name] = "(link to " + file.contents + ")";
    } else if (file.kind == FileKind::fifo) {
      EXPECT_EQ(0, ::mkfifo(path.c_str(), 0600)) << file.name;
      writers.push_back(feed_fifo(path, file.contents));
      expected[file.name] = "(not a regular file)";
    } else if (!file.name.empty() && file.name.back() == '/') {
      std::filesystem::create_directories(path);
      expected[file.name] = "";
    } else {
      write_file(path, file.contents);
      expected[file.name] = file.contents;
    }
  }
  for (const File& file : written) expected[file.name] = file.contents;
  if (run.user != 0) {
    EXPECT_EQ(0, ::chmod(dir.path().c_str(), 0755));
    skip_unless_user_can_run(run.user, dir.path(), run.program);
    if (testing::Test::IsSkipped()) return {"", -1, ""};
  }
  const KorvelResult got = run_korvel(dir.path(), run);
  for (pid_t writer : writers) {
    int status;
    ::waitpid(writer, &status, 0);
    // A writer killed by its alarm did not exit normally, so a run that leaves a FIFO unopened
    // fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the FIFO's writer failed";
  }
  expect_files(expected, dir.path());
  return got;
}

KorvelRun harness_run(const Harness& harness,
                      const std::vector<std::string>& args) {
  KorvelRun run;
  run.program = harness.program;
  run.path = harness.path;
  run.args = args;
  run.capture_error = true;
  return run;
}

void check_case(const FolderCase& c, const Harness& harness) {
  SCOPED_TRACE(c.what);
  KorvelRun run = harness_run(harness, c.args);
  run.stdin_bytes = c.setup.stdin_bytes;
  run.stdin_closed = c.setup.stdin_closed;
  run.file_size_limit = c.setup.file_size_limit;
#ifndef KORVEL_ASAN
  run.address_limit = c.setup.address_limit;
#endif
  run.stdout_to = c.setup.stdout_to;
  run.user = c.setup.user;
  const KorvelResult got =
      run_in_folder(harness.inputs + c.inputs, run, c.written);
  if (testing::Test::IsSkipped()) return;
  EXPECT_EQ(c.output, got.output);
  EXPECT_EQ(c.error, got.error);
  EXPECT_EQ(c.status, got.status);
}

}  // namespace korvel
