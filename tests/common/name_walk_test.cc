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

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <thread>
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

// A name that flips between a file and a link while it is followed is
// found as one or the other, never failed with the reason of a link read
// after it stopped being one.
TEST(FindOutputTest, ANameFlippedBetweenAFileAndALinkIsFoundAsEither) {
  ScopedTempDir dir;
  write_file("target.dat", "t");
  std::atomic<bool> stop{false};
  std::thread flipper([&stop] {
    while (!stop) {
      ::close(::open("file.tmp", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
      ::rename("file.tmp", "x.dat");
      ::symlink("target.dat", "link.tmp");
      ::rename("link.tmp", "x.dat");
    }
  });
  std::map<int, int> failures;
  for (int i = 0; i < 50000; ++i) {
    WalkedName w;
    if (!walk_name("x.dat", w)) ++failures[errno];
  }
  stop = true;
  flipper.join();
  EXPECT_EQ((std::map<int, int>{}), failures);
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
