// input_file: inputs read whole, and the errno of those that cannot be.
#include "common/input_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_util.h"

namespace korvel {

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

// A name longer than PATH_MAX (here 4,210 bytes of "./" and a folder's
// name) opens as a shorter one would: read whole, foreseen by
// input_error, and missing or a folder with the errno of the kernel's own
// open.
TEST(OpenInputTest, NamesOfAnyLengthOpen) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir("sub", 0755));
  write_file("sub/scene.dat", "<#r#>");
  std::string prefix;
  for (int k = 0; k < 2100; ++k) prefix += "./";
  const std::string name = prefix + "sub/scene.dat";
  ASSERT_GT(name.size(), static_cast<std::size_t>(PATH_MAX));
  std::optional<InputFile> file = read_whole_file(name);
  ASSERT_TRUE(file);
  EXPECT_EQ("<#r#>", file->bytes);
  EXPECT_EQ(0, input_error(name));
  const int fd = open_input(name);
  ASSERT_GE(fd, 0);
  ::close(fd);
  int error = 0;
  EXPECT_FALSE(read_whole_file(prefix + "sub/none.dat", &error));
  EXPECT_EQ(ENOENT, error);
  EXPECT_EQ(ENOENT, input_error(prefix + "sub/none.dat"));
  EXPECT_EQ(EISDIR, input_error(prefix + "sub"));
  EXPECT_FALSE(read_whole_file(prefix + "sub", &error));
  EXPECT_EQ(EISDIR, error);
}

}  // namespace

}  // namespace korvel
