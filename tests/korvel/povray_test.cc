// The bundled animations rendered for real, one job per core: Korvel writes
// the scene files and a script from examples/ (textures from a text column
// among them), and POV-Ray must leave one valid PNG of the requested size
// per frame, the frames differing exactly where their scene files do; with
// the makefile of rules.bat, a second Korvel run after one row of the array
// file changed must let make render that frame alone, and with the fragment
// of korvel-status the frames of a changed include file alone. The README's
// recipe for the frames left renders, with GNU parallel and with make,
// exactly a frame cut short and one whose row changed; examples/animation.mk
// runs each step of the chain only when its inputs changed, each program's
// runs counted by a wrapper. Skipped when povray (or make, GNU parallel,
// ffmpeg) is not on PATH.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "expected_texts.h"
#include "render_util.h"
#include "test_util.h"

namespace korvel {

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 24;
// The size render.bat, orbit.bat and rules.bat ask for with +W160 +H120.
constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 120;

// One bundled animation: its files in examples/, the command line that
// makes its scene files and script, and what Korvel prints.
struct Example {
  std::vector<std::string> files;
  std::vector<std::string> args;
  std::string transcript;
  std::string base;             // the frames are base01 ... baseNN
  std::string scene_extension;  // of the scene files: base01.dat ...
  int frames;
  std::string old_script;
  std::string new_script;
};

std::string frame_name(const Example& example, int frame,
                       const char* extension) {
  std::string number = std::to_string(frame);
  if (number.size() < 2) number = "0" + number;
  return example.base + number + extension;
}

// Runs Korvel on the example in the current folder, checks what it printed
// and the new script, renders the new script's lines side by side, one per
// core, and checks each frame: one valid PNG of the requested size, the
// frames differing exactly where their scene files do.
void check_example(const Example& example) {
  const std::string examples = KORVEL_SOURCE_DIR "/examples/";
  for (const std::string& name : example.files)
    fs::copy_file(examples + name, name);

  std::vector<std::string> args = {KORVEL_BINARY};
  args.insert(args.end(), example.args.begin(), example.args.end());
  ASSERT_EQ(0, run(args, "korvel.log"));
  EXPECT_EQ(example.transcript, read_file("korvel.log"));

  // One copy of the old script per frame, each '#' the frame's base name.
  const std::string old_script = read_file(example.old_script);
  std::string script;
  for (int frame = 1; frame <= example.frames; ++frame) {
    for (char c : old_script) {
      if (c == '#') {
        script += frame_name(example, frame, "");
      } else {
        script += c;
      }
    }
  }
  ASSERT_EQ(script, read_file(example.new_script));

  // The lines of the new script side by side, as the README says.
  const int status = run({"xargs", "-d", "\\n", "-n", "1", "-P",
                          std::to_string(cores()), "sh", "-c"},
                         "render.log", example.new_script);
  ASSERT_EQ(0, status) << read_file("render.log");
  // POV-Ray's banners went to each frame's log: xargs showed nothing.
  EXPECT_EQ("", read_file("render.log"));

  std::vector<std::string> scenes;
  std::vector<std::string> images;
  for (int frame = 1; frame <= example.frames; ++frame) {
    SCOPED_TRACE(frame_name(example, frame, ".png"));
    scenes.push_back(
        read_file(frame_name(example, frame, example.scene_extension.c_str())));
    ASSERT_TRUE(fs::is_regular_file(frame_name(example, frame, ".png")))
        << read_file("render.log");
    Png png = parse_png(read_file(frame_name(example, frame, ".png")));
    ASSERT_EQ("", png.problem);
    EXPECT_EQ(kWidth, png.width);
    EXPECT_EQ(kHeight, png.height);
    EXPECT_NE(std::string::npos, read_file(frame_name(example, frame, ".log"))
                                     .find("Persistence of Vision"));
    images.push_back(png.image_data);
  }
  // PNG encoding is deterministic, so equal pixels give equal image data and
  // different pixels different data. The ball holds its last frame, so
  // both directions are tried.
  for (int a = 0; a < example.frames; ++a) {
    for (int b = a + 1; b < example.frames; ++b) {
      SCOPED_TRACE(frame_name(example, a + 1, "") + " and " +
                   frame_name(example, b + 1, ""));
      EXPECT_EQ(scenes[a] == scenes[b], images[a] == images[b]);
    }
  }
}

TEST(PovrayTest, ExampleRendersEveryFrame) {
  if (find_on_path("povray").empty())
    GTEST_SKIP() << "povray is not installed (not on PATH)";
  ScopedTempDir dir;
  check_example({{"bounce.dat", "bounce.arr", "render.bat"},
                 {"/Dbounce", "/Abounce", "/C24", "/NA", "/IVORT", "/Srender"},
                 "Data-name:bounce.dat\n"
                 "Arrayfile:bounce.arr\n"
                 "Number of scenes requested:24\n"
                 "add_null = 2\n"
                 "Using VORT comment marks...\n"
                 "Script-name:render.bat\n" +
                     scans(5, 3) +
                     "\n"
                     "24 datafiles generated.\n"
                     "ScriptGenerator invoked, cooking new script file...\n"
                     "Creating new script render.new\n",
                 "bounce",
                 ".dat",
                 kFrames,
                 "render.bat",
                 "render.new"});
}

// The scene written with POV-Ray's directives, comments and a string: its
// scene files keep every '#' and every comment, and it renders as the
// first example does.
TEST(PovrayTest, SceneWithDirectivesRendersEveryFrame) {
  if (find_on_path("povray").empty())
    GTEST_SKIP() << "povray is not installed (not on PATH)";
  const Example orbit = {
      {"orbit.dat", "orbit.arr", "orbit.bat"},
      {"/Dorbit", "/Aorbit", "/C12", "/NA", "/R@", "/P", "/Sorbit"},
      "Data-name:orbit.dat\n"
      "Arrayfile:orbit.arr\n"
      "Number of scenes requested:12\n"
      "add_null = 2\n"
      "Replace-mark:@\n"
      "Using POV-Ray comment rules...\n"
      "Script-name:orbit.bat\n" +
          scans(4, 3) +
          "\n"
          "12 datafiles generated.\n"
          "ScriptGenerator invoked, cooking new script file...\n"
          "Creating new script orbit.new\n",
      "orbit",
      ".dat",
      12,
      "orbit.bat",
      "orbit.new"};
  ScopedTempDir dir;
  check_example(orbit);

  // Frame 4 (spin 180, inner 270, lift 3.5) is the data with its four
  // references outside comments replaced, and nothing else changed.
  std::string want = read_file("orbit.dat");
  for (auto [reference, value] :
       {std::pair<std::string, std::string>{"= @lift@;", "= 3.500;"},
        {"? @inner@ : @spin@)", "? 270.000 : 180.000)"},
        {"\"spin @spin@ //", "\"spin 180.000 //"}}) {
    std::size_t at = want.find(reference);
    ASSERT_NE(std::string::npos, at) << reference;
    want.replace(at, reference.size(), value);
  }
  EXPECT_EQ(want, read_file("orbit04.dat"));
}

// A texture and a label from text columns: each frame's scene holds its
// row's texts as they stand, and the frames differ exactly where the
// scenes do, so where the texts or the turn do (frame 10 is frame 1).
TEST(PovrayTest, TextColumnsChangeTheTexture) {
  if (find_on_path("povray").empty())
    GTEST_SKIP() << "povray is not installed (not on PATH)";
  const Example stones = {
      {"stones.dat", "stones.arr", "stones.bat"},
      {"/Dstones", "/Astones", "/C10", "/NA", "/R@", "/P", "/Sstones",
       "--text"},
      "Data-name:stones.dat\n"
      "Arrayfile:stones.arr\n"
      "Number of scenes requested:10\n"
      "add_null = 2\n"
      "Replace-mark:@\n"
      "Using POV-Ray comment rules...\n"
      "Script-name:stones.bat\n" +
          scans(3, 3) +
          "\n"
          "10 datafiles generated.\n"
          "ScriptGenerator invoked, cooking new script file...\n"
          "Creating new script stones.new\n",
      "stones",
      ".dat",
      10,
      "stones.bat",
      "stones.new"};
  ScopedTempDir dir;
  check_example(stones);

  std::string want = read_file("stones.dat");
  for (auto [reference, value] : {std::pair<std::string, std::string>{
                                      "{ @stone@ scale", "{ T_Grnt0 scale"},
                                  {"<0, @turn@, 0>", "<0, 30.000, 0>"},
                                  {"\"@label@\"", "\"Granite 0\""}}) {
    std::size_t at = want.find(reference);
    ASSERT_NE(std::string::npos, at) << reference;
    want.replace(at, reference.size(), value);
  }
  EXPECT_EQ(want, read_file("stones08.dat"));
  EXPECT_EQ(read_file("stones01.dat"), read_file("stones10.dat"));
}

// The README's example written with long options: the scene files go into
// a folder through a template, named .pov, and the count is the array
// file's; the script's '#' is each scene's name without its extension.
TEST(PovrayTest, TemplateWritesAndRendersIntoAFolder) {
  if (find_on_path("povray").empty())
    GTEST_SKIP() << "povray is not installed (not on PATH)";
  const Example orbit = {
      {"orbit.dat", "orbit.arr", "orbit-frames.sh"},
      {"--data=orbit.dat", "--array=orbit.arr", "--count=all", "--mark=@",
       "--comments=povray", "--output=frames/orbit%02d.pov",
       "--script=orbit-frames.sh"},
      "Data-name:orbit.dat\n"
      "Arrayfile:orbit.arr\n"
      "Number of scenes requested:all\n"
      "Replace-mark:@\n"
      "Using POV-Ray comment rules...\n"
      "Output-template:frames/orbit%02d.pov\n"
      "Script-name:orbit-frames.sh\n" +
          scans(4, 3) +
          "\n"
          "12 datafiles generated.\n"
          "ScriptGenerator invoked, cooking new script file...\n"
          "Creating new script orbit-frames.new\n",
      "frames/orbit",
      ".pov",
      12,
      "orbit-frames.sh",
      "orbit-frames.new"};
  ScopedTempDir dir;
  fs::create_directory("frames");
  check_example(orbit);
  // The same scenes as the letter options write, under other names.
  ASSERT_EQ(
      0, run({KORVEL_BINARY, "/Dorbit", "/Aorbit", "/C12", "/NA", "/R@", "/P"},
             "korvel.log"));
  for (int frame = 1; frame <= 12; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(read_file(frame_name(orbit, frame, ".pov")),
              read_file(std::string(frame < 10 ? "orbit0" : "orbit") +
                        std::to_string(frame) + ".dat"));
  }
}

// The four frames of drop_run, and drop.arr with frame 3 changed.
constexpr int kMakeFrames = 4;
const std::string kDropChanged =
    "height/squash/angle, 4\n"
    "2.000  1.00  -30.0\n"
    "1.500  1.05  -27.5\n"
    "1.200  1.00   10.0\n"
    "0.000  0.80  -20.9\n";

std::string drop_name(int frame, const char* extension) {
  return "bounce" + std::to_string(frame) + extension;
}

// The stamps of the files of every frame with `extension`.
std::vector<FileStamp> stamps(const char* extension) {
  std::vector<FileStamp> all;
  for (int frame = 1; frame <= kMakeFrames; ++frame)
    all.push_back(file_stamp(drop_name(frame, extension)));
  return all;
}

TEST(PovrayTest, MakeRendersAgainOnlyTheFrameThatChanged) {
  if (find_on_path("povray").empty())
    GTEST_SKIP() << "povray is not installed (not on PATH)";
  if (find_on_path("make").empty())
    GTEST_SKIP() << "make is not installed (not on PATH)";
  ScopedTempDir dir;
  const std::vector<std::string> korvel = drop_run("rules");
  const std::string korvel_output =
      "Data-name:bounce.dat\n"
      "Arrayfile:drop.arr\n"
      "Number of scenes requested:4\n"
      "Using VORT comment marks...\n"
      "Script-name:rules.bat\n" +
      scans(5, 3) +
      "\n"
      "4 datafiles generated.\n"
      "ScriptGenerator invoked, cooking new script file...\n"
      "Creating new script rules.new\n";
  const std::vector<std::string> make = {"make", "-j" + std::to_string(cores()),
                                         "-f", "rules.new"};

  ASSERT_EQ(0, run(korvel, "korvel.log"));
  ASSERT_EQ(korvel_output, read_file("korvel.log"));
  ASSERT_EQ(0, run(make, "make.log")) << read_file("make.log");
  std::vector<std::string> images;
  for (int frame = 1; frame <= kMakeFrames; ++frame) {
    SCOPED_TRACE(drop_name(frame, ".png"));
    const std::string bytes = read_file(drop_name(frame, ".png"));
    const Png png = parse_png(bytes);
    ASSERT_EQ("", png.problem) << read_file("make.log");
    EXPECT_EQ(kWidth, png.width);
    EXPECT_EQ(kHeight, png.height);
    images.push_back(bytes);
  }
  const std::vector<FileStamp> scenes = stamps(".dat");
  const std::vector<FileStamp> frames = stamps(".png");
  const FileStamp script = file_stamp("rules.new");

  // A file's time comes from the kernel's clock tick, so without a pause a
  // scene written right after a frame could bear the frame's time.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  write_file("drop.arr", kDropChanged);
  ASSERT_EQ(0, run(korvel, "korvel.log"));
  EXPECT_EQ(korvel_output, read_file("korvel.log"));
  EXPECT_TRUE(script == file_stamp("rules.new"));
  ASSERT_EQ(0, run(make, "make.log")) << read_file("make.log");
  const std::vector<FileStamp> scenes_after = stamps(".dat");
  const std::vector<FileStamp> frames_after = stamps(".png");
  for (int frame = 1; frame <= kMakeFrames; ++frame) {
    SCOPED_TRACE(drop_name(frame, ".png"));
    const std::size_t k = static_cast<std::size_t>(frame - 1);
    const bool changed = frame == 3;
    EXPECT_EQ(changed, !(scenes[k] == scenes_after[k]));
    EXPECT_EQ(changed, !(frames[k] == frames_after[k]));
    const std::string bytes = read_file(drop_name(frame, ".png"));
    EXPECT_EQ("", parse_png(bytes).problem);
    EXPECT_EQ(changed, bytes != images[k]);
  }
  // Every frame is up to date now.
  EXPECT_EQ(0, run({"make", "-q", "-f", "rules.new"}, "make.log"))
      << read_file("make.log");
}

// The rules of rules.bat for `frames` of the drop, as Korvel writes them.
std::string rules_for(const std::vector<int>& frames) {
  const std::string rule = read_file("rules.bat");
  std::string rules;
  for (int frame : frames) {
    for (char c : rule) {
      if (c == '#') {
        rules += drop_name(frame, "");
      } else {
        rules += c;
      }
    }
  }
  return rules;
}

// video.mk renders the frames of rules.new and joins them into an H.264
// video with one picture per frame, in yuv420p at the frame rate asked;
// a makefile that leaves frames out makes a shorter video, without a gap.
TEST(PovrayTest, VideoMakefileJoinsTheFramesOfTheRules) {
  for (const char* tool : {"povray", "make", "ffmpeg", "ffprobe"}) {
    if (find_on_path(tool).empty())
      GTEST_SKIP() << tool << " is not installed (not on PATH)";
  }
  ScopedTempDir dir;
  ASSERT_EQ(0, run(drop_run("rules", {"video.mk"}), "korvel.log"))
      << read_file("korvel.log");
  ASSERT_EQ(rules_for({1, 2, 3, 4}), read_file("rules.new"));
  struct Case {
    const char* what;
    std::vector<int> frames;
  };
  const Case cases[] = {
      {"every frame of the run", {1, 2, 3, 4}},
      {"frames 2 and 4 left out", {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("rules.new", rules_for(c.frames));
    fs::remove("video.mp4");
    ASSERT_EQ(0, run({"make", "-j" + std::to_string(cores()), "-f", "video.mk",
                      "FPS=6"},
                     "make.log"))
        << read_file("make.log");
    ASSERT_TRUE(fs::is_regular_file("video.mp4")) << read_file("make.log");
    ASSERT_EQ(0, run({"ffprobe", "-v", "error", "-count_frames",
                      "-select_streams", "v:0", "-show_entries",
                      "stream=codec_name,pix_fmt,r_frame_rate,nb_read_frames",
                      "-of", "default=noprint_wrappers=1", "video.mp4"},
                     "ffprobe.log"));
    EXPECT_EQ(
        "codec_name=h264\npix_fmt=yuv420p\nr_frame_rate=6/1\n"
        "nb_read_frames=" +
            std::to_string(c.frames.size()) + "\n",
        read_file("ffprobe.log"));
  }
}

// Expects the README to hold `text` as a code block.
void expect_in_readme(const std::string& text) {
  EXPECT_NE(std::string::npos,
            read_file(KORVEL_SOURCE_DIR "/README.md").find(code_block(text)))
      << "the README does not hold, as this test runs it:\n"
      << text;
}

// Makes the folder `bin` of wrappers that stand on PATH for the programs
// the recipes run: korvel, korvel-keys, korvel-status, and povray and
// ffmpeg as found on PATH. Each adds a line to steps.txt in the folder it
// runs in, its name (povray: and the scene of its +I), then runs the
// program. Returns the environment entry PATH with `bin` first.
std::string counting_path(const std::string& bin) {
  fs::create_directory(bin);
  const std::pair<std::string, std::string> programs[] = {
      {"korvel", KORVEL_BINARY},
      {"korvel-keys", KORVEL_KEYS_BINARY},
      {"korvel-status", KORVEL_STATUS_BINARY},
      {"povray", find_on_path("povray")},
      {"ffmpeg", find_on_path("ffmpeg")}};
  for (const auto& [name, program] : programs) {
    const std::string record =
        name == "povray"
            ? "for a in \"$@\"; do case $a in +I*) echo \"povray ${a#+I}\" "
              ">> steps.txt;; esac; done\n"
            : "echo " + name + " >> steps.txt\n";
    write_file(bin + "/" + name,
               "#!/bin/sh\n" + record + "exec " + program + " \"$@\"\n");
    fs::permissions(bin + "/" + name, fs::perms::owner_all);
  }
  return "PATH=" + bin + ":" + std::getenv("PATH");
}

// The lines of steps.txt, sorted, that begin with `program` (every line
// when it is empty); removes the file.
std::string steps(const std::string& program = "") {
  const std::string lines = sorted_lines(read_file("steps.txt"));
  fs::remove("steps.txt");
  std::string kept;
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t end = lines.find('\n', at) + 1;
    if (lines.compare(at, program.size(), program) == 0)
      kept += lines.substr(at, end - at);
    at = end;
  }
  return kept;
}

// Runs the shell lines `script` with `set -e` in the current folder, with
// `env`; returns the status, its output in `log`. A run that does not end
// (a makefile that makes itself again and again) is stopped after 300 s.
int run_script(const std::string& script, const std::string& log,
               const std::vector<std::string>& env) {
  return run({"timeout", "300", "sh", "-e", "-c", script}, log, "/dev/null",
             env);
}

// The name of the example's file of `frame` with `extension`:
// bounce01.dat, bounce17.png ...
std::string bounce(int frame, const char* extension) {
  return std::string(frame < 10 ? "bounce0" : "bounce") +
         std::to_string(frame) + extension;
}

// The povray steps of `frames` of the example, sorted.
std::string bounce_renders(const std::vector<int>& frames) {
  std::string lines;
  for (int frame : frames) lines += "povray " + bounce(frame, ".dat") + "\n";
  return lines;
}

// The example's frames, 1 to 24.
std::vector<int> every_frame() {
  std::vector<int> frames;
  for (int frame = 1; frame <= kFrames; ++frame) frames.push_back(frame);
  return frames;
}

// Korvel's run of every frame of the example with the frame manifest, as
// the README's recipes begin.
const std::string kKorvelWithManifest =
    "korvel /Dbounce /Abounce /C24 /NA /IVORT /Srender --manifest=frames.tsv\n";

// The README's recipe for the frames left, `render` the line that renders
// the lines of todo.new.
std::string what_is_left(const std::string& render) {
  return kKorvelWithManifest +
         "todo=$(korvel-status --todo frames.tsv)\n"
         "if [ -n \"$todo\" ]; then\n"
         "  korvel /Dbounce /Abounce /C24 /NA /IVORT --frames=\"$todo\" "
         "--script=todo.sh\n"
         "  " +
         render +
         "\n"
         "fi\n"
         "korvel-status frames.tsv\n";
}

// The README's make recipe, the frames' rules with korvel-status' fragment
// of their dependencies, and its last two lines alone.
const std::string kMakeFragment =
    "korvel-status --make=frames.mk frames.tsv >/dev/null\n"
    "make -j\"$(nproc)\" -f rules.new -f frames.mk\n";
const std::string kMakeRecipe =
    "korvel /Dbounce /Abounce /C24 /NA /IVORT /Srules --manifest=frames.tsv\n" +
    kMakeFragment;

// The example's 24 frames rendered by `first`, shell lines; then frame 5
// cut short and frame 17's row of bounce.arr changed. After korvel's run
// of every frame, korvel-status says so and --todo names frames 5 and 17;
// the README's recipe for the frames left, todo.sh a copy of
// `todo_script` and `render` its line that renders, renders exactly those
// two, and leaves every frame done and the others as they were.
void render_what_is_left(const std::string& first, const char* todo_script,
                         const std::string& render) {
  const std::string examples = KORVEL_SOURCE_DIR "/examples/";
  for (const char* name :
       {"bounce.dat", "bounce.arr", "render.bat", "rules.bat"})
    fs::copy_file(examples + name, name);
  fs::copy_file(examples + todo_script, "todo.sh");
  const std::string here = fs::current_path().string();
  fs::create_directory("home");  // for the files GNU parallel keeps
  const std::vector<std::string> env = {counting_path(here + "/bin"),
                                        "HOME=" + here + "/home"};
  ASSERT_EQ(0, run_script(first, "first.log", env)) << read_file("first.log");
  EXPECT_EQ(bounce_renders(every_frame()), steps("povray"));
  const std::vector<std::string> status = {KORVEL_STATUS_BINARY, "frames.tsv"};
  EXPECT_EQ(0, run(status, "status.log", "/dev/null", env));
  EXPECT_EQ("done 24: 1-24\n", read_file("status.log"));
  std::vector<FileStamp> frames;
  for (int frame = 1; frame <= kFrames; ++frame)
    frames.push_back(file_stamp(bounce(frame, ".png")));

  // A file's time comes from the kernel's clock tick, so without a pause the
  // scene written again could bear its frame's time.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  fs::resize_file("bounce05.png", 1000);
  std::string array = read_file("bounce.arr");
  const std::string row17 = "0.225      1.04    10.871525\n";
  const std::size_t at = array.find(row17);
  ASSERT_NE(std::string::npos, at);
  array.replace(at, row17.size(), "0.225      1.04    40\n");
  write_file("bounce.arr", array);
  ASSERT_EQ(0, run_script(kKorvelWithManifest, "korvel.log", env))
      << read_file("korvel.log");
  EXPECT_EQ(1, run(status, "status.log", "/dev/null", env));
  EXPECT_EQ(
      "done 22: 1-4,6-16,18-24\n"
      "stale 1: 17\n"
      "  17: older than bounce17.dat\n"
      "broken 1: 5\n"
      "  5: bounce05.png is cut short (1000 bytes, no IEND)\n",
      read_file("status.log"));
  EXPECT_EQ(0, run({KORVEL_STATUS_BINARY, "--todo", "frames.tsv"}, "todo.log",
                   "/dev/null", env));
  EXPECT_EQ("5,17\n", read_file("todo.log"));
  steps();

  ASSERT_EQ(0, run_script(what_is_left(render), "left.log", env))
      << read_file("left.log");
  EXPECT_EQ(bounce_renders({5, 17}), steps("povray"));
  // todo.new: the old script once for each of the two frames.
  const std::string old_script = read_file("todo.sh");
  std::string todo;
  for (const char* name : {"bounce05", "bounce17"}) {
    for (char c : old_script) {
      if (c == '#') {
        todo += name;
      } else {
        todo += c;
      }
    }
  }
  EXPECT_EQ(todo, read_file("todo.new"));
  const std::string left = read_file("left.log");
  const std::string done = "done 24: 1-24\n";
  EXPECT_EQ(done, left.substr(left.size() - std::min(left.size(), done.size())))
      << left;
  for (int frame = 1; frame <= kFrames; ++frame) {
    SCOPED_TRACE(bounce(frame, ".png"));
    const std::string bytes = read_file(bounce(frame, ".png"));
    const Png png = parse_png(bytes);
    EXPECT_EQ("", png.problem);
    EXPECT_EQ(kWidth, png.width);
    EXPECT_EQ(kHeight, png.height);
    const bool again = frame == 5 || frame == 17;
    EXPECT_EQ(again, !(frames[frame - 1] == file_stamp(bounce(frame, ".png"))));
  }
}

// The example rendered by GNU parallel, then the frames left: the README's
// commands as they stand.
TEST(PovrayTest, ParallelRendersWhatIsLeft) {
  for (const char* tool : {"povray", "parallel"}) {
    if (find_on_path(tool).empty())
      GTEST_SKIP() << tool << " is not installed (not on PATH)";
  }
  ScopedTempDir dir;
  const std::string render = "parallel --bar < todo.new";
  expect_in_readme(what_is_left(render));
  render_what_is_left(kKorvelWithManifest + "parallel --bar < render.new\n",
                      "render.bat", render);
}

// The example rendered by make with the rules of rules.bat and the
// fragment of korvel-status, then the frames left, make's -B rendering
// the frame cut short, which make alone takes for done: the README's
// commands as they stand. Afterwards make finds every frame up to date.
TEST(PovrayTest, MakeRendersWhatIsLeft) {
  for (const char* tool : {"povray", "make"}) {
    if (find_on_path(tool).empty())
      GTEST_SKIP() << tool << " is not installed (not on PATH)";
  }
  ScopedTempDir dir;
  const std::string render = "make -B -j\"$(nproc)\" -f todo.new";
  expect_in_readme(kMakeRecipe);
  EXPECT_NE(std::string::npos,
            read_file(KORVEL_SOURCE_DIR "/README.md").find("`" + render + "`"))
      << render;
  render_what_is_left(kMakeRecipe, "rules.bat", render);
  EXPECT_EQ(
      0, run({"make", "-q", "-f", "rules.new", "-f", "frames.mk"}, "make.log"))
      << read_file("make.log");
}

// Four frames whose scenes include the file that a text column names, one
// of which includes another: the fragment names each frame's includes,
// and after a change of one, make renders exactly the frames whose scenes
// include it, directly or not.
TEST(PovrayTest, MakeFragmentRendersAgainTheFramesOfAChangedInclude) {
  for (const char* tool : {"povray", "make"}) {
    if (find_on_path(tool).empty())
      GTEST_SKIP() << tool << " is not installed (not on PATH)";
  }
  ScopedTempDir dir;
  expect_in_readme(kMakeFragment);
  fs::copy_file(KORVEL_SOURCE_DIR "/examples/rules.bat", "rules.bat");
  write_file("look.dat",
             "// A ball in the texture of the include file that @look@ "
             "names.\n"
             "#version 3.7;\n"
             "#include \"@look@\"\n"
             "camera { location <0, 1.2, -4> look_at <0, 0.6, 0> }\n"
             "light_source { <-4, 6, -5> color rgb 1 }\n"
             "plane { y, 0 pigment { color rgb 0.8 } }\n"
             "sphere { <0, 0.6, 0>, 0.6 texture { Look } "
             "rotate <0, @turn@, 0> }\n");
  write_file("look.arr",
             "look/turn, 4\n"
             "\"stone.inc\"  0\n"
             "\"stone.inc\"  30\n"
             "\"wood.inc\"   0\n"
             "\"plain.inc\"  0\n");
  const std::string stone =
      "#declare Look = texture { pigment { granite scale 0.5 } }\n";
  const std::string grain =
      "#declare Grain = pigment { wood color_map { [0 rgb <0.6, 0.4, 0.2>] "
      "[1 rgb <0.3, 0.2, 0.1>] } }\n";
  write_file("stone.inc", stone);
  write_file("wood.inc",
             "#include \"grain.inc\"\n"
             "#declare Look = texture { pigment { Grain } }\n");
  write_file("grain.inc", grain);
  write_file("plain.inc",
             "#declare Look = texture { pigment { color rgb <1, 0, 0> } }\n");
  const std::string recipe =
      "korvel /Dlook /Alook /C4 /R@ /P --text /Srules --manifest=frames.tsv\n" +
      kMakeFragment;
  const std::vector<std::string> env = {counting_path(dir.path() + "/bin")};
  ASSERT_EQ(0, run_script(recipe, "make.log", env)) << read_file("make.log");
  EXPECT_EQ(
      "look1.png: look1.dat stone.inc\n"
      "look2.png: look2.dat stone.inc\n"
      "look3.png: look3.dat wood.inc grain.inc\n"
      "look4.png: look4.dat plain.inc\n",
      read_file("frames.mk"));
  EXPECT_EQ(
      "povray look1.dat\npovray look2.dat\npovray look3.dat\n"
      "povray look4.dat\n",
      steps("povray"));
  for (const char* frame :
       {"look1.png", "look2.png", "look3.png", "look4.png"}) {
    SCOPED_TRACE(frame);
    EXPECT_EQ("", parse_png(read_file(frame)).problem) << read_file("make.log");
  }

  struct Change {
    const char* file;
    std::string contents;
    std::string renders;
  };
  const Change changes[] = {
      {"stone.inc", "#declare Look = texture { pigment { granite } }\n",
       "povray look1.dat\npovray look2.dat\n"},
      {"grain.inc",
       "#declare Grain = pigment { wood color_map { [0 rgb <0.7, 0.5, 0.3>] "
       "[1 rgb <0.3, 0.2, 0.1>] } }\n",
       "povray look3.dat\n"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.file);
    // So that the file changed is newer than the frames, as the kernel's
    // clock tick gives it its time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    write_file(c.file, c.contents);
    ASSERT_EQ(0, run_script(recipe, "make.log", env)) << read_file("make.log");
    EXPECT_EQ(c.renders, steps("povray"));
  }
  EXPECT_EQ(
      0, run({"make", "-q", "-f", "rules.new", "-f", "frames.mk"}, "make.log"))
      << read_file("make.log");
}

// The number of pictures in `video`, by ffprobe; -1 when it cannot say.
int video_frames(const std::string& video) {
  if (run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
           "-show_entries", "stream=nb_read_frames", "-of",
           "default=noprint_wrappers=1:nokey=1", video},
          "ffprobe.log") != 0)
    return -1;
  const std::string count = read_file("ffprobe.log");
  return count.empty() ? -1 : std::stoi(count);
}

// The README's command for the whole chain of the first example.
const std::string kChain = "make -j\"$(nproc)\" -f animation.mk\n";

// examples/animation.mk on the first example, from its key file to its
// video, each program's runs counted by its wrapper: each step runs once,
// then only when its inputs changed, and a second make runs nothing (worked out
// from bounce.key: a new value at its key 21 changes frame 21 alone), and an
// output that is not there runs its step again.
TEST(PovrayTest, AnimationMakefileRunsEachStepOnlyWhenItsInputsChanged) {
  for (const char* tool : {"povray", "make", "ffmpeg", "ffprobe"}) {
    if (find_on_path(tool).empty())
      GTEST_SKIP() << tool << " is not installed (not on PATH)";
  }
  ScopedTempDir dir;
  expect_in_readme(kChain);
  const std::string examples = KORVEL_SOURCE_DIR "/examples/";
  for (const char* name :
       {"bounce.key", "bounce.dat", "rules.bat", "animation.mk"})
    fs::copy_file(examples + name, name);
  const std::vector<std::string> env = {counting_path(dir.path() + "/bin")};
  const std::string programs = "korvel\nkorvel-keys\nkorvel-status\n";

  ASSERT_EQ(0, run_script(kChain, "make.log", env)) << read_file("make.log");
  EXPECT_EQ("ffmpeg\n" + programs + bounce_renders(every_frame()), steps());
  EXPECT_EQ(read_file(examples + "bounce.arr"), read_file("bounce.arr"));
  EXPECT_EQ(kFrames, video_frames("video.mp4"));
  for (int frame = 1; frame <= kFrames; ++frame) {
    SCOPED_TRACE(bounce(frame, ".png"));
    EXPECT_EQ("", parse_png(read_file(bounce(frame, ".png"))).problem);
  }
  ASSERT_EQ(0, run_script(kChain, "make.log", env)) << read_file("make.log");
  EXPECT_EQ("", steps());

  const std::string key = read_file("bounce.key");
  const std::string changed_key = "21:0.97";
  ASSERT_NE(std::string::npos, key.find(changed_key));
  std::string array = read_file("bounce.arr");
  const std::string row17 = "0.225      1.04    10.871525\n";
  ASSERT_NE(std::string::npos, array.find(row17));
  struct Change {
    const char* what;
    std::function<void()> change;
    std::string steps;
  };
  const Change changes[] = {
      {"a comment of the key file: its array file is the same",
       [&] { write_file("bounce.key", key + "# one more comment\n"); },
       "korvel-keys\n"},
      {"a key of the key file",
       [&] {
         std::string text = key;
         text.replace(text.find(changed_key), changed_key.size(), "21:0.95");
         write_file("bounce.key", text);
       },
       "ffmpeg\n" + programs + bounce_renders({21})},
      {"a row of the array file",
       [&] {
         array = read_file("bounce.arr");
         array.replace(array.find(row17), row17.size(),
                       "0.225      1.04    40\n");
         write_file("bounce.arr", array);
       },
       "ffmpeg\nkorvel\nkorvel-status\n" + bounce_renders({17})},
      {"a scene file removed", [] { fs::remove("bounce07.dat"); },
       "ffmpeg\nkorvel\nkorvel-status\n" + bounce_renders({7})},
      {"the fragment removed", [] { fs::remove("frames.mk"); },
       "korvel-status\n"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    // So that the file changed is newer than what was made from it, as the
    // kernel's clock tick gives it its time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    c.change();
    ASSERT_EQ(0, run_script(kChain, "make.log", env)) << read_file("make.log");
    EXPECT_EQ(c.steps, steps());
    // And then nothing is left to do.
    ASSERT_EQ(0, run_script(kChain, "make.log", env)) << read_file("make.log");
    EXPECT_EQ("", steps());
  }
  EXPECT_EQ(kFrames, video_frames("video.mp4"));
  EXPECT_EQ(0, run({"make", "-q", "-f", "animation.mk"}, "make.log",
                   "/dev/null", env))
      << read_file("make.log");
}

// The README's command of examples/animation.mk for the second example,
// its scenes named .pov in a folder through a template, the rules of
// rules-pov.bat: every frame beside its scene, then a video of 12 pictures,
// and nothing left to do.
TEST(PovrayTest, AnimationMakefileRendersScenesNamedPov) {
  for (const char* tool : {"povray", "make", "ffmpeg", "ffprobe"}) {
    if (find_on_path(tool).empty())
      GTEST_SKIP() << tool << " is not installed (not on PATH)";
  }
  ScopedTempDir dir;
  const std::string command =
      "mkdir -p frames\n"
      "make -j\"$(nproc)\" -f animation.mk NAME=orbit RULES=rules-pov.bat "
      "KORVEL_FLAGS='--mark=@ --comments=povray "
      "--output=frames/orbit%02d.pov'\n";
  expect_in_readme(command);
  const std::string examples = KORVEL_SOURCE_DIR "/examples/";
  for (const char* name :
       {"orbit.key", "orbit.dat", "rules-pov.bat", "animation.mk"})
    fs::copy_file(examples + name, name);
  const std::vector<std::string> env = {counting_path(dir.path() + "/bin")};
  ASSERT_EQ(0, run_script(command, "make.log", env)) << read_file("make.log");
  std::string renders;
  for (int frame = 1; frame <= 12; ++frame) {
    const std::string base =
        std::string(frame < 10 ? "frames/orbit0" : "frames/orbit") +
        std::to_string(frame);
    SCOPED_TRACE(base);
    renders += "povray " + base + ".pov\n";
    const Png png = parse_png(read_file(base + ".png"));
    EXPECT_EQ("", png.problem) << read_file("make.log");
    EXPECT_EQ(kWidth, png.width);
    EXPECT_EQ(kHeight, png.height);
    EXPECT_NE(std::string::npos,
              read_file(base + ".log").find("Persistence of Vision"));
  }
  EXPECT_EQ("ffmpeg\nkorvel\nkorvel-keys\nkorvel-status\n" + renders, steps());
  EXPECT_EQ(12, video_frames("video.mp4"));
  ASSERT_EQ(0, run_script(command, "make.log", env)) << read_file("make.log");
  EXPECT_EQ("", steps());
}

// The frame manifest of the drop's four frames, as korvel's run writes it;
// the last two values hold characters that montage's labels would take as
// its escapes.
const std::string kDropManifest =
    "frame\tscene\theight\tsquash\tangle\n"
    "1\tbounce1.dat\t2.000\t1.000\t-30.000\n"
    "2\tbounce2.dat\t1.500\t1.050\t-27.500\n"
    "3\tbounce3.dat\t0.611\t1.150\t@-23.400\n"
    "4\tbounce4.dat\t0.000\t0.800\t-20.900 %f\n";

// docs/make_labelled_sheet.sh lays out the frames that a manifest names,
// read from the current folder wherever the manifest stands, two a row
// here, each tile the frame and 4 pixels round it; a manifest it cannot
// follow ends it with status 1 and its reason, writing no sheet.
TEST(PovrayTest, LabelledSheetShowsTheFramesOfTheManifest) {
  for (const char* tool : {"povray", "bash", "montage"}) {
    if (find_on_path(tool).empty())
      GTEST_SKIP() << tool << " is not installed (not on PATH)";
  }
  if (!fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    GTEST_SKIP() << "the DejaVu fonts are not installed (fonts-dejavu-core)";
  ScopedTempDir dir;
  const std::string script = KORVEL_SOURCE_DIR "/docs/make_labelled_sheet.sh";
  ASSERT_EQ(0, run(drop_run("render"), "korvel.log"));
  ASSERT_EQ(0, run({"sh", "render.new"}, "render.log"))
      << read_file("render.log");
  // The manifest in another folder: the frames are read from the current
  // one, where korvel and POV-Ray ran.
  fs::create_directory("tables");
  write_file("tables/drop.tsv", kDropManifest);
  fs::create_directory("sheets");
  const int status =
      run({"bash", script, "tables/drop.tsv", "sheets/sheet.png", "2"},
          "sheet.log");
  ASSERT_EQ(0, status) << read_file("sheet.log");
  const std::string sheet = dir.path() + "/sheets/sheet.png";
  EXPECT_EQ("Wrote " + sheet + "\n", read_file("sheet.log"));
  const Png png = parse_png(read_file(sheet));
  EXPECT_EQ("", png.problem);
  EXPECT_EQ(2 * (kWidth + 8), png.width);
  EXPECT_LT(2 * (kHeight + 8), png.height);  // the labels lie below

  struct Bad {
    const char* what;
    std::string manifest;
    std::string message;
  };
  const Bad bad[] = {
      {"a frame not rendered",
       "frame\tscene\theight\n1\tbounce1.dat\t2.000\n5\tbounce5.dat\t1.000\n",
       "bad.tsv:3: no frame bounce5.png"},
      {"a backslash in a scene's name that is no escape",
       "frame\tscene\theight\n1\tbounce\\x1.dat\t2.000\n",
       "bad.tsv:2: the scene field holds a backslash that is no escape of a "
       "manifest (\\t, \\n or \\\\)"},
      {"a row short of a field", "frame\tscene\theight\n1\tbounce1.dat\n",
       "bad.tsv:2: 2 fields for the header's 3"},
      {"no manifest header", "frame\theight\n1\t2.000\n",
       "bad.tsv: the header must begin with 'frame', 'scene'"},
      {"the header alone", "frame\tscene\theight\n", "bad.tsv holds no frame"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    write_file("bad.tsv", b.manifest);
    fs::remove("bad.png");
    EXPECT_EQ(1, run({"bash", script, "bad.tsv", "bad.png"}, "bad.log"));
    EXPECT_EQ(script + ": " + b.message + "\n", read_file("bad.log"));
    EXPECT_FALSE(fs::exists("bad.png"));
  }
}

// The labels and the line above the grid of docs/make_labelled_sheet.sh,
// as it hands them to montage (a stand-in on PATH that records its
// arguments, one a line): only the columns that vary are labelled, the
// constant ones are named above the grid, and the frames of every
// combination of two columns' values are laid out one row per value of
// the first, the axes named.
TEST(PovrayTest, LabelledSheetLabelsWhatVaries) {
  if (find_on_path("bash").empty()) GTEST_SKIP() << "bash is not installed";
  ScopedTempDir dir;
  const std::string script = KORVEL_SOURCE_DIR "/docs/make_labelled_sheet.sh";
  fs::create_directory("bin");
  write_file("bin/montage",
             "#!/bin/sh\nfor a in \"$@\"; do printf '%s|\\n' \"$a\"; done "
             ">montage.args\n");
  fs::permissions("bin/montage", fs::perms::owner_all);
  fs::create_directory("d.e");
  for (const char* frame :
       {"s1.png", "s2.png", "s3.png", "s4.png", "s5.png", "s6.png", "a\\1.png",
        "a\tb.png", "d.e/f.png", ".h.png"})
    write_file(frame, "");
  const std::string path = "PATH=" + dir.path() + "/bin:/usr/bin:/bin";
  struct Case {
    const char* what;
    std::string manifest;
    std::vector<std::string> args;  // after the sheet's name, if any
    std::string montage;            // its arguments, each ended by '|'
  };
  const std::string fonts = "-font|\nDejaVu-Sans|\n-pointsize|\n11|\n";
  const std::string end = "-geometry|\n+4+4|\n-background|\nwhite|\n-strip|\n";
  const Case cases[] = {
      {"one column varies, two are constant",
       "frame\tscene\tr\tcolour\tn\n1\ts1.dat\t1.000\tred\t5\n"
       "2\ts2.dat\t2.000\tred\t5\n",
       {},
       fonts + "-label|\nframe 1\nr = 1.000|\npng:s1.png|\n" +
           "-label|\nframe 2\nr = 2.000|\npng:s2.png|\n" +
           "-title|\n colour = red, n = 5|\n-tile|\n6x|\n" + end},
      {"every combination of two columns: one row per value of the first",
       "frame\tscene\ta\tb\tc\n1\ts1.dat\t1\tx\t0\n2\ts2.dat\t1\ty\t0\n"
       "3\ts3.dat\t1\tz%\t0\n4\ts4.dat\t2\tx\t0\n5\ts5.dat\t2\ty\t0\n"
       "6\ts6.dat\t2\tz%\t0\n",
       {},
       fonts + "-label|\nframe 1\na = 1\nb = x|\npng:s1.png|\n" +
           "-label|\nframe 2\na = 1\nb = y|\npng:s2.png|\n" +
           "-label|\nframe 3\na = 1\nb = z%%|\npng:s3.png|\n" +
           "-label|\nframe 4\na = 2\nb = x|\npng:s4.png|\n" +
           "-label|\nframe 5\na = 2\nb = y|\npng:s5.png|\n" +
           "-label|\nframe 6\na = 2\nb = z%%|\npng:s6.png|\n" +
           "-title|\n c = 0\ndown: a, across: b|\n-tile|\n3x|\n" + end},
      {"every combination, the first column changing fastest",
       "frame\tscene\tb\ta\n1\ts1.dat\tx\t1\n2\ts2.dat\ty\t1\n"
       "3\ts3.dat\tx\t2\n4\ts4.dat\ty\t2\n",
       {},
       fonts + "-label|\nframe 1\nb = x\na = 1|\npng:s1.png|\n" +
           "-label|\nframe 2\nb = y\na = 1|\npng:s2.png|\n" +
           "-label|\nframe 3\nb = x\na = 2|\npng:s3.png|\n" +
           "-label|\nframe 4\nb = y\na = 2|\npng:s4.png|\n" +
           "-title|\n down: a, across: b|\n-tile|\n2x|\n" + end},
      {"two columns that are not every combination: no axes",
       "frame\tscene\ta\tb\n1\ts1.dat\t1\tx\n2\ts2.dat\t2\ty\n",
       {},
       fonts + "-label|\nframe 1\na = 1\nb = x|\npng:s1.png|\n" +
           "-label|\nframe 2\na = 2\nb = y|\npng:s2.png|\n" + "-tile|\n6x|\n" +
           end},
      {"a grid, but COLUMNS says otherwise: no axes",
       "frame\tscene\ta\tb\n1\ts1.dat\t1\tx\n2\ts2.dat\t1\ty\n"
       "3\ts3.dat\t2\tx\n4\ts4.dat\t2\ty\n",
       {"4"},
       fonts + "-label|\nframe 1\na = 1\nb = x|\npng:s1.png|\n" +
           "-label|\nframe 2\na = 1\nb = y|\npng:s2.png|\n" +
           "-label|\nframe 3\na = 2\nb = x|\npng:s3.png|\n" +
           "-label|\nframe 4\na = 2\nb = y|\npng:s4.png|\n" + "-tile|\n4x|\n" +
           end},
      {"names read back from the manifest's escapes, the last extension "
       "of the last component replaced or .png added",
       "frame\tscene\ta\n1\ta\\\\1.x\t1\n2\ta\\tb.dat\t2\n3\td.e/f\t3\n"
       "4\t.h\t4\n",
       {},
       fonts + "-label|\nframe 1\na = 1|\npng:a\\1.png|\n" +
           "-label|\nframe 2\na = 2|\npng:a\tb.png|\n" +
           "-label|\nframe 3\na = 3|\npng:d.e/f.png|\n" +
           "-label|\nframe 4\na = 4|\npng:.h.png|\n" + "-tile|\n6x|\n" + end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("m.tsv", c.manifest);
    std::vector<std::string> command = {"bash", script, "m.tsv", "sheet.png"};
    command.insert(command.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(0, run(command, "sheet.log", "/dev/null", {path}))
        << read_file("sheet.log");
    EXPECT_EQ(c.montage + "png:" + dir.path() + "/sheet.png|\n",
              read_file("montage.args"));
  }
}

}  // namespace

}  // namespace korvel
