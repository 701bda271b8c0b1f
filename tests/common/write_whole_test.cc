#include "common/write_whole.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace korvel {

namespace {

extern "C" void ignore_alarm(int) {}

// Writes `bytes` whole, or as pieces of 0 to 3999 bytes, more pieces
// than one writev takes.
int write_in(bool in_pieces, int fd, const std::string& bytes) {
  if (!in_pieces) return write_whole(fd, bytes);
  std::vector<iovec> pieces;
  for (std::size_t at = 0, k = 0; at < bytes.size(); ++k) {
    const std::size_t length = std::min(bytes.size() - at, k * 7919 % 4000);
    pieces.push_back({const_cast<char*>(bytes.data() + at), length});
    at += length;
  }
  return write_whole(fd, pieces);
}

// Four megabytes into a pipe that a slow reader drains, while a timer
// interrupts the writes every millisecond: writes cut short and writes
// that EINTR ends before any byte must both go on, whole or in pieces.
TEST(WriteWholeTest, InterruptedAndShortWritesGoOn) {
  std::string bytes(4 << 20, '\0');
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    bytes[k] = static_cast<char>(k * 131 % 251);
  }
  for (const bool in_pieces : {false, true}) {
    SCOPED_TRACE(in_pieces ? "in pieces" : "whole");
    int pipe_fds[2];
    ASSERT_EQ(0, ::pipe(pipe_fds));
    std::string got;
    std::thread reader([&] {
      char buffer[1 << 16];
      for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        ASSERT_GT(n, 0);
        got.append(buffer, static_cast<std::size_t>(n));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    struct sigaction action = {}, old_action;
    action.sa_handler = ignore_alarm;  // no SA_RESTART: writes are cut
    ::sigemptyset(&action.sa_mask);
    ASSERT_EQ(0, ::sigaction(SIGALRM, &action, &old_action));
    const itimerval every_millisecond = {{0, 1000}, {0, 1000}};
    ASSERT_EQ(0, ::setitimer(ITIMER_REAL, &every_millisecond, nullptr));
    const int error = write_in(in_pieces, pipe_fds[1], bytes);
    const itimerval stopped = {};
    ::setitimer(ITIMER_REAL, &stopped, nullptr);
    ::sigaction(SIGALRM, &old_action, nullptr);
    ::close(pipe_fds[1]);
    reader.join();
    ::close(pipe_fds[0]);
    EXPECT_EQ(0, error);
    EXPECT_TRUE(bytes == got) << got.size() << " bytes arrived";
  }
}

TEST(WriteWholeTest, AFailedWriteGivesItsErrno) {
  struct Case {
    const char* what;
    int fd;
    int error;
  };
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  const int read_only = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  ASSERT_GE(read_only, 0);
  const Case cases[] = {
      {"a device without room", full, ENOSPC},
      {"a descriptor open for reading", read_only, EBADF},
      {"no descriptor", -1, EBADF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool in_pieces : {false, true}) {
      EXPECT_EQ(c.error, write_in(in_pieces, c.fd, "bytes"));
    }
  }
  EXPECT_EQ(0, write_whole(-1, "")) << "nothing to write, nothing written";
  const iovec empty[] = {{nullptr, 0}, {nullptr, 0}};
  EXPECT_EQ(0, write_whole(-1, empty)) << "empty pieces, nothing written";
  ::close(full);
  ::close(read_only);
}

}  // namespace

}  // namespace korvel
