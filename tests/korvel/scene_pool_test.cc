// scene_pool: scenes made by workers ahead of the writer, in order, and
// the unnamed files of scenes never taken gone with the pool.
#include "korvel/scene_pool.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "korvel/scene_name.h"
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
  bool writing;
};

// Every scene comes in order with its text: where the pool writes, as an
// unnamed file where nothing stood at its name (without its pieces) or a
// file that does not hold it (with them), and as its pieces where a file
// holds it already or the name is elsewhere; a pool left before its last
// scene leaves no file open.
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
  SceneNaming naming;
  ASSERT_TRUE(read_scene_template("s%d.pov", naming));
  const auto text_of = [](std::size_t i) {
    std::string text = "scene ";
    return text.append(std::to_string(i + 1)).append(".000 of 40.000\n");
  };
  // Scene i: elsewhere (i % 4 == 0), nothing there (1), a file that holds
  // another text (2) or the scene's own (3).
  std::vector<SceneFileAt> found;
  for (std::size_t i = 0; i < 40; ++i) {
    const SceneFileAt kinds[] = {
        SceneFileAt::elsewhere, SceneFileAt::nothing_here,
        SceneFileAt::file_here, SceneFileAt::file_here};
    found.push_back(kinds[i % 4]);
  }
  const PoolCase cases[] = {
      {"no workers", 0, true},
      {"one worker, pieces only", 1, false},
      {"three workers writing", 3, true},
      {"four workers, pieces only", 4, false},
  };
  for (const PoolCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> files;
    for (std::size_t i = 0; i < 40; ++i) {
      if (i % 4 < 2) continue;
      std::string name = "s";
      name.append(std::to_string(i + 1)).append(".pov");
      files[name] = i % 4 == 3 ? text_of(i) : "old";
      write_file(name, files[name]);
    }
    const std::size_t descriptors = open_descriptors();
    {
      ScenePool pool(scenes, data, variables, values, 3,
                     c.writing ? &found : nullptr, naming, c.workers);
      for (std::size_t i = 0; i < 30; ++i) {
        SCOPED_TRACE(i + 1);
        const ScenePool::Made made = pool.take(i);
        const bool written =
            c.writing && c.workers > 0 && (i % 4 == 1 || i % 4 == 2);
        EXPECT_EQ(written, made.fd >= 0);
        if (made.fd >= 0) {
          EXPECT_EQ(text_of(i), unnamed_bytes(made.fd));
          ::close(made.fd);
        }
        std::string text;
        for (const iovec& piece : made.pieces) {
          text.append(static_cast<const char*>(piece.iov_base), piece.iov_len);
        }
        EXPECT_EQ(written && i % 4 == 1 ? "" : text_of(i), text);
        pool.done(i);
      }
    }
    EXPECT_EQ(descriptors, open_descriptors());
    EXPECT_EQ(files, folder_contents("."));
  }
}

}  // namespace

}  // namespace korvel
