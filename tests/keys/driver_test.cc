// The output step of korvel-keys: the array text made once, whatever the
// output, and the key file never replaced, even by a link that comes to
// stand at the output's name while the text is made.
#include "keys/driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "common/name_walk.h"
#include "test_util.h"

namespace korvel {

namespace {

const char kText[] = "x, 1\n1\n";

TEST(WriteArrayOutputTest, TheTextIsMadeOnce) {
  struct OutputCase {
    const char* what;
    const char* output;
    const char* there;  // at out.arr before, or nullptr
    bool kept;
  };
  const OutputCase cases[] = {
      {"standard output", "-", nullptr, false},
      {"a new file", "out.arr", nullptr, false},
      {"a file that holds the text", "out.arr", kText, true},
      {"a file that holds more", "out.arr", "x, 1\n1\n2\n", false},
      {"a file that differs", "out.arr", "y, 1\n1\n", false},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    if (c.there) write_file("out.arr", c.there);
    const std::uint64_t before = c.there ? inode_of("out.arr") : 0;
    int made = 0;
    std::ostringstream out;
    Outcome got = capture([&](std::ostream&) {
      write_array_output(
          [&](const std::function<void(std::string_view)>& write) {
            ++made;
            write("x, 1\n");
            write("1\n");
          },
          c.output, FileIdentity(), out);
    });
    EXPECT_EQ(-1, got.status);
    EXPECT_EQ(1, made);
    if (c.output[0] == '-') {
      EXPECT_EQ(kText, out.str());
      continue;
    }
    const std::map<std::string, std::string> want = {{"out.arr", kText}};
    EXPECT_EQ(want, folder_contents("."));
    EXPECT_EQ(c.kept, before == inode_of("out.arr"));
  }
}

TEST(WriteArrayOutputTest, ALinkToTheKeyFileMadeWhileTheTextIsMadeIsRefused) {
  ScopedTempDir dir;
  write_file("r.key", "frames 1\nx 1:1\n");
  const FileIdentity key_file = find_output("r.key")->file;
  std::ostringstream out;
  Outcome got = capture([&](std::ostream&) {
    write_array_output(
        [&](const std::function<void(std::string_view)>& write) {
          // While the values are laid out, before the first piece.
          ASSERT_EQ(0, ::symlink("r.key", "r.arr"));
          write("x, 1\n");
          write("1\n");
        },
        "r.arr", key_file, out);
  });
  EXPECT_EQ(1, got.status);
  EXPECT_EQ(
      "korvel-keys: r.arr: is the key file itself, which the array file "
      "cannot replace\n",
      got.output);
  const std::map<std::string, std::string> want = {
      {"r.arr", "(link to r.key)"}, {"r.key", "frames 1\nx 1:1\n"}};
  EXPECT_EQ(want, folder_contents("."));
}

}  // namespace

}  // namespace korvel
