// The bundled animation rendered for real, one job per core: Korvel writes
// the scene files and a script from examples/, and POV-Ray must leave one
// valid PNG of the requested size per frame, the frames differing exactly
// where their scene files do; with the makefile of rules.bat, a second
// Korvel run after one row of the array file changed must let make render
// that frame alone. Skipped when povray (or make) is not on PATH.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "expected_texts.h"
#include "render_util.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 24;
// The size render.bat and rules.bat ask for with +W160 +H120.
constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 120;

std::string frame_name(int frame, const char* extension) {
  std::string number = std::to_string(frame);
  if (number.size() < 2) number = "0" + number;
  return "bounce" + number + extension;
}

TEST(PovrayTest, ExampleRendersEveryFrame) {
  if (find_on_path("povray").empty())
    GTEST_SKIP() << "povray is not installed (not on PATH)";
  ScopedTempDir dir;
  const std::string examples = KORVEL_SOURCE_DIR "/examples/";
  for (const char* name : {"bounce.dat", "bounce.arr", "render.bat"})
    fs::copy_file(examples + name, name);

  ASSERT_EQ(0, run({KORVEL_BINARY, "/Dbounce", "/Abounce", "/C24", "/NA",
                    "/IVORT", "/Srender"},
                   "korvel.log"));
  EXPECT_EQ(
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
      read_file("korvel.log"));

  // One copy of render.bat per frame, each '#' the frame's base name.
  const std::string old_script = read_file("render.bat");
  std::string script;
  for (int frame = 1; frame <= kFrames; ++frame) {
    for (char c : old_script) {
      if (c == '#') {
        script += frame_name(frame, "");
      } else {
        script += c;
      }
    }
  }
  ASSERT_EQ(script, read_file("render.new"));

  // The lines of render.new side by side, as the README says.
  const int status = run({"xargs", "-d", "\\n", "-n", "1", "-P",
                          std::to_string(cores()), "sh", "-c"},
                         "render.log", "render.new");
  ASSERT_EQ(0, status) << read_file("render.log");

  std::vector<std::string> scenes;
  std::vector<std::string> images;
  for (int frame = 1; frame <= kFrames; ++frame) {
    SCOPED_TRACE(frame_name(frame, ".png"));
    scenes.push_back(read_file(frame_name(frame, ".dat")));
    ASSERT_TRUE(fs::is_regular_file(frame_name(frame, ".png")))
        << read_file("render.log");
    Png png = parse_png(read_file(frame_name(frame, ".png")));
    ASSERT_EQ("", png.problem);
    EXPECT_EQ(kWidth, png.width);
    EXPECT_EQ(kHeight, png.height);
    images.push_back(png.image_data);
  }
  // PNG encoding is deterministic, so equal pixels give equal image data and
  // different pixels different data. The example holds its last frame, so
  // both directions are tried.
  for (int a = 0; a < kFrames; ++a) {
    for (int b = a + 1; b < kFrames; ++b) {
      SCOPED_TRACE(frame_name(a + 1, "") + " and " + frame_name(b + 1, ""));
      EXPECT_EQ(scenes[a] == scenes[b], images[a] == images[b]);
    }
  }
}

// Four frames of bounce.dat, from the start of the drop; frame 3 the one
// that changes.
constexpr int kMakeFrames = 4;
const std::string kDrop =
    "height/squash/angle, 4\n"
    "2.000  1.00  -30.0\n"
    "1.500  1.05  -27.5\n"
    "0.611  1.15  -23.4\n"
    "0.000  0.80  -20.9\n";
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
  const std::string examples = KORVEL_SOURCE_DIR "/examples/";
  for (const char* name : {"bounce.dat", "rules.bat"})
    fs::copy_file(examples + name, name);
  write_file("drop.arr", kDrop);
  const std::vector<std::string> korvel = {
      KORVEL_BINARY, "/Dbounce", "/Adrop", "/C4", "/IVORT", "/Srules"};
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

}  // namespace
