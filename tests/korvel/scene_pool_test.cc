// scene_pool: scenes made by workers ahead of the writer, in order, and
// the unnamed files of scenes never taken gone with the pool.
#include "korvel/scene_pool.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "korvel/scene_syntax.h"
#include "test_util.h"

namespace korvel {

namespace {

// The bytes of the unnamed file `fd`, open for writing only.
std::string unnamed_bytes(int fd) {
  return read_file("/proc/self/fd/" + std::to_string(fd));
}

// The descriptors the process holds open.
std::size_t open_descriptors() {
  std::size_t count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (::readdir(dir)) ++count;
  ::closedir(dir);
  return count;
}

struct PoolCase {
  const char* what;
  int workers;
  bool with_free_names;
};

// Every scene comes in order with its text: as an unnamed file where its
// name is free (every third one is not) and the pool writes, else as its
// pieces; and a pool left before its last scene leaves no file open.
TEST(ScenePoolTest, ScenesComeInOrderAsFilesOrPieces) {
  ScopedTempDir dir;
  const std::string data = "scene #a# of #b#\n";
  std::ostringstream out;
  const VariableTable variables = collect_variables(SceneSyntax(), data, out);
  std::vector<float> a;
  std::vector<float> b;
  for (int n = 1; n <= 40; ++n) {
    a.push_back(static_cast<float>(n));
    b.push_back(40.0f);
  }
  const ValueTable values = value_table({a, b});
  const SceneList scenes(FrameList(), 40);
  std::vector<bool> free_names;
  for (int i = 0; i < 40; ++i) free_names.push_back(i % 3 != 0);
  const PoolCase cases[] = {
      {"no workers", 0, true},
      {"one worker, pieces only", 1, false},
      {"three workers writing", 3, true},
      {"four workers, pieces only", 4, false},
  };
  for (const PoolCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t descriptors = open_descriptors();
    {
      ScenePool pool(scenes, data, variables, values, 3,
                     c.with_free_names ? &free_names : nullptr, c.workers);
      for (std::size_t i = 0; i < 30; ++i) {
        const ScenePool::Made made = pool.take(i);
        const std::string want =
            "scene " + std::to_string(i + 1) + ".000 of 40.000\n";
        const bool as_file =
            c.with_free_names && c.workers > 0 && free_names[i];
        EXPECT_EQ(as_file, made.fd >= 0) << "scene " << i + 1;
        if (made.fd >= 0) {
          EXPECT_EQ(want, unnamed_bytes(made.fd));
          ::close(made.fd);
        } else {
          std::string text;
          for (const iovec& piece : made.pieces) {
            text.append(static_cast<const char*>(piece.iov_base),
                        piece.iov_len);
          }
          EXPECT_EQ(want, text) << "scene " << i + 1;
        }
        pool.done(i);
      }
    }
    EXPECT_EQ(descriptors, open_descriptors());
    EXPECT_TRUE(folder_contents(".").empty());
  }
}

}  // namespace

}  // namespace korvel
