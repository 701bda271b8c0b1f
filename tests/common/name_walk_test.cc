// name_walk: the file a name leads to, and the folder worked in.
#include "common/name_walk.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

TEST(FindOutputTest, NamesTheFileThatWritingWouldWrite) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir("real", 0755));
  write_file("real/t.dat", "t");
  ASSERT_EQ(0, ::symlink("real/t.dat", "l.dat"));
  ASSERT_EQ(0, ::link("real/t.dat", "hard.dat"));
  ASSERT_EQ(0, ::symlink("real", "folder"));
  ASSERT_EQ(0, ::symlink("real/new.dat", "dangling.dat"));
  const FileIdentity t = identity_of("real/t.dat");
  struct Found {
    const char* name;
    const char* path;
  };
  const Found existing[] = {
      {"real/t.dat", "real/t.dat"},      {"l.dat", "real/t.dat"},
      {"hard.dat", "hard.dat"},          {"folder/t.dat", "real/t.dat"},
      {"folder/../l.dat", "real/t.dat"}, {"./real//t.dat", "real/t.dat"},
  };
  for (const Found& f : existing) {
    SCOPED_TRACE(f.name);
    std::optional<OutputTarget> target = find_output(f.name);
    ASSERT_TRUE(target);
    EXPECT_EQ(t, target->file);
    EXPECT_EQ(f.path, target->path);
  }
  // A file not there yet is its folder and its name in it.
  const FileIdentity real = identity_of("real");
  const FileIdentity want = {real.device, real.inode, "new.dat"};
  for (const char* name : {"dangling.dat", "real/../real/new.dat"}) {
    SCOPED_TRACE(name);
    std::optional<OutputTarget> target = find_output(name);
    ASSERT_TRUE(target);
    EXPECT_EQ(want, target->file);
    EXPECT_EQ(want, target->location);
    EXPECT_EQ("real/new.dat", target->path);
  }
  std::optional<OutputTarget> absolute = find_output(dir.path() + "/l.dat");
  ASSERT_TRUE(absolute);
  EXPECT_EQ(t, absolute->file);
  for (const char* name :
       {"missing/x.dat", "real", "real/t.dat/x", "folder/"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(find_output(name));
  }
}

// The current folder's identity, taken once, stays right for the rest of
// a run: it is that of the folder found through a held descriptor, also
// after the folder is renamed under the run.
TEST(CurrentFolderTest, KeepsTheIdentityOfTheFolderWorkedIn) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir("work", 0755));
  ASSERT_EQ(0, ::chdir("work"));
  CurrentFolder here;
  std::optional<OutputTarget> kept = find_output("a.dat", &here);
  std::optional<OutputTarget> held = find_output("./a.dat");
  ASSERT_TRUE(kept && held);
  EXPECT_EQ(held->location, kept->location);
  ASSERT_EQ(0, ::rename("../work", "../moved"));
  const FileIdentity moved = identity_of("../moved");
  std::optional<OutputTarget> later = find_output("b.dat", &here);
  ASSERT_TRUE(later);
  EXPECT_EQ((FileIdentity{moved.device, moved.inode, "b.dat"}),
            later->location);
}

}  // namespace

}  // namespace korvel
