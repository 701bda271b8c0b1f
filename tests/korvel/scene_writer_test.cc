// scene_writer: scene files put together, written and checked at writing.
#include "korvel/scene_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "late_links.h"
#include "test_util.h"

namespace korvel {

namespace {

// A run of `scenes` scenes named s1.dat and on, with { } comments.
RunContext brace_run(std::int64_t scenes) {
  RunContext ctx;
  ctx.scene_count = scenes;
  ctx.naming.output_name = "s";
  ctx.syntax.comment_rule = CommentRule::marks;
  ctx.syntax.marks = {"{", "}"};
  return ctx;
}

// The `#x#` within the braces lies in a comment and is copied as it stands, while `#X#` outside
// them takes a value.
TEST(WriteScenesTest, WritesEachSceneWithItsValues) {
  ScopedTempDir dir;
  const RunContext ctx = brace_run(2);
  InputFile data;
  data.bytes = "rotate <0, #angle#, 0> { #x# stays } translate #X#";
  std::ostringstream err;
  VariableTable variables = collect_variables(ctx.syntax, data.bytes, err);
  // Drops what collect_variables printed, so that the check of `err` below speaks for write_scenes
  // alone.
  err.str("");
  // Each inner list holds one variable's values, scene by scene: `angle` is 10 then -45, so s2.dat
  // gets -45.000 and 2.500.
  const ValueTable values = value_table({{10.0f, -45.0f}, {1.0f, 2.5f}});
  RunFiles files;
  EXPECT_EQ(2, write_scenes(ctx, data, variables, values, files, err));
  EXPECT_EQ("", err.str());
  std::map<std::string, std::string> want = {
      {"s1.dat", "rotate <0, 10.000, 0> { #x# stays } translate 1.000"},
      {"s2.dat", "rotate <0, -45.000, 0> { #x# stays } translate 2.500"},
  };
  // The whole folder is compared, so a file too many fails the test just as a wrong byte does.
  EXPECT_EQ(want, folder_contents("."));
}

// Five scenes of two variables, one a text, through `ahead`; a folder at
// s<blocked>.dat when `blocked` is not 0. Returns the end's status and
// output, standard error, and every file of the folder.
struct AheadRun {
  Outcome outcome;
  std::string err;
  std::map<std::string, std::string> files;
};

AheadRun write_five_scenes(AssembleAhead ahead, int blocked) {
  ScopedTempDir dir;
  // A folder that bears the scene's file name makes opening that one file fail, while the scenes
  // before it can still be written.
  if (blocked != 0) {
    EXPECT_EQ(0,
              ::mkdir(("s" + std::to_string(blocked) + ".dat").c_str(), 0755));
  }
  const RunContext ctx = brace_run(5);
  InputFile data;
  // `#r##t##r#` puts three marks side by side with no text between them; scene 1 turns them into
  // `1.000a1.000`.
  data.bytes = "size #r# { #r# } label #t# and #r##t##r#\n";
  std::ostringstream err;
  VariableTable variables = collect_variables(ctx.syntax, data.bytes, err);
  // The rows try a negative number, a large one, an empty text and a rounding: 0.0005 is written
  // with three decimals as 0.001.
  const ValueTable values = read_array_text(
      "r/t, 5\n1 \"a\"\n2.5 \"a\"\n-3 \"bc\"\n1e9 \"\"\n0.0005 \"d\"\n",
      "a.arr", 5, variables, err, err, true);
  err.str("");
  RunFiles files;
  AheadRun run;
  // The count is printed inside the capture: a run that goes on gives "5" as its output, and one
  // that ends in write_scenes gives its messages with no count after them.
  run.outcome = capture([&](std::ostream& out) {
    out << write_scenes(ctx, data, variables, values, files, err, ahead);
  });
  run.err = err.str();
  // The folder has to be listed here, before `dir` goes out of scope.
  run.files = folder_contents(".");
  return run;
}

TEST(WriteScenesTest, ScenesMadeAheadAreTheScenesMadeInTurn) {
  const std::map<std::string, std::string> want = {
      {"s1.dat", "size 1.000 { #r# } label a and 1.000a1.000\n"},
      {"s2.dat", "size 2.500 { #r# } label a and 2.500a2.500\n"},
      {"s3.dat", "size -3.000 { #r# } label bc and -3.000bc-3.000\n"},
      {"s4.dat",
       "size 1000000000.000 { #r# } label  and "
       "1000000000.0001000000000.000\n"},
      {"s5.dat", "size 0.001 { #r# } label d and 0.001d0.001\n"},
  };
  // Both ways are held to the same `want`, so making scenes ahead may change neither bytes,
  // messages nor count.
  for (AssembleAhead ahead : {AssembleAhead::never, AssembleAhead::always}) {
    SCOPED_TRACE(ahead == AssembleAhead::always ? "ahead" : "in turn");
    const AheadRun run = write_five_scenes(ahead, 0);
    EXPECT_EQ(-1, run.outcome.status);  // the run goes on
    EXPECT_EQ("5", run.outcome.output);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(want, run.files);
  }
}

// The run in turn is checked against fixed values first and then serves as the measure for the run
// ahead. Scene 4 may already be put together when scene 3 fails to open, but no s4.dat may appear.
TEST(WriteScenesTest, AFailureAtASceneMadeAheadLeavesTheScenesBeforeIt) {
  const AheadRun in_turn = write_five_scenes(AssembleAhead::never, 3);
  const AheadRun ahead = write_five_scenes(AssembleAhead::always, 3);
  EXPECT_EQ(10, in_turn.outcome.status);
  EXPECT_EQ("Cannot open scene-file.\nTerminating...\n",
            in_turn.outcome.output);
  // The parentheses around the vector keep the macro from splitting its braces at the commas. The
  // names come out of a map and so are sorted; the slash marks s3.dat as the folder made
  // beforehand.
  EXPECT_EQ((std::vector<std::string>{"s1.dat", "s2.dat", "s3.dat/"}), [&] {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : in_turn.files) {
      names.push_back(name);
    }
    return names;
  }());
  EXPECT_EQ(in_turn.outcome.status, ahead.outcome.status);
  EXPECT_EQ(in_turn.outcome.output, ahead.outcome.output);
  EXPECT_EQ(in_turn.err, ahead.err);
  EXPECT_EQ(in_turn.files, ahead.files);
}

// The two names differ but lead to one file, so comparing names would not find the clash. The
// message gives the name of the later scene, s2.dat.
TEST(CheckSceneFilesTest, HardLinksAreOneFile) {
  ScopedTempDir dir;
  write_file("s1.dat", "old");
  ASSERT_EQ(0, ::link("s1.dat", "s2.dat"));
  RunContext ctx;
  ctx.scene_count = 2;
  ctx.naming.output_name = "s";
  RunFiles files;
  Outcome got = capture([&](std::ostream&) { check_scene_files(ctx, files); });
  EXPECT_EQ(10, got.status);
  EXPECT_EQ("Scenes 1 and 2 would both be written to s2.dat.\nTerminating...\n",
            got.output);
}

TEST(WriteScenesTest, RecordsWhereEachSceneFileWent) {
  ScopedTempDir dir;
  write_file("s1.dat", "old");
  RunContext ctx;
  ctx.scene_count = 2;
  ctx.naming.output_name = "s";
  InputFile data;
  data.bytes = "same";
  RunFiles files;
  std::ostringstream err;
  // The data holds no marks, so empty tables of variables and values are enough.
  ASSERT_EQ(2,
            write_scenes(ctx, data, VariableTable(), ValueTable(), files, err));
  // A scene file is looked up by the device and inode of its folder plus its name, not by the
  // inode of the file itself. This holds for s1.dat, which was there before, as for s2.dat, which
  // was not.
  struct stat folder;
  ASSERT_EQ(0, ::stat(".", &folder));
  for (std::int64_t scene : {1, 2}) {
    const std::string name = "s" + std::to_string(scene) + ".dat";
    EXPECT_EQ(scene, files.scenes.find({folder.st_dev, folder.st_ino, name}));
  }
  EXPECT_FALSE(files.scenes.find({folder.st_dev, folder.st_ino, "s3.dat"}));
}

// What o3.dat is linked to, and the message expected for it. The last row is worded otherwise
// because its target is the file of scene 1, so two scenes clash.
const LateLinkCase kLateLinks[] = {
    {"d.dat",
     "Scene-file o3.dat would replace the data-file.\nTerminating...\n"},
    {"a.arr",
     "Scene-file o3.dat would replace the array-file.\nTerminating...\n"},
    {"s.bat",
     "Scene-file o3.dat would replace the old script.\nTerminating...\n"},
    {"o1.dat",
     "Scenes 1 and 3 would both be written to o1.dat.\nTerminating...\n"},
};

TEST(CheckSceneTargetTest, ALinkMadeAfterTheEarlyCheckIsRefusedAtWriting) {
  check_late_links(kLateLinks, "o3.dat",
                   [](const OutputTarget& target, const RunFiles& files) {
                     // The 3 is the number of the scene being written, which comes back in "Scenes
                     // 1 and 3"; the name has to match the one in the table's messages.
                     check_scene_target("o3.dat", 3, target, files);
                   });
}

}  // namespace

}  // namespace korvel
