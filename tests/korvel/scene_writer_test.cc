// scene_writer: scene files put together, written and checked at writing.
#include "korvel/scene_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/value_text.h"
#include "test_util.h"

namespace korvel {

namespace {

// Every reference replaced, one at a time, with `decimals` decimals; no
// comments.
std::string substituted(const std::string& data, const VariableTable& variables,
                        const ValueTable& values, std::int64_t scene,
                        int decimals) {
  std::string text;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '#') {
      text += data[i];
      continue;
    }
    std::size_t close = data.find('#', i + 1);
    std::size_t v =
        variables.find_variable(data.substr(i + 1, close - i - 1)).value();
    const float value = values.value(v, scene);
    if (ValueTable::is_text(value)) {
      text += values.text(value);
    } else {
      append_value_text(value, decimals, text);
    }
    i = close;
  }
  return text;
}

std::string letters(std::size_t length, std::size_t seed) {
  std::string text(length, ' ');
  for (std::size_t k = 0; k < length; ++k) {
    text[k] = static_cast<char>('a' + (k * 7 + seed) % 26);
  }
  return text;
}

struct AssemblyCase {
  const char* what;
  std::string data;
};

// Value texts of 1 to 50 bytes (no decimals to nine), so the scene's offset
// from the data drifts by up to 46 bytes a reference, and with nine decimals
// most texts are longer than a slot.
const std::vector<float> kColumn = {1.0f,    -2.5f, 1e20f,
                                    FLT_MAX, -0.0f, -FLT_MAX};

std::vector<AssemblyCase> assembly_cases() {
  std::string long_runs;
  for (int k = 0; k < 300; ++k) long_runs += letters(2048 + k % 7, k) + "#a#";
  std::string mixed = "#b#";
  for (int k = 0; k < 60; ++k) {
    mixed += letters(k % 3 == 0 ? 5000 : k % 40, k) + (k % 2 ? "#a#" : "#b#");
  }
  return {
      {"runs that stay in the data", long_runs},
      {"short and long runs, references back to back",
       mixed + "#a##b#" + letters(2047, 1) + "#a#" + letters(2048, 2)},
      {"a data shorter than one short copy", "x#a#y"},
      {"references only", "#a##b##a#"},
      {"a long run last", "#b#" + letters(9000, 3)},
  };
}

TEST(SceneAssemblerTest, PiecesMakeTheSubstitutedText) {
  const ValueTable values = value_table(
      {kColumn, std::vector<float>(kColumn.rbegin(), kColumn.rend())});
  for (const AssemblyCase& c : assembly_cases()) {
    std::ostringstream out;
    const VariableTable variables =
        collect_variables(SceneSyntax(), c.data, out);
    for (int decimals : {3, 0, 9}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(decimals) +
                   " decimals");
      SceneAssembler assembler(c.data, variables, decimals);
      std::string text;
      for (std::int64_t scene = 1; scene <= 6; ++scene) {
        EXPECT_EQ(substituted(c.data, variables, values, scene, decimals),
                  assembler.assemble(values, scene, text))
            << "scene " << scene;
      }
    }
  }
}

// Texts around the lengths where the writer changes how it keeps them (a
// slot, a long text, a length beyond a byte), beside numbers in one column.
TEST(SceneAssemblerTest, TextsStandAsTheyAreBesideNumbers) {
  ValueTable values;
  std::vector<float> texts;
  for (std::size_t length : {0, 1, 16, 17, 254, 255, 256, 70000}) {
    texts.push_back(values.add_text(letters(length, length)));
    texts.push_back(static_cast<float>(length) / 8);
  }
  texts.push_back(values.add_text(std::string("\0\"\\\xff\r\n", 6)));
  ValueTable table =
      value_table({texts, std::vector<float>(texts.rbegin(), texts.rend())});
  table.text_bytes = values.text_bytes;
  table.text_ends = values.text_ends;
  values = std::move(table);
  for (const AssemblyCase& c : assembly_cases()) {
    SCOPED_TRACE(c.what);
    std::ostringstream out;
    const VariableTable variables =
        collect_variables(SceneSyntax(), c.data, out);
    SceneAssembler assembler(c.data, variables);
    std::string text;
    for (std::int64_t scene = 1;
         scene <= static_cast<std::int64_t>(texts.size()); ++scene) {
      EXPECT_EQ(substituted(c.data, variables, values, scene, 3),
                assembler.assemble(values, scene, text))
          << "scene " << scene;
    }
  }
}

// A run of `scenes` scenes named s1.dat and on, with { } comments.
RunContext brace_run(std::int64_t scenes) {
  RunContext ctx;
  ctx.scene_count = scenes;
  ctx.naming.output_name = "s";
  ctx.syntax.comment_rule = CommentRule::marks;
  ctx.syntax.marks = {"{", "}"};
  return ctx;
}

TEST(WriteScenesTest, WritesEachSceneWithItsValues) {
  ScopedTempDir dir;
  const RunContext ctx = brace_run(2);
  InputFile data;
  data.bytes = "rotate <0, #angle#, 0> { #x# stays } translate #X#";
  std::ostringstream err;
  VariableTable variables = collect_variables(ctx.syntax, data.bytes, err);
  err.str("");
  const ValueTable values = value_table({{10.0f, -45.0f}, {1.0f, 2.5f}});
  RunFiles files;
  EXPECT_EQ(2, write_scenes(ctx, data, variables, values, files, err));
  EXPECT_EQ("", err.str());
  std::map<std::string, std::string> want = {
      {"s1.dat", "rotate <0, 10.000, 0> { #x# stays } translate 1.000"},
      {"s2.dat", "rotate <0, -45.000, 0> { #x# stays } translate 2.500"},
  };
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
  if (blocked != 0) {
    EXPECT_EQ(0,
              ::mkdir(("s" + std::to_string(blocked) + ".dat").c_str(), 0755));
  }
  const RunContext ctx = brace_run(5);
  InputFile data;
  data.bytes = "size #r# { #r# } label #t# and #r##t##r#\n";
  std::ostringstream err;
  VariableTable variables = collect_variables(ctx.syntax, data.bytes, err);
  const ValueTable values = read_array_text(
      "r/t, 5\n1 \"a\"\n2.5 \"a\"\n-3 \"bc\"\n1e9 \"\"\n0.0005 \"d\"\n",
      "a.arr", 5, variables, err, err, true);
  err.str("");
  RunFiles files;
  AheadRun run;
  run.outcome = capture([&](std::ostream& out) {
    out << write_scenes(ctx, data, variables, values, files, err, ahead);
  });
  run.err = err.str();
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
  for (AssembleAhead ahead : {AssembleAhead::never, AssembleAhead::always}) {
    SCOPED_TRACE(ahead == AssembleAhead::always ? "ahead" : "in turn");
    const AheadRun run = write_five_scenes(ahead, 0);
    EXPECT_EQ(-1, run.outcome.status);  // the run goes on
    EXPECT_EQ("5", run.outcome.output);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(want, run.files);
  }
}

TEST(WriteScenesTest, AFailureAtASceneMadeAheadLeavesTheScenesBeforeIt) {
  const AheadRun in_turn = write_five_scenes(AssembleAhead::never, 3);
  const AheadRun ahead = write_five_scenes(AssembleAhead::always, 3);
  EXPECT_EQ(10, in_turn.outcome.status);
  EXPECT_EQ("Cannot open scene-file.\nTerminating...\n",
            in_turn.outcome.output);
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
  ASSERT_EQ(2,
            write_scenes(ctx, data, VariableTable(), ValueTable(), files, err));
  struct stat folder;
  ASSERT_EQ(0, ::stat(".", &folder));
  for (std::int64_t scene : {1, 2}) {
    const std::string name = "s" + std::to_string(scene) + ".dat";
    EXPECT_EQ(scene, files.scenes.find({folder.st_dev, folder.st_ino, name}));
  }
  EXPECT_FALSE(files.scenes.find({folder.st_dev, folder.st_ino, "s3.dat"}));
}

// A link made at scene 3's name after its file was opened, before it is
// renamed into place, and the message that the check at writing gives.
struct LateLinkCase {
  const char* target;
  const char* output;
};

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

// Writes `name` through an OutputFile checked by `check` and, after the
// open, makes it a link to each case's target: the commit must refuse it.
template <std::size_t N, typename Check>
void check_late_links(const LateLinkCase (&cases)[N], const std::string& name,
                      Check check) {
  for (const LateLinkCase& c : cases) {
    SCOPED_TRACE(c.target);
    ScopedTempDir dir;
    const std::map<std::string, std::string> inputs = {{"a.arr", "array"},
                                                       {"d.dat", "data"},
                                                       {"o1.dat", "scene 1"},
                                                       {"s.bat", "script"}};
    for (const auto& [file, text] : inputs) write_file(file, text);
    RunFiles files;
    files.data = identity_of("d.dat");
    files.array = identity_of("a.arr");
    files.old_script = identity_of("s.bat");
    std::optional<OutputTarget> first = find_output("o1.dat");
    ASSERT_TRUE(first);
    files.scenes.add(first->location, 1);
    Outcome got = capture([&](std::ostream&) {
      OutputFile file;
      ASSERT_TRUE(file.open(
          name, [&](const OutputTarget& target) { check(target, files); }));
      ASSERT_TRUE(file.write("output"));
      ASSERT_EQ(0, ::symlink(c.target, name.c_str()));
      file.commit();
    });
    EXPECT_EQ(10, got.status);
    EXPECT_EQ(c.output, got.output);
    std::map<std::string, std::string> want = inputs;
    want[name] = std::string("(link to ") + c.target + ")";
    EXPECT_EQ(want, folder_contents("."));
  }
}

TEST(CheckSceneTargetTest, ALinkMadeAfterTheEarlyCheckIsRefusedAtWriting) {
  check_late_links(kLateLinks, "o3.dat",
                   [](const OutputTarget& target, const RunFiles& files) {
                     check_scene_target("o3.dat", 3, target, files);
                   });
}

const LateLinkCase kManifestLateLinks[] = {
    {"d.dat", "Manifest m.tsv would replace the data-file.\nTerminating...\n"},
    {"a.arr", "Manifest m.tsv would replace the array-file.\nTerminating...\n"},
    {"s.bat", "Manifest m.tsv would replace the old script.\nTerminating...\n"},
    {"o1.dat", "Manifest m.tsv would replace a scene-file.\nTerminating...\n"},
};

TEST(CheckManifestTargetTest, ALinkMadeAfterTheEarlyCheckIsRefusedAtWriting) {
  check_late_links(kManifestLateLinks, "m.tsv",
                   [](const OutputTarget& target, const RunFiles& files) {
                     check_manifest_target("m.tsv", target, files);
                   });
}

}  // namespace

}  // namespace korvel
