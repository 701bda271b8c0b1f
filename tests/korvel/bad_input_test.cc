// Bad and extreme input, end to end: the real binary runs in a fresh folder
// on binary garbage, odd bytes, very large files and counts, closed input,
// missing folders, a FIFO and folders where files belong. Each run must end
// with its messages, diagnostics and status, and leave exactly the expected
// files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "folder_case.h"
#include "korvel_process.h"
#include "test_util.h"

namespace korvel {

namespace {

using namespace std::string_literals;

// The address space of a run whose memory must not grow with a count.
const long kBoundedMemory = 2L << 30;

// The messages of the options /Dd /Ad /C`scenes` /Oball, then `more`.
std::string opening(const std::string& scenes, const std::string& more = "") {
  // The lines stand in the order of the options that args() builds, one message for each. An
  // option added after /Oball needs its own message in `more`, as "Using DKB comment marks...\n"
  // goes with /IDKB.
  return "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:" +
         scenes + "\nOutput-name:ball\n" + more;
}
// args("2", {"/Sjob"}) gives /Dd /Ad /C2 /Oball /Sjob. Pass the same `scenes` text here and to
// opening(), since the expected message repeats it.
std::vector<std::string> args(const std::string& scenes,
                              std::vector<std::string> more = {}) {
  std::vector<std::string> all = {"/Dd", "/Ad", "/C" + scenes, "/Oball"};
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// The messages of the two scans, then the array reader's empty line.
std::string scans_read(int found, int real) {
  return scans(found, real) + "\n";
}

// Random bytes of every value but those of `left_out`, the same every run.
std::string garbage(std::size_t size, const std::string& left_out) {
  // The standard fixes the output of mt19937 for a given seed, so the bytes are the same on every
  // platform. Expected positions such as 531:356 rest on them: another seed or another way to draw
  // bytes would move them.
  std::mt19937 random(20261222);
  std::string bytes;
  // A byte found in `left_out` is dropped and another one drawn, so the result has exactly `size`
  // bytes. If `left_out` held all 256 byte values, the loop would not end.
  while (bytes.size() < size) {
    char c = static_cast<char>(random() & 0xFF);
    if (left_out.find(c) == std::string::npos) bytes += c;
  }
  return bytes;
}

// A PNG file's signature and header chunk, then garbage: no '/' or ','
// among its first 21 bytes.
const std::string kPng =
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\1\0\0\0\1\0\x08"s + garbage(4096, "");

// The first run must succeed and copy the garbage unchanged around the value. The others must stop
// with a status for the kind of fault: 8 for a lone mark, 5 for an open comment, 10 for a bad
// array file.
TEST(BadInputTest, BinaryGarbage) {
  // Without '#', '{' and '}' in the garbage, the only marks and DKB comment signs in the data
  // files are those that the cases put there by hand.
  const std::string g = garbage(128 << 10, "#{}");
  const std::string h = garbage(1000, "#{}");
  const FolderCase cases[] = {
      {"garbage as the data file, one reference in it",
       args("2"),
       {{"d.dat", g + "#v#" + h}, {"d.arr", "v, 2\n1\n-2.5\n"}},
       opening("2") + one_variable_run(2),
       "",
       0,
       {{"ball1.dat", g + "1.000" + h}, {"ball2.dat", g + "-2.500" + h}}},
      {"garbage as the data file, a REPLACE MARK without a partner",
       args("2"),
       {{"d.dat", g + "#v#" + h + "#" + h}, {"d.arr", "v, 2\n1 2\n"}},
       opening("2") + "1 Variables found from data-file after quick scan...\n"
                      "REPLACE MARK without a partner! Terminating...\n",
       "korvel: d.dat:531:356: REPLACE MARK without a partner\n"
       "korvel: d.dat:530:124: this REPLACE MARK is inside a comment; /P "
       "leaves comments alone\n",
       8,
       {}},
      {"garbage as the data file, a comment without its end",
       args("2", {"/IDKB"}),
       {{"d.dat", "#v#" + g + "{" + h}, {"d.arr", "v, 2\n1 2\n"}},
       opening("2", "Using DKB comment marks...\n") +
           "Unexpected end of file! Cannot found comment_end mark. "
           "Terminating...\n",
       "korvel: d.dat:530:124: comment not closed\n",
       5,
       {}},
      {"garbage as the array file",
       args("2"),
       {{"d.dat", "<#v#>"}, {"d.arr", kPng}},
       opening("2") + scans_read(1, 1) + kPng.substr(0, 20) +
           "\nVariable name too long\n",
       "korvel: d.arr:1:1: header name beginning "
       "'\x89PNG\\r\\n\\x1A\\n\\x00\\x00\\x00\\rIHDR\\x00\\x00\\x01\\x00' is "
       "longer than 20 characters\n",
       10,
       {}},
      {"garbage where the values belong",
       args("2"),
       {{"d.dat", "<#v#>"}, {"d.arr", "v, 2\n" + kPng}},
       opening("2") + scans_read(1, 1) + "v[0]\nCouldn't read value!\n",
       "korvel: d.arr:2:1: '\x89PNG' where a value should start (frame 1, "
       "'v')\n",
       10,
       {}},
  };
  for (const FolderCase& c : cases) check_case(c);
}

TEST(BadInputTest, NulAndFfBytes) {
  // The s suffix keeps the NUL, where a plain literal would end. The literal is split after \xFF
  // because 'd' is a hex digit and would be read as part of the escape. The references start at
  // columns 1 and 7, as the diagnostics below say.
  const std::string data = "#a\0b# #c\xFF"s + "d#\n";
  // A name must not be cut at a NUL: "a\0c" in the header leaves 'a\0b' unread, though both begin
  // with 'a'. The first case also shows that header names in upper case match references in lower
  // case.
  const FolderCase cases[] = {
      {"in names of the data and the array file",
       args("2"),
       {{"d.dat", data}, {"d.arr", "A\0B/C\xFF"s + "D, 2\n1 2\n3 4\n"}},
       opening("2") + scans_read(2, 2) + "2 datafiles generated.\n",
       "",
       0,
       {{"ball1.dat", "1.000 2.000\n"}, {"ball2.dat", "3.000 4.000\n"}}},
      {"in the names of unread variables",
       args("2"),
       {{"d.dat", data}, {"d.arr", "a\0c, 2\n1\n2\n"s}},
       opening("2") + scans_read(2, 2) +
           "2 variables still unread:\n\t a\0b\n"s + "\t c\xFF" +
           "d\nUnexpected end of file\n",
       "korvel: d.arr:4:1: end of file with 2 variables still unread: "
       "'a\\x00b', 'c\xff"
       "d'\n"
       "korvel: d.dat:1:1: 'a\\x00b' is referenced here; did you mean "
       "'a\\x00c'?\n"
       "korvel: d.dat:1:7: 'c\xff"
       "d' is referenced here\n",
       10,
       {}},
      {"NUL in a value",
       args("2"),
       {{"d.dat", "<#v#>"}, {"d.arr", "v, 2\n1\0\n2\n"s}},
       opening("2") + scans_read(1, 1) + "v[1]\nCouldn't read value!\n",
       "korvel: d.arr:2:2: '\\x00' where a value should start (frame 2, 'v')\n",
       10,
       {}},
      {"0xFF in a value",
       args("2"),
       {{"d.dat", "<#v#>"},
        {"d.arr",
         "v, 2\n1 \xFF"
         "2\n"}},
       opening("2") + scans_read(1, 1) + "v[1]\nCouldn't read value!\n",
       "korvel: d.arr:2:3: '\xff"
       "2' where a value should start (frame 2, 'v')\n",
       10,
       {}},
  };
  for (const FolderCase& c : cases) check_case(c);
}

TEST(BadInputTest, LargeFilesAndNames) {
  // The filler holds no '#', so it must come out unchanged in both scene files. The loop adds
  // whole lines and may pass 64 MB by part of a line.
  std::string lines;
  while (lines.size() < (64 << 20)) lines += "plane { y, 0 } // the floor\n";
  // The data file may hold a name this long: it is matched by the header name made of its first 19
  // characters. A header name of the same length is an error, reported with its first 20.
  const std::string long_name(10000, 'n');
  const std::string header_name(10000, 'h');

  std::string many_refs;
  std::string many_names;
  std::string many_values;
  std::string many_texts;
  // Variable v has the value v, so a value given to the wrong variable shows in the output. The
  // strings begin "#v0# #v1# ", "v0/v1", "0 1 " and "0.000 1.000 "; the space after each reference
  // is copied to the scene file.
  for (int v = 0; v < 100000; ++v) {
    const std::string number = std::to_string(v);
    many_refs.append("#v").append(number).append("# ");
    many_names.append(v ? "/v" : "v").append(number);
    many_values.append(number).append(" ");
    many_texts.append(number).append(".000 ");
  }

  std::string wide_header;
  std::string wide_rows[2];
  // These 9,999 names match no reference. The case adds "x" as name 10,000, with 5 and 6 at the
  // ends of the rows, so the run must skip 9,999 values in each row before the one it needs.
  for (int k = 0; k < 9999; ++k) {
    wide_header.append("h").append(std::to_string(k)).append("/");
    wide_rows[0] += "1 ";
    wide_rows[1] += "2 ";
  }

  std::string old_script = "render #.dat\n";
  while (old_script.size() < (10 << 20)) old_script += "rem a long script\n";
  // The new script is the old one repeated for each scene, with '#' replaced by the scene's name.
  // The '#' is at index 7, just after "render ".
  std::string new_script = old_script;
  new_script.replace(7, 1, "ball1");
  new_script += old_script;
  // The second copy starts at new_script.size() - old_script.size(). Counting back from the end is
  // needed because "ball1" has already made the first copy four bytes longer than the old script.
  new_script.replace(new_script.size() - old_script.size() + 7, 1, "ball2");

  const FolderCase cases[] = {
      {"a data file of 64 MB",
       args("2"),
       {{"d.dat", "<#v#>\n" + lines}, {"d.arr", "v, 2\n1 2\n"}},
       opening("2") + one_variable_run(2),
       "",
       0,
       {{"ball1.dat", "<1.000>\n" + lines},
        {"ball2.dat", "<2.000>\n" + lines}}},
      {"a variable name of 10,000 characters",
       args("2"),
       {{"d.dat", "<#" + long_name + "#>"},
        {"d.arr", long_name.substr(0, 19) + ", 2\n1 2\n"}},
       opening("2") + one_variable_run(2),
       "",
       0,
       {{"ball1.dat", "<1.000>"}, {"ball2.dat", "<2.000>"}}},
      {"a header name of 10,000 characters",
       args("2"),
       {{"d.dat", "<#v#>"}, {"d.arr", header_name + ", 2\n1 2\n"}},
       opening("2") + scans_read(1, 1) + header_name.substr(0, 20) +
           "\nVariable name too long\n",
       "korvel: d.arr:1:1: header name beginning '" +
           header_name.substr(0, 20) + "' is longer than 20 characters\n",
       10,
       {}},
      {"100,000 variables",
       args("1"),
       {{"d.dat", many_refs}, {"d.arr", many_names + ", 1\n" + many_values}},
       opening("1") + scans_read(100000, 100000) + "1 datafiles generated.\n",
       "",
       0,
       {{"ball1.dat", many_texts}}},
      {"a header of 10,000 names",
       args("2"),
       {{"d.dat", "<#x#>"},
        {"d.arr",
         wide_header + "x, 2\n" + wide_rows[0] + "5\n" + wide_rows[1] + "6\n"}},
       opening("2") + one_variable_run(2),
       "",
       0,
       {{"ball1.dat", "<5.000>"}, {"ball2.dat", "<6.000>"}}},
      {"an old script of 10 MB",
       args("2", {"/Sjob"}),
       {{"d.dat", "<#v#>"}, {"d.arr", "v, 2\n1 2\n"}, {"job.bat", old_script}},
       opening("2", "Script-name:job.bat\n") + one_variable_run(2) +
           "ScriptGenerator invoked, cooking new script file...\n"
           "Creating new script job.new\n",
       "",
       0,
       {{"ball1.dat", "<1.000>"},
        {"ball2.dat", "<2.000>"},
        {"job.new", new_script}}},
  };
  for (const FolderCase& c : cases) check_case(c);
}

// Counts far beyond what the array file holds: the run fails as soon as
// the file shows its values are missing, without memory for the count.
TEST(BadInputTest, HugeCounts) {
  // The unread counts are the row count less the three values given: 2000000000 - 3 = 1999999997
  // and 2147483647 - 3 = 2147483644. At four bytes a value, room for the whole count would take
  // about 8 GB, far over the 2 GB limit.
  const FolderCase cases[] = {
      {"a row count of 2,000,000,000 with a short file",
       args("2"),
       {{"d.dat", "<#v#>"}, {"d.arr", "v, 2000000000\n1 2 3\n"}},
       opening("2") + scans_read(1, 1) +
           "Variable v: 1999999997 values still unread\n"
           "Unexpected end of file\n",
       "korvel: d.arr:3:1: end of file after 3 of 2000000000 rows\n",
       10,
       {},
       {.address_limit = kBoundedMemory}},
      {"/C2147483647 with a short group",
       args("2147483647"),
       {{"d.dat", "<#v#>"}, {"d.arr", "v, 3\n1 2 3\n"}},
       opening("2147483647") + scans_read(1, 1) +
           "3 < 2147483647\n"
           "Variable  v  doesn't have requested number of values\n",
       "korvel: d.arr:1:4: row count 3, fewer than the 2147483647 scenes "
       "requested: 'v' needs a value for each\n",
       10,
       {},
       {.address_limit = kBoundedMemory}},
      {"/C2147483647 with a short file",
       args("2147483647"),
       {{"d.dat", "<#v#>"}, {"d.arr", "v, 2147483647\n1 2 3\n"}},
       opening("2147483647") + scans_read(1, 1) +
           "Variable v: 2147483644 values still unread\n"
           "Unexpected end of file\n",
       "korvel: d.arr:3:1: end of file after 3 of 2147483647 rows\n",
       10,
       {},
       {.address_limit = kBoundedMemory}},
  };
  for (const FolderCase& c : cases) check_case(c);
}

TEST(BadInputTest, StreamsFoldersAndMissingFolders) {
  // The first line is 6 bytes long, which is why the expected files use fed.substr(6). A FIFO
  // cannot be read twice, yet both scene files need the whole text, so the run has to keep what it
  // read.
  const std::string fed = "<#v#>\n" + std::string(1 << 20, 'f');
  const std::string scenes_run = one_variable_run(2);
  // The script is made after the scene files, so a run that fails at the script step with status
  // 253 still leaves these two behind.
  const Files scenes = {{"ball1.dat", "<1.000>"}, {"ball2.dat", "<2.000>"}};
  const Files inputs = {{"d.dat", "<#v#>"}, {"d.arr", "v, 2\n1 2\n"}};
  // With standard input closed, the prompt falls back to the name 'script', so that case supplies
  // script.bat and expects script.new.
  const FolderCase cases[] = {
      {"standard input closed at the prompt",
       args("2", {"/S"}),
       inputs + Files{{"script.bat", "render #.dat\n"}},
       opening("2", "No script-name, using STDIN...\n") + scenes_run +
           "ScriptGenerator invoked, cooking new script file...\n"
           "Give name for script, no extension:"
           "Using default name 'script'\n"
           "Creating new script script.new\n",
       "",
       0,
       {{"ball1.dat", "<1.000>"},
        {"ball2.dat", "<2.000>"},
        {"script.new", "render ball1.dat\nrender ball2.dat\n"}},
       {.stdin_closed = true}},
      {"scene files in a missing folder",
       {"/Dd", "/Ad", "/C2", "/Ono/b"},
       inputs,
       "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:2\n"
       "Output-name:no/b\n" +
           scans_read(1, 1) + "Cannot open scene-file.\nTerminating...\n",
       file_error("no/b1.dat", ENOENT),
       10,
       {}},
      {"an old script in a missing folder", args("2", {"/Sno/job"}), inputs,
       opening("2", "Script-name:no/job.bat\n") + scenes_run +
           "ScriptGenerator invoked, cooking new script file...\n"
           "Cannot open old script file.\nTerminating...\n",
       old_script_warning("no/job.bat", ENOENT) +
           file_error("no/job.bat", ENOENT),
       253, scenes},
      {"a folder where the new script belongs", args("2", {"/Sjob"}),
       inputs + Files{{"job.bat", "render #.dat\n"}, {"job.new/", ""}},
       opening("2", "Script-name:job.bat\n") + scenes_run +
           "ScriptGenerator invoked, cooking new script file...\n"
           "Creating new script job.new\n"
           "Cannot open file for new script.\nTerminating...\n",
       file_error("job.new", EISDIR), 253, scenes},
      {"a data file that is a FIFO fed by a writer",
       args("2"),
       {fifo_file("d.dat", fed), {"d.arr", "v, 2\n1 2\n"}},
       opening("2") + scenes_run,
       "",
       0,
       {{"ball1.dat", "<1.000>\n" + fed.substr(6)},
        {"ball2.dat", "<2.000>\n" + fed.substr(6)}}},
      {"a data file that is a folder",
       args("2"),
       {{"d.dat/", ""}, {"d.arr", "v, 2\n1 2\n"}},
       opening("2") + "Cannot open data-file (d.dat).\nTerminating...\n",
       file_error("d.dat", EISDIR),
       10,
       {}},
      {"an array file that is a folder",
       args("2"),
       {{"d.dat", "<#v#>"}, {"d.arr/", ""}},
       opening("2") + scans_read(1, 1) + "Couldn't open array-file\n",
       file_error("d.arr", EISDIR),
       10,
       {}},
  };
  for (const FolderCase& c : cases) check_case(c);
}

// A header name that matches no variable costs its bytes and one more: a
// header of 10^7 empty names, 10 MB, is read within 128 MB of address
// space; an endless one ends the run with "Out of memory".
TEST(BadInputTest, HeaderNamesThatMatchNothing) {
  // The row count is looked for after 10,000,000 slashes, a comma and a space, so 'x' is at column
  // 10000003. The limit leaves about 13 bytes for each name, too few for a string object apiece.
  const FolderCase c = {
      "a header of 10,000,000 empty names",
      args("2"),
      {{"d.dat", "<#v#>"}, {"d.arr", std::string(10000000, '/') + ", x\n"}},
      opening("2") + scans_read(1, 1) +
          "Variable(s)  \nCouldn't read array size\n",
      "korvel: d.arr:1:10000003: 'x' where the row count should start\n",
      10,
      {},
      {.address_limit = 128L << 20}};
  check_case(c);
}

TEST(BadInputTest, AnEndlessHeaderRunsOutOfMemory) {
#ifdef KORVEL_ASAN
  GTEST_SKIP() << "AddressSanitizer ends the run itself when memory runs out";
#endif
  // Under valgrind (which preloads its own allocator into every program it
  // runs), valgrind too ends the run itself.
  const char* preload = std::getenv("LD_PRELOAD");
  // getenv gives null when the variable is not set, and strstr must not be called with null.
  if (preload && std::strstr(preload, "vgpreload")) {
    GTEST_SKIP() << "valgrind ends the run itself when memory runs out";
  }
  // The names below are relative, while the run is given dir.path(), so the temporary folder has
  // to be the current one before the files are made.
  ScopedTempDir dir;
  write_file("d.dat", "<#v#>");
  // A FIFO gives input without end and takes no disk space.
  ASSERT_EQ(0, ::mkfifo("d.arr", 0600));
  // Opening a FIFO for writing waits for a reader, so the writer needs a process of its own; the
  // test itself would block before it could start the run.
  pid_t writer = ::fork();
  // On failure the test must stop here: with -1 as the process number, the kill below would signal
  // every process it may reach.
  ASSERT_GE(writer, 0);
  // With SIGPIPE ignored, a write to the closed FIFO fails and the loop ends. The alarm ends the
  // child after 60 seconds if no reader comes. _exit keeps it from running the test program's exit
  // handlers.
  if (writer == 0) {
    ::signal(SIGPIPE, SIG_IGN);
    ::alarm(60);
    int fd = ::open("d.arr", O_WRONLY);
    // Each '/' ends an empty name, and with no ',' or line end the header goes on for ever.
    const std::string names(1 << 16, '/');
    while (fd >= 0 && ::write(fd, names.data(), names.size()) > 0) {
    }
    ::_exit(0);  // once the run has closed the FIFO
  }
  KorvelRun run;
  run.args = args("2");
  run.address_limit = 128L << 20;
  // No ASSERT may stand between this call and the waitpid after it, or a failure would leave the
  // writer behind. The kill also covers a run that never opened the FIFO; until waitpid, the
  // child's process number cannot be reused.
  const KorvelResult got = run_korvel(dir.path(), run);
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  // The data file's scans come first in the output, so memory ran out while the array file was
  // read. Status 10 shows that the run ended by itself and not by a signal.
  EXPECT_EQ(opening("2") + scans_read(1, 1) + "Out of memory\n", got.output);
  EXPECT_EQ(10, got.status);
}

}  // namespace

}  // namespace korvel
