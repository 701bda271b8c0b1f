/*
 * Exercises reading whole files, foretelling read errors, replacing files and comparing a file
 * with given bytes, all on real files. A ScopedTempDir comes before the first file a test makes,
 * since the names used are relative to the folder it sets up. The read and input_error tests share
 * one table of failing names and the helper that creates them, which holds both calls to the same
 * errno. Several replacement tests compare the whole folder, so a temporary file left behind shows
 * up too. The comparison tests build on kHeld, read from a file or handed over in pieces.
 */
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
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "test_util.h"

namespace {

TEST(ReadWholeFileTest, ReadsBytesUnchanged) {
  ScopedTempDir dir;
  // The length 8 is needed because of the NUL before the final 'c': from the literal alone the
  // string would end after 6 bytes. CR LF, 0x1A and 0xFF would show a text-mode translation.
  const std::string bytes("a\r\nb\x1a\xff\0c", 8);
  write_file("scene.dat", bytes);
  write_file("empty.dat", "");
  std::optional<InputFile> file = read_whole_file("scene.dat");
  ASSERT_TRUE(file);
  EXPECT_EQ(bytes, file->bytes);
  file = read_whole_file("empty.dat");
  // An empty file is a success that holds no bytes, not an empty optional.
  ASSERT_TRUE(file);
  EXPECT_EQ("", file->bytes);
}

TEST(ReadWholeFileTest, MissingFileOrFolderCannotBeRead) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir("folder.dat", 0755));
  EXPECT_FALSE(read_whole_file("missing.dat"));
  // errno is looked at straight after the call, before another call can overwrite it.
  EXPECT_EQ(ENOENT, errno);
  EXPECT_FALSE(read_whole_file("folder.dat"));
  // Opening a folder for reading succeeds on POSIX systems, so a failed open is not what yields
  // EISDIR.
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

// Creates what the rows of kUnreadableInputs need: a folder, a plain file that a path wrongly goes
// through, and a link to itself. missing.dat is left out on purpose. The ASSERT macros require a
// function that returns void.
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
    // Set afresh for each row, so the errno of the row before cannot satisfy the check.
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

// Reads through a plain stream, independent of the functions under test. A file that cannot be
// opened gives an empty string.
std::string read_file(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(ReplacementFileTest, ReplacesOnlyOnCommit) {
  ScopedTempDir dir;
  write_file("scene.dat", "old");
  {
    // The inner scope destroys the object without a commit, which must drop the new bytes.
    ReplacementFile file;
    ASSERT_TRUE(file.open("scene.dat"));
    ASSERT_TRUE(file.write("new"));
    EXPECT_EQ("old", read_file("scene.dat"));
  }  // not committed: the target stays, the temporary file goes
  std::map<std::string, std::string> want = {{"scene.dat", "old"}};
  // Comparing the whole folder proves two things at once: scene.dat is unchanged and no temporary
  // file is left.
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
  // chmod sets the mode exactly, whatever umask applied when the file was created. 0640 also
  // differs from the 0644 that a new file gets under a umask of 022.
  ASSERT_EQ(0, ::chmod("real/target.dat", 0640));
  ASSERT_EQ(0, ::symlink("real/target.dat", "link.dat"));
  ReplacementFile file;
  ASSERT_TRUE(file.open("link.dat"));
  ASSERT_TRUE(file.write("new"));
  ASSERT_TRUE(file.commit());
  struct stat st;
  // lstat looks at the link itself, which must still be a link; stat below looks at the file it
  // leads to.
  ASSERT_EQ(0, ::lstat("link.dat", &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(0, ::stat("real/target.dat", &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
  EXPECT_EQ("new", read_file("real/target.dat"));
}

TEST(ReplacementFileTest, NewFileGetsThePlainCreateMode) {
  ScopedTempDir dir;
  // Fixes the umask so that the expected mode does not depend on the environment: 0666 without the
  // bits of 022 is 0644. The mask belongs to the whole process, so it is put back after the
  // commit.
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
  // folder_contents marks a folder with a trailing '/'. Neither refused open may add an entry.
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
  // The limit is set in a child process because it would otherwise hold for the tests that follow
  // as well.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Both limits are 5000 bytes, so a text of 9000 cannot fit. With SIGXFSZ ignored, the write
    // past the limit fails with EFBIG instead of killing the child.
    struct rlimit limit = {5000, 5000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    bool failed;
    {
      const std::string text(9000, 'x');
      ReplacementFile file;
      failed =
          file.open("scene.dat") && !file.write(text) && file.error() == EFBIG;
    }  // the temporary file is removed
    // _Exit runs no destructors, so the child leaves the shared folder to the parent. That is also
    // why `file` has its own scope above: its temporary file has to be gone before this line.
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
  // Runs inside the fresh folder of its case, not when the table is built.
  std::function<void()> make;
  bool held;
  const char* name = "out.dat";
};

// Longer than the chunk in which a file is compared.
const std::string kHeld = std::string(600 * 1024, 'a') + "end";

std::vector<HeldCase> held_cases() {
  // The lambdas below capture these strings by copy, as they run after held_cases() has returned.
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
  EXPECT_FALSE(holds_bytes("missing.dat", ""));
}

// Pieces of kHeld cut at `cuts`, handed out one by one; counts the calls.
struct Pieces {
  std::vector<std::size_t> cuts;
  std::string text = kHeld;
  // Index of the piece to hand out next. With n cuts the pieces are 0 to n, and n + 1 means that
  // the end was reached.
  std::size_t next = 0;
  int calls = 0;
  std::string_view operator()() {
    ++calls;
    if (next > cuts.size()) return {};
    // Piece `next` runs from the cut before it to its own cut; the first begins at 0 and the last
    // ends with the text. Cuts {1, 2} give [0, 1), [1, 2) and [2, size). The cuts must increase
    // and lie within the text.
    const std::size_t begin = next == 0 ? 0 : cuts[next - 1];
    const std::size_t end = next < cuts.size() ? cuts[next] : text.size();
    ++next;
    // The view points into `text`, so it holds as long as this object lives and its text is
    // unchanged.
    return std::string_view(text).substr(begin, end - begin);
  }
};

TEST(HoldsBytesTest, PiecesAreComparedInTurnAndOnlyWhenTheSizeMatches) {
  ScopedTempDir dir;
  write_file("out.dat", kHeld);
  // Two pieces of one byte, then one of two bytes across offset 262144, which is 256 KiB, and
  // large ones around it.
  const std::vector<std::size_t> cuts = {1, 2, 262143, 262145, 600000};
  Pieces same{cuts};
  // std::ref lets the call work on `same` itself; a copy would keep the count of calls to itself.
  EXPECT_TRUE(holds_bytes("out.dat", kHeld.size(), std::ref(same)));
  EXPECT_EQ(7, same.calls);  // six pieces and the empty one

  Pieces other_size{cuts};
  EXPECT_FALSE(holds_bytes("out.dat", kHeld.size() + 1, std::ref(other_size)));
  // A size that differs settles the answer before a piece is asked for.
  EXPECT_EQ(0, other_size.calls);

  Pieces early{cuts};
  early.text[1] = 'x';  // in the second piece
  EXPECT_FALSE(holds_bytes("out.dat", kHeld.size(), std::ref(early)));
  // The comparison stops at the piece that differs, so the other four are not fetched.
  EXPECT_EQ(2, early.calls);

  // Pieces that run past the size given, or stop short of it.
  Pieces longer{cuts};
  // The last piece grows with the text, to 4 bytes past the size given.
  longer.text += "more";
  EXPECT_FALSE(holds_bytes("out.dat", kHeld.size(), std::ref(longer)));
  Pieces shorter{cuts};
  shorter.text.pop_back();
  EXPECT_FALSE(holds_bytes("out.dat", kHeld.size(), std::ref(shorter)));
}

}  // namespace
