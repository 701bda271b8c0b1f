// Runs again over the outputs of an earlier run, with the real korvel
// binary: an output that already holds exactly what the run would write is
// not written at all (same inode, modification and change times, owner and
// mode), while the messages, the counts and every file that changes stay as
// in a first run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "korvel_process.h"
#include "test_util.h"

namespace korvel {

namespace {

// What writing or replacing a file changes.
struct Stamp {
  ino_t inode;
  timespec modified;
  timespec changed;
  mode_t mode;
  uid_t owner;
  bool operator==(const Stamp& o) const {
    return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec && mode == o.mode &&
           owner == o.owner;
  }
};

// The stamps of every output in `folder`, the link ball2.dat and its target
// apart (lstat).
std::map<std::string, Stamp> output_stamps(const std::string& folder) {
  std::map<std::string, Stamp> all;
  for (const char* name :
       {"ball1.dat", "ball2.dat", "real/ball2.dat", "ball3.dat", "job.new"}) {
    struct stat st;
    EXPECT_EQ(0, ::lstat((folder + "/" + name).c_str(), &st)) << name;
    all[name] = {st.st_ino, st.st_mtim, st.st_ctim, st.st_mode, st.st_uid};
  }
  return all;
}

// The names whose stamps differ between `before` and `after`.
std::vector<std::string> changed(const std::map<std::string, Stamp>& before,
                                 const std::map<std::string, Stamp>& after) {
  std::vector<std::string> names;
  for (const auto& [name, stamp] : after) {
    if (!(before.at(name) == stamp)) names.push_back(name);
  }
  return names;
}

const std::vector<std::string> kArgs = {"/Dp", "/Ap", "/C3", "/Oball", "/Sjob"};
const std::string kOutput =
    "Data-name:p.dat\nArrayfile:p.arr\nNumber of scenes requested:3\n"
    "Output-name:ball\nScript-name:job.bat\n" +
    one_variable_run(3) +
    "ScriptGenerator invoked, cooking new script file...\n"
    "Creating new script job.new\n";

// The inputs of a run: scene n has the value values[n - 1].
struct Inputs {
  const char* values[3];
  const char* old_script;  // one line, '#' where the base name goes
};

std::string array_text(const Inputs& in) {
  return std::string("s, 3\n") + in.values[0] + " " + in.values[1] + " " +
         in.values[2] + "\n";
}

void write_inputs(const Inputs& in) {
  write_file("p.dat", "size #s#\n");
  write_file("p.arr", array_text(in));
  write_file("job.bat", in.old_script);
}

// The folder after a run on `in`. ball2.dat stays a link to
// real/ball2.dat, which holds the scene.
Folder after_run(const Inputs& in) {
  Folder folder = {{"p.dat", "size #s#\n"},
                   {"p.arr", array_text(in)},
                   {"job.bat", in.old_script},
                   {"real/", ""}};
  const char* names[3] = {"ball1.dat", "real/ball2.dat", "ball3.dat"};
  std::string script;
  for (int n = 0; n < 3; ++n) {
    folder[names[n]] = std::string("size ") + in.values[n] + ".000\n";
    if (n == 1) folder["ball2.dat"] = "(link to real/ball2.dat)";
    const std::string line = in.old_script;
    script += line.substr(0, line.find('#')) + "ball" + std::to_string(n + 1) +
              line.substr(line.find('#') + 1);
  }
  folder["job.new"] = script;
  return folder;
}

struct Rerun {
  const char* what;
  Inputs inputs;
  std::vector<std::string> written;  // the outputs the run writes
};

// Each run starts from the folder the one before left.
const Rerun kReruns[] = {
    {"the same inputs", {{"1", "2", "3"}, "render #.dat\n"}, {}},
    {"one row changed",
     {{"1", "5", "3"}, "render #.dat\n"},
     {"real/ball2.dat"}},
    {"the old script changed", {{"1", "5", "3"}, "draw #.dat\n"}, {"job.new"}},
    {"a value of another length",
     {{"1", "5", "300"}, "draw #.dat\n"},
     {"ball3.dat"}},
};

// Makes the inputs of kReruns[0] in the current folder, ball2.dat a link
// to real/ball2.dat, and runs korvel on them once.
void first_run(const ScopedTempDir& dir) {
  ASSERT_EQ(0, ::mkdir("real", 0755));
  ASSERT_EQ(0, ::symlink("real/ball2.dat", "ball2.dat"));
  write_inputs(kReruns[0].inputs);
  KorvelRun run;
  run.args = kArgs;
  const KorvelResult got = run_korvel(dir.path(), run);
  ASSERT_EQ(0, got.status);
  ASSERT_EQ(kOutput, got.output);
}

TEST(RerunTest, OnlyOutputsThatChangeAreWritten) {
  ScopedTempDir dir;
  ASSERT_NO_FATAL_FAILURE(first_run(dir));
  // An owner and a mode that a replace would not keep.
  ASSERT_EQ(0, ::chown("ball1.dat", 65534, 65534));
  ASSERT_EQ(0, ::chmod("ball1.dat", 0600));
  for (const Rerun& r : kReruns) {
    SCOPED_TRACE(r.what);
    write_inputs(r.inputs);
    const auto before = output_stamps(dir.path());
    KorvelRun run;
    run.args = kArgs;
    const KorvelResult got = run_korvel(dir.path(), run);
    EXPECT_EQ(0, got.status);
    EXPECT_EQ(kOutput, got.output);
    EXPECT_EQ(r.written, changed(before, output_stamps(dir.path())));
    expect_files(after_run(r.inputs), dir.path());
  }
  struct stat st;
  ASSERT_EQ(0, ::stat("ball1.dat", &st));
  EXPECT_EQ(65534u, st.st_uid);
  EXPECT_EQ(0600u, st.st_mode & 07777);
}

// Run by a user who may not write the folder (root may write any), a run
// whose outputs all hold their bytes needs no temporary file and succeeds;
// one that must replace a file fails as it always did.
TEST(RerunTest, UnchangedOutputsNeedNoWritableFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run korvel as nobody";
  ScopedTempDir dir;
  ASSERT_NO_FATAL_FAILURE(first_run(dir));
  for (const auto& [name, contents] : folder_contents(dir.path())) {
    ASSERT_EQ(0, ::chmod(name.c_str(), name.back() == '/' ? 0755 : 0644));
  }
  ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
  const std::string why = why_user_cannot_run(65534, dir.path());
  if (!why.empty()) GTEST_SKIP() << why;
  KorvelRun run;
  run.args = kArgs;
  run.user = 65534;
  auto before = output_stamps(dir.path());
  KorvelResult got = run_korvel(dir.path(), run);
  EXPECT_EQ(0, got.status);
  EXPECT_EQ(kOutput, got.output);
  EXPECT_EQ(std::vector<std::string>(),
            changed(before, output_stamps(dir.path())));

  const Inputs one_row_changed = {{"4", "2", "3"}, "render #.dat\n"};
  write_file("p.arr", array_text(one_row_changed));
  got = run_korvel(dir.path(), run);
  EXPECT_EQ(10, got.status);
  EXPECT_EQ(kOutput.substr(0, kOutput.find("3 datafiles")) +
                "Cannot open scene-file.\nTerminating...\n",
            got.output);
  EXPECT_EQ(std::vector<std::string>(),
            changed(before, output_stamps(dir.path())));
}

// A scene file whose path, its links resolved, is longer than a path may
// be when given whole, is compared as any other and left as it is.
TEST(RerunTest, AnUnchangedSceneFileFarDownLinksIsLeftAsItIs) {
  ScopedTempDir dir;
  const std::string part(200, 'f');
  const int here = ::open(".", O_PATH | O_DIRECTORY);
  ASSERT_GE(here, 0);
  ASSERT_EQ(0, ::symlink(make_deep_folders(here, part, 3000).c_str(), "a"));
  const int inner = ::open("a", O_PATH | O_DIRECTORY);
  ASSERT_GE(inner, 0);
  ASSERT_EQ(
      0, ::symlinkat(make_deep_folders(inner, part, 3000).c_str(), inner, "b"));
  ::close(inner);
  ::close(here);
  write_file("d.dat", "x = #x#;\n");
  write_file("d.arr", "x, 1\n2\n");
  KorvelRun run;
  run.args = {"/Dd", "/Ad", "/C1", "/Oa/b/o"};
  ASSERT_EQ(0, run_korvel(dir.path(), run).status);
  struct stat first;
  ASSERT_EQ(0, ::stat("a/b/o1.dat", &first));
  ASSERT_EQ(0, run_korvel(dir.path(), run).status);
  struct stat again;
  ASSERT_EQ(0, ::stat("a/b/o1.dat", &again));
  EXPECT_EQ(first.st_ino, again.st_ino);
}

}  // namespace

}  // namespace korvel
