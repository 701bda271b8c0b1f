// script_generator: the new script from the old one, and the prompt.
#include "korvel/script_generator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "korvel/command_line.h"
#include "test_util.h"

namespace korvel {

namespace {

using namespace std::string_view_literals;

// Runs the ScriptGenerator on `ctx` with `in` as standard input: how it
// ended and all it printed on standard output.
Outcome generate(RunContext& ctx, ByteReader& in) {
  return capture([&](std::ostream& out) {
    // Standard error is dropped when the capture ends; the tests see standard output and the
    // status only.
    std::ostringstream err;
    Console console{out, err, in};
    // An empty RunFiles knows of no data-file, scene-file or manifest that the new script could
    // replace.
    run_script_generator(ctx, console, RunFiles());
  });
}

struct ScriptCase {
  const char* what;
  const char* old_script;
  int scene_count;
  // With 2, scene 1 is named ball01.
  int add_null;
  // Null where only the first two lines are checked, not the whole script.
  const char* new_script;
  const char* output;
};

// Copies are joined with nothing between them, so an old script without a line end gives one long
// line. With no scene the new script is empty and the warning about marks is not printed. A 0xFF
// byte held in a signed char equals -1, the usual end-of-file value, so it must not end the
// copying. Its literal is split because the `ba` of "ball1" would otherwise be read as more hex
// digits.
const ScriptCase kScripts[] = {
    {"one copy per scene", "render #.dat\n", 3, 0,
     "render ball1.dat\nrender ball2.dat\nrender ball3.dat\n",
     "ScriptGenerator invoked, cooking new script file...\n"
     "Creating new script old.new\n"},
    {"leading zeros", "render #.dat\n", 10, 2, nullptr,
     "ScriptGenerator invoked, cooking new script file...\n"
     "Creating new script old.new\n"},
    {"two marks in a row, no line end", "##", 2, 0, "ball1ball1ball2ball2",
     "ScriptGenerator invoked, cooking new script file...\n"
     "Creating new script old.new\n"},
    {"no mark", "echo\n", 2, 0, "echo\necho\n",
     "ScriptGenerator invoked, cooking new script file...\n"
     "Creating new script old.new\n"
     "Warning, no REPLACE MARKs found from script file!!\n"},
    {"no scene", "echo\n", 0, 0, "",
     "ScriptGenerator invoked, cooking new script file...\n"
     "Creating new script old.new\n"},
    {"0xFF is copied", "\xff#\n", 1, 0,
     "\xff"
     "ball1\n",
     "ScriptGenerator invoked, cooking new script file...\n"
     "Creating new script old.new\n"},
};

TEST(ScriptGeneratorTest, RepeatsTheOldScriptForEveryScene) {
  for (const ScriptCase& c : kScripts) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    write_file("old.bat", c.old_script);
    RunContext ctx;
    ctx.script_name = "old";
    ctx.naming.output_name = "ball";
    set_scene_count(ctx, c.scene_count);
    ctx.naming.add_null = c.add_null;
    StringByteReader in("");
    Outcome got = generate(ctx, in);
    EXPECT_EQ(-1, got.status);
    EXPECT_EQ(c.output, got.output);
    std::string written = folder_contents(".")["old.new"];
    if (c.new_script) {
      EXPECT_EQ(c.new_script, written);
    } else {
      // A position of 0 means the script begins with these two lines.
      EXPECT_EQ(0u, written.find("render ball01.dat\nrender ball02.dat\n"));
    }
  }
}

// Three failures in one folder, each step removing the cause of the one before: no old script,
// then an empty one, then a new script that cannot be opened.
TEST(ScriptGeneratorTest, FailuresEndTheRun) {
  ScopedTempDir dir;
  RunContext ctx;
  ctx.script_name = "old";
  set_scene_count(ctx, 1);
  StringByteReader in("");
  Outcome got = generate(ctx, in);
  EXPECT_EQ(-3, got.status);
  EXPECT_EQ(
      "ScriptGenerator invoked, cooking new script file...\n"
      "Cannot open old script file.\nTerminating...\n",
      got.output);
  write_file("old.bat", "");
  got = generate(ctx, in);
  EXPECT_EQ(1, got.status);
  EXPECT_EQ(
      "ScriptGenerator invoked, cooking new script file...\n"
      "Empty script-file...Terminating...\n",
      got.output);
  // Now the old script has content, so the run gets as far as opening old.new, where a folder is
  // in the way. "Creating new script" is printed before that open fails.
  write_file("old.bat", "#\n");
  ASSERT_EQ(0, ::mkdir("old.new", 0755));
  got = generate(ctx, in);
  EXPECT_EQ(-3, got.status);
  EXPECT_EQ(
      "ScriptGenerator invoked, cooking new script file...\n"
      "Creating new script old.new\n"
      "Cannot open file for new script.\nTerminating...\n",
      got.output);
}

struct PromptCase {
  const char* what;
  // A view and not a C string, since the typed text may hold NUL bytes; its literals need the `sv`
  // suffix to keep their full length.
  std::string_view typed;
  const char* name;
  int next;              // the byte left for the editor
  const char* messages;  // between the prompt and "Creating new script"
};

// The ninth byte is left unread when eight have been taken, so `i` comes next. A NUL byte is used
// up like a line end: after "b.dat" the next byte is the dot behind it.
const PromptCase kPrompts[] = {
    {"at most eight bytes", "abcdefghij\n", "abcdefgh", 'i', ""},
    {"a NUL byte ends the name as a line end does", "b.dat\0.x\n"sv, "b.dat",
     '.', ""},
    {"a NUL byte first gives the default name", "\0x"sv, "script", 'x',
     "Using default name 'script'\n"},
};

TEST(ScriptGeneratorTest, PromptReadsANameUpToALineEndOrANulByte) {
  for (const PromptCase& c : kPrompts) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    // The old script must exist under the name the prompt will yield, or the run would end with
    // -3.
    write_file(std::string(c.name) + ".bat", "#\n");
    RunContext ctx;
    set_scene_count(ctx, 1);
    ctx.naming.output_name = "b";
    StringByteReader in{std::string(c.typed)};
    Outcome got = generate(ctx, in);
    EXPECT_EQ(-1, got.status);
    EXPECT_EQ(c.name, ctx.script_name);
    // Reads on from the same reader after the run, which shows how many bytes the prompt took.
    EXPECT_EQ(c.next, in.get());
    EXPECT_EQ(
        std::string("ScriptGenerator invoked, cooking new script file...\n"
                    "Give name for script, no extension:") +
            c.messages + "Creating new script " + c.name + ".new\n",
        got.output);
    EXPECT_EQ("b1\n", folder_contents(".")[std::string(c.name) + ".new"]);
  }
}

// A new script of several write chunks (about 3.5 MB) is compared piece by
// piece with the file that is there: kept only when every byte matches.
TEST(ScriptGeneratorTest, ExistingNewScriptKeptOnlyWhenItHoldsEveryByte) {
  ScopedTempDir dir;
  // A line has 113 bytes besides its mark, so 30000 copies come to at least 3390000 bytes, above
  // the 3145728 asserted below.
  const std::string line = "render #.dat " + std::string(100, '-') + "\n";
  write_file("old.bat", line);
  RunContext ctx;
  ctx.script_name = "old";
  ctx.naming.output_name = "f";
  set_scene_count(ctx, 30000);
  StringByteReader in("");
  // The first run makes the script that the cases below are measured against.
  ASSERT_EQ(-1, generate(ctx, in).status);
  const std::string script = folder_contents(".")["old.new"];
  ASSERT_GT(script.size(), 3u << 20);
  ASSERT_EQ(0u, script.find("render f1.dat -"));
  struct Existing {
    const char* what;
    std::string text;
    bool kept;
  };
  std::string last_differs = script;
  last_differs.back() = 'x';
  std::string middle_differs = script;
  // Flipping one bit gives a different byte whatever stands in the middle.
  middle_differs[script.size() / 2] ^= 1;
  // The last two cases agree with the new script up to the shorter one's end, so only a comparison
  // that minds the length tells them apart.
  const Existing existing[] = {
      {"the same bytes", script, true},
      {"the last byte differs", last_differs, false},
      {"a byte in the middle differs", middle_differs, false},
      {"one byte more", script + "\n", false},
      {"one byte less", script.substr(0, script.size() - 1), false},
  };
  for (const Existing& e : existing) {
    SCOPED_TRACE(e.what);
    write_file("old.new", e.text);
    // Taken after write_file, so that a change of inode can only come from the generator: the same
    // inode means the file was left in place, another that a new one took its name.
    const auto before = inode_of("old.new");
    EXPECT_EQ(-1, generate(ctx, in).status);
    EXPECT_EQ(e.kept, before == inode_of("old.new"));
    // Compared with == inside EXPECT_TRUE, so that a failure does not print megabytes of script.
    EXPECT_TRUE(script == folder_contents(".")["old.new"]);
  }
}

TEST(CheckNewScriptTargetTest, ALinkMadeAfterTheOpenIsRefusedAtWriting) {
  struct LateLink {
    const char* target;
    const char* output;
  };
  const LateLink cases[] = {
      {"d.dat",
       "New script s.new would replace the data-file.\nTerminating...\n"},
      {"s.bat",
       "New script s.new would replace the old script.\nTerminating...\n"},
      {"o1.dat",
       "New script s.new would replace a scene-file.\nTerminating...\n"},
      {"m.tsv",
       "New script s.new would replace the manifest.\nTerminating...\n"},
  };
  for (const LateLink& c : cases) {
    SCOPED_TRACE(c.target);
    ScopedTempDir dir;
    write_file("d.dat", "data");
    write_file("s.bat", "script");
    write_file("o1.dat", "scene 1");
    write_file("m.tsv", "manifest");
    // The data-file and the old script are known by the identity of the file, the scene-file and
    // the manifest by their location. All are looked up before the link exists.
    RunFiles files;
    files.data = find_output("d.dat")->file;
    files.scenes.add(find_output("o1.dat")->location, 1);
    files.manifest = find_output("m.tsv")->location;
    const FileIdentity old_script = find_output("s.bat")->file;
    // ASSERT macros return from the function they stand in, so this lambda must return void.
    Outcome got = capture([&](std::ostream&) {
      OutputFile file;
      // The check passes at this open, as s.new does not exist yet. It is kept by the file and has
      // to refuse the link at commit.
      ASSERT_TRUE(file.open("s.new", [&](const OutputTarget& target) {
        check_new_script_target("s.new", target, old_script, files);
      }));
      ASSERT_TRUE(file.write("new script"));
      // symlink fails on a name that is taken, so its success also shows that the text written so
      // far is not yet under s.new.
      ASSERT_EQ(0, ::symlink(c.target, "s.new"));
      file.commit();
    });
    EXPECT_EQ(-3, got.status);
    EXPECT_EQ(c.output, got.output);
    // The target keeps its bytes, the link stays, and no half-made file is left in the folder.
    const std::map<std::string, std::string> want = {
        {"d.dat", "data"},
        {"m.tsv", "manifest"},
        {"o1.dat", "scene 1"},
        {"s.bat", "script"},
        {"s.new", std::string("(link to ") + c.target + ")"}};
    EXPECT_EQ(want, folder_contents("."));
  }
}

}  // namespace

}  // namespace korvel
