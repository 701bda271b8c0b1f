#include "files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "test_util.h"

namespace {

TEST(ReadWholeFileTest, ReadsBytesUnchanged) {
  ScopedTempDir dir;
  const std::string bytes("a\r\nb\x1a\xff\0c", 8);
  write_file("scene.dat", bytes);
  write_file("empty.dat", "");
  std::optional<InputFile> file = read_whole_file("scene.dat");
  ASSERT_TRUE(file);
  EXPECT_EQ(bytes, file->bytes);
  file = read_whole_file("empty.dat");
  ASSERT_TRUE(file);
  EXPECT_EQ("", file->bytes);
}

TEST(ReadWholeFileTest, MissingFileOrFolderCannotBeRead) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir("folder.dat", 0755));
  EXPECT_FALSE(read_whole_file("missing.dat"));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_FALSE(read_whole_file("folder.dat"));
  EXPECT_EQ(EISDIR, errno);
}

// Inputs that cannot be read, by causes that root meets too, with the errno
// that each must give.
struct UnreadableInput {
  const char* name;
  int error;
};

const UnreadableInput kUnreadableInputs[] = {
    {"missing.dat", ENOENT},
    {"folder.dat", EISDIR},
    {"plain.dat/scene.dat", ENOTDIR},
    {"loop.dat", ELOOP},
};

void make_unreadable_inputs() {
  ASSERT_EQ(0, ::mkdir("folder.dat", 0755));
  write_file("plain.dat", "x");
  ASSERT_EQ(0, ::symlink("loop.dat", "loop.dat"));
}

TEST(ReadWholeFileTest, FailuresGiveTheErrnoOfTheFailedStep) {
  ScopedTempDir dir;
  make_unreadable_inputs();
  for (const UnreadableInput& c : kUnreadableInputs) {
    SCOPED_TRACE(c.name);
    int error = 0;
    EXPECT_FALSE(read_whole_file(c.name, &error));
    EXPECT_EQ(c.error, error);
  }
}

TEST(InputErrorTest, ForeseesTheErrnoOfReadingWithoutTakingAnything) {
  ScopedTempDir dir;
  make_unreadable_inputs();
  for (const UnreadableInput& c : kUnreadableInputs) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error, input_error(c.name));
  }
  EXPECT_EQ(0, input_error("plain.dat"));
  // A FIFO is not opened: with no writer, opening it would wait.
  ASSERT_EQ(0, ::mkfifo("pipe.bat", 0600));
  EXPECT_EQ(0, input_error("pipe.bat"));
}

std::string read_file(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(ReplacementFileTest, ReplacesOnlyOnCommit) {
  ScopedTempDir dir;
  write_file("scene.dat", "old");
  {
    ReplacementFile file;
    ASSERT_TRUE(file.open("scene.dat"));
    ASSERT_TRUE(file.write("new"));
    EXPECT_EQ("old", read_file("scene.dat"));
  }  // not committed: the target stays, the temporary file goes
  std::map<std::string, std::string> want = {{"scene.dat", "old"}};
  EXPECT_EQ(want, folder_contents("."));
  ReplacementFile file;
  ASSERT_TRUE(file.open("scene.dat"));
  ASSERT_TRUE(file.write("new"));
  ASSERT_TRUE(file.commit());
  want = {{"scene.dat", "new"}};
  EXPECT_EQ(want, folder_contents("."));
}

TEST(ReplacementFileTest, KeepsTheModeOfAReplacedFileAndFollowsLinks) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir("real", 0755));
  write_file("real/target.dat", "old");
  ASSERT_EQ(0, ::chmod("real/target.dat", 0640));
  ASSERT_EQ(0, ::symlink("real/target.dat", "link.dat"));
  ReplacementFile file;
  ASSERT_TRUE(file.open("link.dat"));
  ASSERT_TRUE(file.write("new"));
  ASSERT_TRUE(file.commit());
  struct stat st;
  ASSERT_EQ(0, ::lstat("link.dat", &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(0, ::stat("real/target.dat", &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
  EXPECT_EQ("new", read_file("real/target.dat"));
}

TEST(ReplacementFileTest, NewFileGetsThePlainCreateMode) {
  ScopedTempDir dir;
  mode_t old_mask = ::umask(022);
  ReplacementFile file;
  ASSERT_TRUE(file.open("fresh.dat"));
  ASSERT_TRUE(file.commit());
  ::umask(old_mask);
  struct stat st;
  ASSERT_EQ(0, ::stat("fresh.dat", &st));
  EXPECT_EQ(0644u, st.st_mode & 07777);
}

TEST(ReplacementFileTest, RefusesFoldersAndMissingFolders) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir("folder.dat", 0755));
  ReplacementFile file;
  EXPECT_FALSE(file.open("folder.dat"));
  EXPECT_FALSE(file.open("missing/scene.dat"));
  std::map<std::string, std::string> want = {{"folder.dat/", ""}};
  EXPECT_EQ(want, folder_contents("."));
}

TEST(ReplacementFileTest, FailuresToOpenGiveTheErrno) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir("folder.dat", 0755));
  write_file("plain.dat", "x");
  ASSERT_EQ(0, ::mkfifo("pipe.dat", 0600));
  const UnreadableInput cases[] = {
      {"folder.dat", EISDIR},
      {"missing/scene.dat", ENOENT},
      {"plain.dat/scene.dat", ENOTDIR},
      {"pipe.dat", ENOTSUP},
  };
  for (const UnreadableInput& c : cases) {
    SCOPED_TRACE(c.name);
    ReplacementFile file;
    EXPECT_FALSE(file.open(c.name));
    EXPECT_EQ(c.error, file.error());
  }
}

TEST(ReplacementFileTest, WritesBeyondTheFileSizeLimitFail) {
  ScopedTempDir dir;
  write_file("scene.dat", "old");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {5000, 5000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    bool failed;
    {
      const std::string text(9000, 'x');
      ReplacementFile file;
      failed =
          file.open("scene.dat") && !file.write(text) && file.error() == EFBIG;
    }  // the temporary file is removed
    std::_Exit(failed ? 0 : 1);
  }
  int status;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::map<std::string, std::string> want = {{"scene.dat", "old"}};
  EXPECT_EQ(want, folder_contents("."));
}

}  // namespace
