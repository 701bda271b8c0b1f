/*
 * Builds the folder a case describes, runs the status program in it, and compares the outcome with
 * the row. The folder is read once the files stand and before the run, and the case's written
 * files are laid over that reading, so a file the run changes or removes unannounced counts
 * against it as much as a wrong one.
 */
#include "status_case.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_util.h"

namespace korvel {

namespace {

// The time every case's ages count back from.
constexpr time_t base_time = 1700000000;

}  // namespace

AgedFiles operator+(AgedFiles a, const AgedFiles& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void make_aged_files(const AgedFiles& files) {
  for (const AgedFile& file : files) {
    const std::filesystem::path parent =
        std::filesystem::path(file.name).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    switch (file.type) {
      case AgedFile::file:
        write_file(file.name, file.contents);
        break;
      case AgedFile::folder:
        std::filesystem::create_directories(file.name);
        break;
      case AgedFile::link:
        std::filesystem::create_symlink(file.contents, file.name);
        break;
      case AgedFile::fifo:
        ASSERT_EQ(0, ::mkfifo(file.name.c_str(), 0644));
        break;
    }
  }
  // Times wait for a second pass, because making an entry in a folder renews that folder's
  // modification time and would undo an age set earlier.
  for (const AgedFile& file : files) {
    const struct timespec when = {base_time - file.age, 0};
    const struct timespec times[2] = {when, when};
    ::utimensat(AT_FDCWD, file.name.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
}

KorvelRun status_run(const std::vector<std::string>& args) {
  KorvelRun run;
  run.program = KORVEL_STATUS_BINARY;
  run.args = args;
  run.capture_error = true;
  return run;
}

void check_status_case(const StatusCase& c) {
  SCOPED_TRACE(c.what);
  ScopedTempDir dir;
  make_aged_files(c.files);
  Folder want = folder_contents(dir.path());
  // A written file with a given file's name replaces its expected bytes.
  for (const auto& [name, contents] : c.written) want[name] = contents;
  const KorvelResult got = run_korvel(dir.path(), status_run(c.args));
  EXPECT_EQ(c.output, got.output);
  EXPECT_EQ(c.error, got.error);
  EXPECT_EQ(c.status, got.status);
  expect_files(want, dir.path());
}

}  // namespace korvel
