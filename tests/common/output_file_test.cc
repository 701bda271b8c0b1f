// output_file: writing and replacing a file safely, or keeping it as it is.
#include "common/output_file.h"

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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_util.h"

namespace korvel {

namespace {

// A check that lets every write through.
const OutputCheck no_check = [](const OutputTarget&) {};

// Tests writing an output through a temporary or unnamed file that takes the target's name at
// commit(), and write_output above it, which turns a failure into a RunEnd. Most tests use
// relative names in a fresh temporary folder and compare the whole folder with a map, so that a
// leftover temporary file fails them as surely as wrong bytes do. Cases that need a signal, a
// resource limit or another user run in a forked child, which reports by its exit status, the
// signal that ended it or a pipe.
struct UnreadableInput {
  const char* name;
  int error;
};

// Whether `name`, followed as an output is, holds `bytes`.
bool holds_bytes(const std::string& name, std::string_view bytes) {
  OutputFile file;
  // A name that cannot be opened counts as not holding the bytes. A folder, a FIFO or a loop of
  // links therefore gives false without a comparison.
  return file.open(name, no_check) && file.holds(bytes);
}

// Same as above for `size` bytes in pieces.
bool holds_bytes(const std::string& name, std::uint64_t size,
                 const std::function<std::string_view()>& next_piece) {
  OutputFile file;
  return file.open(name, no_check) && file.holds(size, next_piece);
}

TEST(OutputFileTest, ReplacesOnlyOnCommit) {
  ScopedTempDir dir;
  write_file("scene.dat", "old");
  {
    OutputFile file;
    ASSERT_TRUE(file.open("scene.dat", no_check));
    ASSERT_TRUE(file.write("new"));
    // The bytes go to another file until commit(), so a reader of the target still gets the old
    // text here.
    EXPECT_EQ("old", read_file("scene.dat"));
  }  // not committed: the target stays, the temporary file goes
  std::map<std::string, std::string> want = {{"scene.dat", "old"}};
  EXPECT_EQ(want, folder_contents("."));
  OutputFile file;
  ASSERT_TRUE(file.open("scene.dat", no_check));
  ASSERT_TRUE(file.write("new"));
  ASSERT_TRUE(file.commit());
  want = {{"scene.dat", "new"}};
  EXPECT_EQ(want, folder_contents("."));
}

TEST(OutputFileTest, KeepsTheModeOfAReplacedFileAndFollowsLinks) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir("real", 0755));
  write_file("real/target.dat", "old");
  // Set by chmod because the umask could change a mode given at creation. 0640 also differs from
  // the 0644 a new file would usually get, so a mode that was not carried over shows.
  ASSERT_EQ(0, ::chmod("real/target.dat", 0640));
  ASSERT_EQ(0, ::symlink("real/target.dat", "link.dat"));
  OutputFile file;
  ASSERT_TRUE(file.open("link.dat", no_check));
  ASSERT_TRUE(file.write("new"));
  ASSERT_TRUE(file.commit());
  struct stat st;
  // lstat looks at the link itself. A rename onto link.dat instead of onto its target would leave
  // a regular file here and the old bytes in real/target.dat.
  ASSERT_EQ(0, ::lstat("link.dat", &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(0, ::stat("real/target.dat", &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
  EXPECT_EQ("new", read_file("real/target.dat"));
}

TEST(OutputFileTest, NewFileGetsThePlainCreateMode) {
  ScopedTempDir dir;
  // The mask is fixed so that the expected mode does not depend on who runs the test: 0666 without
  // the bits of 022 is 0644.
  mode_t old_mask = ::umask(022);
  OutputFile file;
  ASSERT_TRUE(file.open("fresh.dat", no_check));
  ASSERT_TRUE(file.commit());
  ::umask(old_mask);
  struct stat st;
  ASSERT_EQ(0, ::stat("fresh.dat", &st));
  EXPECT_EQ(0644u, st.st_mode & 07777);
}

TEST(OutputFileTest, RefusesFoldersAndMissingFolders) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir("folder.dat", 0755));
  OutputFile file;
  EXPECT_FALSE(file.open("folder.dat", no_check));
  EXPECT_FALSE(file.open("missing/scene.dat", no_check));
  // Neither refusal may leave a trace: no temporary file, and no folder made for the missing path.
  std::map<std::string, std::string> want = {{"folder.dat/", ""}};
  EXPECT_EQ(want, folder_contents("."));
}

TEST(OutputFileTest, FailuresToOpenGiveTheErrno) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir("folder.dat", 0755));
  write_file("plain.dat", "x");
  ASSERT_EQ(0, ::mkfifo("pipe.dat", 0600));
  // In plain.dat/scene.dat a regular file stands where a folder is needed, hence ENOTDIR. The FIFO
  // must be refused without waiting, as a plain open of it for writing would block until a reader
  // came.
  const UnreadableInput cases[] = {
      {"folder.dat", EISDIR},
      {"missing/scene.dat", ENOENT},
      {"plain.dat/scene.dat", ENOTDIR},
      {"pipe.dat", ENOTSUP},
  };
  for (const UnreadableInput& c : cases) {
    SCOPED_TRACE(c.name);
    OutputFile file;
    EXPECT_FALSE(file.open(c.name, no_check));
    EXPECT_EQ(c.error, file.error());
  }
}

TEST(OutputFileTest, WritesBeyondTheFileSizeLimitFail) {
  ScopedTempDir dir;
  write_file("scene.dat", "old");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The limit and the ignored signal belong to the whole process, so they are set in a child and
  // end with it.
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit is in bytes. The first 5,000 of the 9,000 bytes can still be written, so the error
    // shows only if a short write is followed by another for the rest. With SIGXFSZ ignored, that
    // one fails with EFBIG instead of the signal ending the child.
    struct rlimit limit = {5000, 5000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    bool failed;
    {
      // The block ends the life of the OutputFile before _Exit, which runs no destructors. Without
      // it the temporary file would stay and the comparison of the folder below would fail.
      const std::string text(9000, 'x');
      OutputFile file;
      failed = file.open("scene.dat", no_check) && !file.write(text) &&
               file.error() == EFBIG;
    }  // the temporary file is removed
    std::_Exit(failed ? 0 : 1);
  }
  int status;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::map<std::string, std::string> want = {{"scene.dat", "old"}};
  EXPECT_EQ(want, folder_contents("."));
}

// What stands at a name before holds_bytes looks at it, and whether the
// name holds kHeld.
struct HeldCase {
  const char* what;
  // Run inside the fresh folder of its case, before the name is looked at.
  std::function<void()> make;
  bool held;
  const char* name = "out.dat";
};

// Longer than the chunk in which a file is compared.
const std::string kHeld = std::string(600 * 1024, 'a') + "end";

std::vector<HeldCase> held_cases() {
  // Both variants keep the size of kHeld, 614,403 bytes, so the size cannot tell them apart and
  // the bytes must be read, to the very end for this one. The lambdas capture them by copy because
  // the cases outlive these locals.
  std::string last_differs = kHeld;
  last_differs.back() = 'x';
  std::string first_differs = kHeld;
  first_differs.front() = 'x';
  return {
      {"the same bytes", [] { write_file("out.dat", kHeld); }, true},
      {"a link to the same bytes in another folder",
       [] {
         ::mkdir("real", 0755);
         write_file("real/target.dat", kHeld);
         ::symlink("real/target.dat", "out.dat");
       },
       true},
      {"no file", [] {}, false},
      {"the last byte differs", [=] { write_file("out.dat", last_differs); },
       false},
      {"the first byte differs", [=] { write_file("out.dat", first_differs); },
       false},
      {"one byte more", [] { write_file("out.dat", kHeld + "\n"); }, false},
      {"one byte less", [] { write_file("out.dat", kHeld.substr(1)); }, false},
      {"a folder", [] { ::mkdir("out.dat", 0755); }, false},
      {"a FIFO, which must not be waited on", [] { ::mkfifo("out.dat", 0644); },
       false},
      {"a dangling link", [] { ::symlink("missing.dat", "out.dat"); }, false},
      {"a loop of links", [] { ::symlink("out.dat", "out.dat"); }, false},
      {"below a file, not a folder", [] { write_file("out", kHeld); }, false,
       "out/out.dat"},
  };
}

TEST(HoldsBytesTest, TrueOnlyForARegularFileWithExactlyTheBytes) {
  for (const HeldCase& c : held_cases()) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    c.make();
    EXPECT_EQ(c.held, holds_bytes(c.name, kHeld));
  }
}

TEST(HoldsBytesTest, EmptyFileHoldsNoBytes) {
  ScopedTempDir dir;
  write_file("empty.dat", "");
  EXPECT_TRUE(holds_bytes("empty.dat", ""));
  EXPECT_FALSE(holds_bytes("empty.dat", "x"));
  // A missing file is not the same as an empty one, although neither has a byte to compare.
  EXPECT_FALSE(holds_bytes("missing.dat", ""));
}

// Pieces of kHeld cut at `cuts`, handed out one by one; counts the calls.
struct Pieces {
  std::vector<std::size_t> cuts;
  std::string text = kHeld;
  std::size_t next = 0;
  int calls = 0;
  // Gives one piece more than there are cuts, then an empty view as the end mark. With five cuts,
  // the call at next == 5 gives the bytes from the last cut to the end of text, and the call at
  // next == 6 gives nothing.
  std::string_view operator()() {
    ++calls;
    if (next > cuts.size()) return {};
    const std::size_t begin = next == 0 ? 0 : cuts[next - 1];
    const std::size_t end = next < cuts.size() ? cuts[next] : text.size();
    ++next;
    return std::string_view(text).substr(begin, end - begin);
  }
};

TEST(HoldsBytesTest, PiecesAreComparedInTurnAndOnlyWhenTheSizeMatches) {
  ScopedTempDir dir;
  write_file("out.dat", kHeld);
  // The pieces are 1, 1, 262141, 2, 337855 and 14403 bytes long. The piece of two bytes lies
  // across offset 262,144 (2 to the 18th), and the long ones do not end at round offsets.
  const std::vector<std::size_t> cuts = {1, 2, 262143, 262145, 600000};
  // Passed by std::ref below, since std::function would otherwise copy the object and the calls
  // would be counted in the copy.
  Pieces same{cuts};
  EXPECT_TRUE(holds_bytes("out.dat", kHeld.size(), std::ref(same)));
  EXPECT_EQ(7, same.calls);  // six pieces and the empty one

  Pieces other_size{cuts};
  EXPECT_FALSE(holds_bytes("out.dat", kHeld.size() + 1, std::ref(other_size)));
  // A size that differs from the file's settles the answer before a single piece is asked for,
  // which spares making the text.
  EXPECT_EQ(0, other_size.calls);

  Pieces early{cuts};
  // With cuts at 1 and 2, the second piece is exactly this byte. The count of 2 shows that no
  // piece is asked for after the first difference.
  early.text[1] = 'x';  // in the second piece
  EXPECT_FALSE(holds_bytes("out.dat", kHeld.size(), std::ref(early)));
  EXPECT_EQ(2, early.calls);

  // Pieces that run past the size given, or stop short of it.
  Pieces longer{cuts};
  // The size given still matches the file, so the fault must be found in the pieces themselves.
  // The last piece grows by four bytes here; in the next case it is one byte short and the end
  // mark comes too early.
  longer.text += "more";
  EXPECT_FALSE(holds_bytes("out.dat", kHeld.size(), std::ref(longer)));
  Pieces shorter{cuts};
  shorter.text.pop_back();
  EXPECT_FALSE(holds_bytes("out.dat", kHeld.size(), std::ref(shorter)));
}

// A name to write through links set up in a folder holding real/t.dat
// ("old"): the file it writes, or nullptr when it cannot be opened.
struct LinkCase {
  std::string what;
  std::vector<std::pair<std::string, std::string>> links;  // name, target
  std::string name;
  const char* written;
};

// `folder` is the absolute path of the test's folder, needed for the link whose target is
// absolute.
std::vector<LinkCase> link_cases(const std::string& folder) {
  std::vector<LinkCase> cases = {
      {"a loop of two links", {{"a", "b"}, {"b", "a"}}, "a", nullptr},
      {"a link to itself", {{"self", "self"}}, "self", nullptr},
      {"a folder through a link, then a link relative to its folder",
       {{"dir", "real"}, {"real/rel", "t.dat"}},
       "dir/rel",
       "real/t.dat"},
      {"a link to a file not there yet",
       {{"d.dat", "real/n.dat"}},
       "d.dat",
       "real/n.dat"},
      {"an absolute link",
       {{"abs", folder + "/real/t.dat"}},
       "abs",
       "real/t.dat"},
      {"a link whose target ends in a slash",
       {{"slash", "real/t.dat/"}},
       "slash",
       nullptr},
      {"a link to a folder", {{"f", "real"}}, "f", nullptr},
  };
  // Linux follows at most 40 links in one path and fails with ELOOP at the next, so the lengths
  // lie on either side of that limit.
  for (int length : {40, 41}) {
    auto link = [](int k) {
      return std::string("l").append(std::to_string(k));
    };
    LinkCase chain = {std::string("a chain of ")
                          .append(std::to_string(length))
                          .append(" links"),
                      {},
                      "l1",
                      length <= 40 ? "real/t.dat" : nullptr};
    // Link k leads to link k + 1 and the last one to the file: for 40, l1 to l2 and so on up to
    // l40, which leads to real/t.dat.
    for (int k = 1; k <= length; ++k) {
      chain.links.push_back(
          {link(k), k < length ? link(k + 1) : std::string("real/t.dat")});
    }
    cases.push_back(chain);
  }
  return cases;
}

TEST(OutputFileTest, FollowsLinksAsTheKernelDoes) {
  ScopedTempDir dir;
  for (const LinkCase& c : link_cases(dir.path())) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, because an earlier one may have changed t.dat or left a new file
    // such as real/n.dat.
    std::filesystem::remove_all("real");
    ASSERT_EQ(0, ::mkdir("real", 0755));
    write_file("real/t.dat", "old");
    // The links are made in the order listed, and a name left over is removed first, since symlink
    // fails on an existing one.
    for (const auto& [name, target] : c.links) {
      ::unlink(name.c_str());
      ASSERT_EQ(0, ::symlink(target.c_str(), name.c_str()));
    }
    // Taken after the links are made, so it holds them too. A case that is refused must leave
    // exactly this, and one that is written changes or adds the one entry named by `written`.
    std::map<std::string, std::string> want = folder_contents(".");
    OutputFile file;
    if (c.written) {
      ASSERT_TRUE(file.open(c.name, no_check));
      ASSERT_TRUE(file.write("new"));
      ASSERT_TRUE(file.commit());
      want[c.written] = "new";
    } else {
      EXPECT_FALSE(file.open(c.name, no_check));
    }
    EXPECT_EQ(want, folder_contents("."));  // every link is still a link
    for (const auto& [name, target] : c.links) ::unlink(name.c_str());
  }
}

// A link under /proc reports a size of 64 bytes whatever its target's
// length.
TEST(OutputFileTest, LinkTargetLongerThanItsReportedSize) {
  ScopedTempDir dir;
  // Each round adds 51 characters to the first one, so twelve rounds give 613. That is far more
  // than 64, and a buffer sized by what lstat reports would cut the target off.
  std::string folder = "f";
  while (folder.size() < 600) folder += "/" + std::string(50, 'd');
  std::filesystem::create_directories(folder);
  write_file(folder + "/t.dat", "old");
  // The descriptor must stay open until after commit(), because the link under /proc/self/fd
  // exists only as long as it does.
  const int fd = ::open((folder + "/t.dat").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string proc_link = "/proc/self/fd/" + std::to_string(fd);
  ASSERT_EQ(0, ::symlink(proc_link.c_str(), "l.dat"));
  OutputFile file;
  ASSERT_TRUE(file.open("l.dat", no_check));
  ASSERT_TRUE(file.write("new"));
  ASSERT_TRUE(file.commit());
  ::close(fd);
  EXPECT_EQ("new", read_file(folder + "/t.dat"));
}

// A link to ../victim.dat (or "..", followed by the path) in the folder t,
// of the given mode and owner, the link of the given owner. Root meets
// every case by the owners it gives.
struct StickyCase {
  const char* what;
  mode_t folder_mode;
  uid_t folder_owner;
  uid_t link_owner;
  bool link_inside_the_path;
  bool followed;
};

// This is the rule of Linux's protected_symlinks. A link is refused where its folder is both
// sticky and writable by others, and its owner is neither the user running nor the owner of the
// folder. The first case meets all of this; 0777 lacks the sticky bit and 01775 the write bit for
// others, so both are followed.
const StickyCase kStickyCases[] = {
    {"another user's link in a sticky folder open to all", 01777, 0, 65534,
     false, false},
    {"another user's link to a folder, inside the path", 01777, 0, 65534, true,
     false},
    {"the link of the user running Korvel", 01777, 0, 0, false, true},
    {"the link of the folder's owner", 01777, 65534, 65534, false, true},
    {"a third user's link in another user's folder", 01777, 65534, 1234, false,
     false},
    {"a folder that is not sticky", 0777, 0, 65534, false, true},
    {"a sticky folder that others cannot write", 01775, 0, 65534, false, true},
};

TEST(OutputFileTest, LinksInStickyFoldersFollowedOnlyFromTrustedOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links owners";
  for (const StickyCase& c : kStickyCases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    write_file("victim.dat", "old");
    ASSERT_EQ(0, ::mkdir("t", 0755));
    ASSERT_EQ(0, ::chown("t", c.folder_owner, c.folder_owner));
    // The mode is set by chmod because mkdir's is cut by the umask, which would usually take away
    // the write bit for others that these cases turn on.
    ASSERT_EQ(0, ::chmod("t", c.folder_mode));
    const char* link = c.link_inside_the_path ? "t/up" : "t/l.dat";
    ASSERT_EQ(0,
              ::symlink(c.link_inside_the_path ? ".." : "../victim.dat", link));
    // lchown changes the link itself; chown would follow it and give away victim.dat or the folder
    // above.
    ASSERT_EQ(0, ::lchown(link, c.link_owner, c.link_owner));
    std::map<std::string, std::string> want = folder_contents(".");
    OutputFile file;
    const std::string name =
        c.link_inside_the_path ? "t/up/victim.dat" : "t/l.dat";
    if (c.followed) {
      ASSERT_TRUE(file.open(name, no_check));
      ASSERT_TRUE(file.write("new"));
      ASSERT_TRUE(file.commit());
      want["victim.dat"] = "new";
    } else {
      EXPECT_FALSE(file.open(name, no_check));
      // find_output must refuse the same links as open(), or a check made beforehand would look at
      // a file that the write never reaches.
      EXPECT_FALSE(find_output(name));
    }
    EXPECT_EQ(want, folder_contents("."));
  }
}

// Runs `body` in a child process that has become the user nobody (65534),
// and expects it to return true.
void as_nobody(const std::function<bool()>& body) {
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The order matters: the groups and the group id are given up first, because after setuid the
    // process no longer has the right to change them.
    bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 &&
              ::setuid(65534) == 0 && body();
    // The body runs in the child's copy of memory, so the test sees nothing of it but this status
    // and what it did to files.
    std::_Exit(ok ? 0 : 1);
  }
  int status;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

bool replace(const std::string& name) {
  OutputFile file;
  return file.open(name, no_check) && file.write("new") && file.commit();
}

struct Owned {
  uid_t owner;
  gid_t group;
  mode_t mode;
};

Owned owned(const std::string& name) {
  struct stat st;
  EXPECT_EQ(0, ::stat(name.c_str(), &st));
  // The mask keeps the setuid, setgid and sticky bits along with the permissions and drops the
  // file type.
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

TEST(OutputFileTest, KeepsOwnerAndGroupOrDropsSetIdBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files owners";
  ScopedTempDir dir;
  // The child that runs as nobody has to create its temporary file here and rename it, which needs
  // write permission in the folder.
  ASSERT_EQ(0, ::chmod(".", 0777));
  struct Kept {
    const char* name;
    Owned before;
  };
  // As root, the owner and group are always kept, and every mode bit.
  const Kept kept[] = {{"user.dat", {65534, 65534, 04755}},
                       {"group.dat", {0, 65534, 02750}}};
  for (const Kept& k : kept) {
    SCOPED_TRACE(k.name);
    write_file(k.name, "old");
    ASSERT_EQ(0, ::chown(k.name, k.before.owner, k.before.group));
    // Done after the chown, because on Linux a change of owner clears the setuid and setgid bits
    // of an executable file. In the other order the case would start without the bits it is about.
    ASSERT_EQ(0, ::chmod(k.name, k.before.mode));
    ASSERT_TRUE(replace(k.name));
    const Owned after = owned(k.name);
    EXPECT_EQ(k.before.owner, after.owner);
    EXPECT_EQ(k.before.group, after.group);
    EXPECT_EQ(k.before.mode, after.mode);
    EXPECT_EQ("new", read_file(k.name));
  }
  // A user who cannot give the file back to root gets it without the
  // setuid and setgid bits.
  write_file("root.dat", "old");
  ASSERT_EQ(0, ::chmod("root.dat", 06755));
  // Others may not write to root.dat, but replacing it by a rename needs only the right to write
  // in its folder.
  as_nobody([] { return replace("root.dat"); });
  const Owned after = owned("root.dat");
  // The file now belongs to nobody. Had 06755 been kept whole, a program that ran as root would
  // now run as whoever replaced it, so 0755 is what remains.
  EXPECT_EQ(65534u, after.owner);
  EXPECT_EQ(65534u, after.group);
  EXPECT_EQ(0755u, after.mode);
  EXPECT_EQ("new", read_file("root.dat"));
}

TEST(OutputFileTest, StopSignalsRemoveTheTemporaryFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    ScopedTempDir dir;
    write_file("scene.dat", "old");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Called in the child alone, so the handlers of the test process stay as they were.
      remove_temporary_files_on_signals();
      OutputFile file;
      // scene.dat exists, so the new bytes stand under a temporary name that has to be removed
      // before the process ends. If the signal does not end the child, it exits with 1 and the
      // check below fails.
      if (file.open("scene.dat", no_check) && file.write("half")) ::raise(sig);
      std::_Exit(1);
    }
    int status;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    // The process must die of the signal itself, not exit normally, so that a shell or parent can
    // tell that it was stopped.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
    std::map<std::string, std::string> want = {{"scene.dat", "old"}};
    EXPECT_EQ(want, folder_contents("."));
  }
}

TEST(OutputFileTest, ASignalIgnoredAtTheStartStaysIgnored) {
  ScopedTempDir dir;
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGHUP, SIG_IGN);
    // A process started with SIGHUP ignored, as under nohup, must go on ignoring it. A handler
    // installed here regardless would end the child at the raise, before the commit.
    remove_temporary_files_on_signals();
    OutputFile file;
    bool ok = file.open("scene.dat", no_check) && file.write("new");
    ::raise(SIGHUP);
    std::_Exit(ok && file.commit() ? 0 : 1);
  }
  int status;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::map<std::string, std::string> want = {{"scene.dat", "new"}};
  EXPECT_EQ(want, folder_contents("."));
}

}  // namespace

namespace {

// Tells a kept file from a replaced one: a rename brings another inode to the name, while a file
// left alone keeps its own. lstat gives a link its own inode, not that of its target.
std::uint64_t inode_of(const std::string& name) {
  struct stat st;
  EXPECT_EQ(0, ::lstat(name.c_str(), &st)) << name;
  return st.st_ino;
}

TEST(OutputFileTest, AFileThatGrewWhileComparedIsNotTheSame) {
  ScopedTempDir dir;
  write_file("out.dat", "abc");
  OutputFile file;
  ASSERT_TRUE(file.open("out.dat", no_check));
  // The first call lengthens the file and then gives all three bytes, and the second gives the end
  // mark. The answer is false only if the file is looked at for a further byte after the last
  // piece.
  bool given = false;
  // The size matches when it is looked at; a byte comes after it.
  EXPECT_FALSE(file.holds(3, [&] {
    if (given) return std::string_view();
    given = true;
    std::ofstream("out.dat", std::ios::app) << "d";
    return std::string_view("abc");
  }));
  // The same when the comparison goes along with the writing.
  write_file("out.dat", "abc");
  OutputFile writing;
  ASSERT_TRUE(writing.open("out.dat", no_check));
  ASSERT_TRUE(writing.write("abc"));
  // By now the bytes written agree with the file as it was. commit() must notice the added byte
  // and replace the file, which then holds abc and not abcd.
  std::ofstream("out.dat", std::ios::app) << "d";
  ASSERT_TRUE(writing.commit());
  EXPECT_FALSE(writing.kept());
  EXPECT_EQ("abc", read_file("out.dat"));
}

TEST(OutputFileTest, ComparedWhileWrittenAFileThatHoldsThePiecesIsKept) {
  struct Written {
    const char* what;
    std::vector<std::string> pieces;
    bool kept;
  };
  // The empty piece in the first case must not be taken for the end of the text. The text abc
  // agrees with the file as far as it goes, so the difference shows only at commit(); in abcde the
  // first four bytes agree and the fifth has nothing to match.
  const Written cases[] = {
      {"the same pieces", {"ab", "", "cd"}, true},
      {"one piece differs", {"ab", "cx"}, false},
      {"fewer bytes than the file", {"ab", "c"}, false},
      {"more bytes than the file", {"ab", "cde"}, false},
  };
  for (const Written& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    write_file("out.dat", "abcd");
    const std::uint64_t before = inode_of("out.dat");
    OutputFile file;
    ASSERT_TRUE(file.open("out.dat", no_check));
    std::string all;
    for (const std::string& piece : c.pieces) {
      ASSERT_TRUE(file.write(piece));
      all += piece;
    }
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(c.kept, file.kept());
    // kept() is checked against the disk: the inode stays exactly when the file was left alone.
    EXPECT_EQ(c.kept, before == inode_of("out.dat"));
    const std::map<std::string, std::string> want = {{"out.dat", all}};
    EXPECT_EQ(want, folder_contents("."));
  }
}

TEST(OutputFileTest, ComparesThroughLinksWhosePathIsLongerThanPathMax) {
  ScopedTempDir dir;
  // a -> 3,000 bytes of folders, holding b -> 3,000 bytes more.
  const std::string part(200, 'f');
  // Each target is shorter than PATH_MAX, 4,096 bytes on Linux, but both together come to about
  // 6,000. Opening the joined path in one call would fail with ENAMETOOLONG, so the folders have
  // to be followed step by step.
  const std::string first = make_deep_folders(AT_FDCWD, part, 3000);
  ASSERT_EQ(0, ::symlink(first.c_str(), "a"));
  // The second run of folders and the link b are made relative to this descriptor, which keeps the
  // path of each call short.
  const int inner = ::open("a", O_PATH | O_DIRECTORY);
  ASSERT_GE(inner, 0);
  const std::string second = make_deep_folders(inner, part, 3000);
  ASSERT_EQ(0, ::symlinkat(second.c_str(), inner, "b"));
  const std::string name = "a/b/out.dat";
  {
    OutputFile file;
    ASSERT_TRUE(file.open(name, no_check));
    ASSERT_TRUE(file.write("text"));
    ASSERT_TRUE(file.commit());
  }
  // Both ways of comparing are tried on the file just written: holds() on a given text, and the
  // comparison that goes along with write().
  OutputFile file;
  ASSERT_TRUE(file.open(name, no_check));
  EXPECT_TRUE(file.holds("text"));
  OutputFile writing;
  ASSERT_TRUE(writing.open(name, no_check));
  ASSERT_TRUE(writing.write("text"));
  ASSERT_TRUE(writing.commit());
  EXPECT_TRUE(writing.kept());
  ::close(inner);
}

// What comes to stand at out.dat between open() and commit(), in a folder
// holding in.dat ("input"), which the check refuses, and other.dat.
struct RaceCase {
  const char* what;
  bool there_at_open;
  std::function<void()> make;
  bool refused;
  // A refused output leaves at the name whatever came to stand there, so those cases give their
  // own value.
  const char* left = "new";  // at out.dat afterwards
};

TEST(OutputFileTest, WhatComesToStandAtTheNameIsCheckedAtTheRename) {
  const RaceCase cases[] = {
      {"a link to the input at a new name", false,
       [] { ::symlink("in.dat", "out.dat"); }, true, "(link to in.dat)"},
      {"a hard link to the input at a new name", false,
       [] { ::link("in.dat", "out.dat"); }, true, "input"},
      {"a link to the input in place of the file", true,
       [] {
         ::unlink("out.dat");
         ::symlink("in.dat", "out.dat");
       },
       true, "(link to in.dat)"},
      {"a link to another file at a new name", false,
       [] { ::symlink("other.dat", "out.dat"); }, false},
      {"nothing", false, [] {}, false},
  };
  // A new file is linked from an unnamed one, or renamed from a temporary
  // name where the file system refuses unnamed files. Opened as free, on an
  // earlier look, the name is not looked at again, so that what came to
  // stand there before the open is found by the link too.
  enum class Way { unnamed, named, free };
  for (Way way : {Way::unnamed, Way::named, Way::free})
    for (const RaceCase& c : cases) {
      // A name opened as free is one where nothing stood at the earlier look, so the cases that
      // begin with a file there do not apply.
      if (way == Way::free && c.there_at_open) continue;
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(way == Way::unnamed ? "unnamed"
                   : way == Way::named ? "named"
                                       : "free");
      ScopedTempDir dir;
      write_file("in.dat", "input");
      write_file("other.dat", "other");
      if (c.there_at_open) write_file("out.dat", "old");
      struct stat input;
      ASSERT_EQ(0, ::stat("in.dat", &input));
      // Device and inode of in.dat. The check compares them with the file a name leads to, so a
      // symbolic link and a hard link are caught alike.
      const FileIdentity in = {input.st_dev, input.st_ino, {}};
      {
        OutputFile file;
        file.allow_unnamed(way != Way::named);
        const OutputCheck check = [&](const OutputTarget& target) {
          if (target.file == in) end_run(10, "refused\n");
        };
        CurrentFolder here;
        // The change is made before the open here, and open_free must still succeed, since it does
        // not look at the name. In the other two ways the change comes between the write and the
        // commit.
        if (way == Way::free) {
          c.make();
          ASSERT_TRUE(file.open_free("out.dat", check, here));
        } else {
          ASSERT_TRUE(file.open("out.dat", check));
        }
        ASSERT_TRUE(file.write("new"));
        // An output has no name while it is written if that is allowed and no file stood at the
        // name when it was opened. A file to be replaced gets a temporary name in either case.
        EXPECT_EQ(way != Way::named && !c.there_at_open, file.unnamed());
        if (way != Way::free) c.make();
        // commit() either ends the run through the check, and the text of that end is the output
        // captured, or returns true and the output is empty.
        Outcome got =
            capture([&](std::ostream&) { EXPECT_TRUE(file.commit()); });
        EXPECT_EQ(c.refused ? "refused\n" : "", got.output);
      }  // a refused output's temporary file goes with it
      // The rename replaces a link itself, never the file it leads to.
      const std::map<std::string, std::string> want = {
          {"in.dat", "input"}, {"other.dat", "other"}, {"out.dat", c.left}};
      EXPECT_EQ(want, folder_contents("."));
    }
}

// How a new file and a replaced one are written: whether the output may
// be unnamed, whether a file stands at the name, and what the folder holds
// while the bytes are written.
struct WayCase {
  const char* what;
  bool unnamed_allowed;
  bool exists;
  bool unnamed;                  // written without a name
  // 0 for an unnamed file, 1 for a temporary name alone, and 2 for a temporary name beside the old
  // file.
  std::size_t entries_on_write;  // in the folder before commit()
};

const WayCase kWays[] = {
    {"new file", true, false, true, 0},
    {"new file, unnamed files refused", false, false, false, 1},
    {"existing file", true, true, false, 2},
    {"existing file, unnamed files refused", false, true, false, 2},
};

TEST(OutputFileTest, NewFilesAreWrittenUnnamedAndExistingOnesReplaced) {
  for (const WayCase& c : kWays) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    if (c.exists) write_file("scene.dat", "old");
    // A new file gets 0666 without the bits of 027, which is 0640. The existing one was made
    // before the mask changed, so its 0644 shows that the old mode is carried over and not worked
    // out again.
    const mode_t old_mask = ::umask(027);
    OutputFile file;
    file.allow_unnamed(c.unnamed_allowed);
    ASSERT_TRUE(file.open("scene.dat", no_check));
    ASSERT_TRUE(file.write("new"));
    EXPECT_EQ(c.unnamed, file.unnamed());
    EXPECT_EQ(c.entries_on_write, folder_contents(".").size());
    // Held in a variable so that the mask is put back before a failed assertion can leave the
    // test.
    const bool committed = file.commit();
    ::umask(old_mask);
    ASSERT_TRUE(committed);
    const std::map<std::string, std::string> want = {{"scene.dat", "new"}};
    EXPECT_EQ(want, folder_contents("."));
    struct stat st;
    ASSERT_EQ(0, ::stat("scene.dat", &st));
    EXPECT_EQ(c.exists ? 0644u : 0640u, st.st_mode & 07777);
    // The finished file must have one name: a temporary name linked to it and not removed would
    // make this 2.
    EXPECT_EQ(1u, st.st_nlink);
  }
}

TEST(OutputFileTest, ANewFileStoppedByKillLeavesNothing) {
  ScopedTempDir dir;
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    OutputFile file;
    // SIGKILL cannot be handled, so no cleanup runs. An unnamed file needs none, as the kernel
    // frees it once its last descriptor closes. Were the output not unnamed, the child would exit
    // with 1 and the test would fail.
    if (file.open("scene.dat", no_check) && file.write("half") &&
        file.unnamed()) {
      ::raise(SIGKILL);
    }
    std::_Exit(1);
  }
  int status;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_TRUE(folder_contents(".").empty());
}

// How a write_output ended: its status (-1 when it returned), the text of
// its end and the stream that text goes to, and the lines printed apart.
struct Written {
  int status = -1;
  std::string text;
  std::optional<Stream> stream;
  std::string lines;
  bool operator==(const Written&) const = default;
};

Written write_with(const std::string& name, const OutputText& text,
                   WriteFailure failure, std::span<const KeptFile> rows = {}) {
  Written written;
  std::ostringstream lines;
  // `failure` is a copy, so its stream can be turned to the local one. A null stream stays null,
  // because it means that the line is to be the text of the end itself.
  if (failure.line_stream) failure.line_stream = &lines;
  try {
    write_output({name, rows}, text, failure);
  } catch (const RunEnd& end) {
    written.status = end.status;
    written.text = end.text;
    written.stream = end.stream;
  }
  written.lines = lines.str();
  return written;
}

// A writer that prints the file-error line apart, as korvel does, and one
// whose end is the line alone, as korvel-keys' is.
std::ostringstream kNoLines;
// The stream matters here by being set; write_with puts its own in its place to collect the line.
const WriteFailure kLineApart = {.program = "prog",
                                 .line_stream = &kNoLines,
                                 .cannot_open = "cannot open\n",
                                 .cannot_write = "cannot write\n",
                                 .stream = Stream::standard_output,
                                 .status = 7};
// Without a line_stream the file-error line becomes the text of the end. not_regular stands in for
// the system's reason when the name is a FIFO.
const WriteFailure kLineAlone = {.program = "prog",
                                 .not_regular = "no regular file",
                                 .stream = Stream::standard_error,
                                 .status = 3};

// The three forms of one text, "new text", each counting how often its
// pieces were made.
struct Forms {
  // Counts the rewinds of in_pieces() and the runs of made_once(); whole() makes nothing and
  // leaves it at 0. The texts refer to this object, so it must outlive them.
  int made = 0;
  std::size_t next = 0;
  const std::string_view pieces[2] = {"new ", "text"};
  OutputText whole() const { return OutputText(std::string_view("new text")); }
  // Takes the size, 8 bytes, a function that gives the next piece or an empty view at the end, and
  // one that starts over. With the size known, the text can be compared with the file first and
  // made again for the write.
  OutputText in_pieces() {
    return OutputText(
        8, [this] { return next < 2 ? pieces[next++] : std::string_view(); },
        [this] {
          next = 0;
          ++made;
        });
  }
  // Hands its pieces to `take` in a single run and names no size beforehand, so comparing and
  // writing have to go on together.
  OutputText made_once() {
    return OutputText([this](const auto& take) {
      ++made;
      for (std::string_view piece : pieces) take(piece);
    });
  }
};

TEST(WriteOutputTest, EachFormIsWrittenUnlessTheFileHoldsItAlready) {
  struct Before {
    const char* what;
    const char* text;  // at out.dat, or nullptr
    bool kept;
  };
  const Before befores[] = {
      {"no file", nullptr, false},
      {"the same bytes", "new text", true},
      {"other bytes of the same size", "old text", false},
      {"more bytes", "new text and more", false},
  };
  for (const Before& b : befores) {
    for (int form = 0; form < 3; ++form) {
      SCOPED_TRACE(std::string(b.what) + ", form " + std::to_string(form));
      ScopedTempDir dir;
      if (b.text) write_file("out.dat", b.text);
      // Zeroed because the stat fails where there is no file; the inode is then compared only if
      // b.text is set.
      struct stat before = {};
      ::stat("out.dat", &before);
      // The expected counts follow from the form. The whole text is never made. The pieces are
      // started over once before a write, even with no file to compare, and not at all when the
      // file is kept. The last form runs once in either case.
      Forms forms;
      const OutputText text = form == 0   ? forms.whole()
                              : form == 1 ? forms.in_pieces()
                                          : forms.made_once();
      FileIdentity went;
      ASSERT_NO_THROW(went = write_output({"out.dat", {}}, text, kLineApart));
      // The identity returned is that of the location written to, the same as a later look at the
      // name finds, so a caller can keep it to guard against a second output there.
      EXPECT_EQ(find_output("out.dat")->location, went);
      const std::map<std::string, std::string> want = {{"out.dat", "new text"}};
      EXPECT_EQ(want, folder_contents("."));
      struct stat after;
      ASSERT_EQ(0, ::stat("out.dat", &after));
      EXPECT_EQ(b.kept, b.text && before.st_ino == after.st_ino);
      // Pieces that can be made again are made again only to be written;
      // pieces made once, once.
      EXPECT_EQ(form == 0 ? 0 : form == 1 ? !b.kept : 1, forms.made);
    }
  }
}

TEST(WriteOutputTest, AFailureEndsTheRunAsTheWriterSays) {
  struct FailureCase {
    const char* what;
    std::function<void()> make;
    const char* name;
    bool made_once;
    const WriteFailure& failure;
    Written written;
  };
  const std::string not_supported = std::strerror(ENOTSUP);
  const FailureCase cases[] = {
      {"a folder, the line apart",
       [] { ::mkdir("out.dat", 0755); },
       "out.dat",
       false,
       kLineApart,
       {7, "cannot open\n", Stream::standard_output,
        "prog: out.dat: Is a directory\n"}},
      {"a folder, the line alone",
       [] { ::mkdir("out.dat", 0755); },
       "out.dat",
       false,
       kLineAlone,
       {3, "prog: out.dat: Is a directory\n", Stream::standard_error, ""}},
      {"a FIFO, the writer's own reason",
       [] { ::mkfifo("out.dat", 0644); },
       "out.dat",
       false,
       kLineAlone,
       {3, "prog: out.dat: no regular file\n", Stream::standard_error, ""}},
      {"a FIFO, the system's reason",
       [] { ::mkfifo("out.dat", 0644); },
       "out.dat",
       false,
       kLineApart,
       {7, "cannot open\n", Stream::standard_output,
        "prog: out.dat: " + not_supported + "\n"}},
      {"a missing folder, pieces made once",
       [] {},
       "missing/out.dat",
       true,
       kLineApart,
       {7, "cannot open\n", Stream::standard_output,
        "prog: missing/out.dat: No such file or directory\n"}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    c.make();
    // Compared again after the failure: the folder or FIFO in the way must still stand, with no
    // temporary file beside it.
    const auto before = folder_contents(".");
    Forms forms;
    EXPECT_EQ(
        c.written,
        write_with(c.name, c.made_once ? forms.made_once() : forms.whole(),
                   c.failure));
    EXPECT_EQ(before, folder_contents("."));
  }
}

// A folder or a FIFO that comes to stand at the name while the output is
// written is the fault it would be there before: the same message and
// reason as at the open.
TEST(WriteOutputTest, WhatComesToStandAtTheNameFailsAsAtTheOpen) {
  const std::string not_supported = std::strerror(ENOTSUP);
  struct LateCase {
    const char* what;
    std::function<void()> make;
    Written written;
  };
  const LateCase cases[] = {
      {"a folder",
       [] { ::mkdir("out.dat", 0755); },
       {7, "cannot open\n", Stream::standard_output,
        "prog: out.dat: Is a directory\n"}},
      {"a FIFO",
       [] { ::mkfifo("out.dat", 0644); },
       {7, "cannot open\n", Stream::standard_output,
        "prog: out.dat: " + not_supported + "\n"}},
  };
  for (const LateCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    // make() runs as the text is produced, ahead of its one piece, so the folder or FIFO appears
    // while the output is under way. The end must still read as cannot_open, not cannot_write.
    const OutputText made_late([&](const auto& piece) {
      c.make();
      piece("new text");
    });
    EXPECT_EQ(c.written, write_with("out.dat", made_late, kLineApart));
  }
}

TEST(WriteOutputTest, PiecesMadeOnceAreMadeBeforeAFailureToOpenIsTold) {
  ScopedTempDir dir;
  // Both the text and the open would fail here, and the end raised by the text must win: status 5,
  // not the 7 of kLineApart. Its stream is empty because end_run was given none.
  const OutputText ends_first(
      [](const auto&) { end_run(5, "what making the text found\n"); });
  EXPECT_EQ((Written{5, "what making the text found\n", std::nullopt, ""}),
            write_with("missing/out.dat", ends_first, kLineApart));
}

TEST(WriteOutputTest, AFailedWriteEndsTheRunAsTheWriterSays) {
  ScopedTempDir dir;
  write_file("out.dat", "old");
  // An exit status cannot carry the message and the line, so the child sends them through a pipe
  // as one string.
  int to_parent[2];
  ASSERT_EQ(0, ::pipe(to_parent));
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {5000, 5000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string bytes(9000, 'x');
    const Written written =
        write_with("out.dat", OutputText(std::string_view(bytes)), kLineApart);
    const std::string report =
        std::to_string(written.status) + " " + written.text + written.lines;
    // The report is short enough for the pipe's buffer, so the child can write it and exit before
    // the parent starts to read.
    const bool sent = ::write(to_parent[1], report.data(), report.size()) ==
                      static_cast<ssize_t>(report.size());
    std::_Exit(sent ? 0 : 1);
  }
  ::close(to_parent[1]);
  std::string report;
  char buffer[256];
  // read returns 0 once no write end is open any more. The parent therefore closes its own first,
  // or this loop would never end.
  for (ssize_t n; (n = ::read(to_parent[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(to_parent[0]);
  int status;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The status, then the text of the end, then the line printed apart. The open succeeded, so the
  // message is cannot_write with the text for EFBIG.
  EXPECT_EQ("7 cannot write\nprog: out.dat: File too large\n", report);
  const std::map<std::string, std::string> want = {{"out.dat", "old"}};
  EXPECT_EQ(want, folder_contents("."));
}

TEST(WriteOutputTest, AnOutputThatBreaksARowIsRefusedAndWritesNothing) {
  ScopedTempDir dir;
  write_file("in.dat", "input");
  ASSERT_EQ(0, ::symlink("in.dat", "out.dat"));
  // The row keeps the file that in.dat leads to. out.dat has another name, but as a link it leads
  // to the same file, so the output is refused before anything is written and the link stays.
  const KeptFile rows[] = {
      keep_file(find_output("in.dat")->file,
                {"%s: the input\n", Stream::standard_error, 4})};
  Forms forms;
  EXPECT_EQ((Written{4, "out.dat: the input\n", Stream::standard_error, ""}),
            write_with("out.dat", forms.whole(), kLineApart, rows));
  const std::map<std::string, std::string> want = {
      {"in.dat", "input"}, {"out.dat", "(link to in.dat)"}};
  EXPECT_EQ(want, folder_contents("."));
}

}  // namespace

}  // namespace korvel
