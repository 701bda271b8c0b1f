// The bundled animation rendered for real: Korvel writes the 24 scene files
// and render.new from examples/, `sh` runs render.new, and POV-Ray must
// leave one valid PNG of the requested size per frame, the frames differing
// exactly where their scene files do. Skipped when povray is not on PATH.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "test_util.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 24;
// The size render.bat asks for with +W160 +H120.
constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 120;

bool povray_on_path() {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  std::size_t start = 0;
  for (;;) {
    std::size_t end = folders.find(':', start);
    std::string folder = folders.substr(start, end - start);
    if (folder.empty()) folder = ".";
    if (::access((folder + "/povray").c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

// Runs `args` in the current folder with standard input from /dev/null and
// standard output and error into `log`. Returns the exit status, or 1000 +
// the signal that ended it, or -1 when it could not be started.
int run(const std::vector<std::string>& args, const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int failed =
      ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;
  int status;
  if (::waitpid(pid, &status, 0) < 0) return -1;
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

std::string read_file(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint32_t crc32(const std::string& bytes, std::size_t at,
                    std::size_t length) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = at; i < at + length; ++i)
    c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// What a PNG file holds, as far as the test needs it.
struct Png {
  std::string problem;  // empty when the file is a well-formed PNG
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string image_data;  // the IDAT chunks' bytes, joined
};

// Walks the chunks of `bytes`: the signature, IHDR first (13 bytes, a known
// colour type and bit depth), every chunk's CRC, at least one IDAT, IEND
// last with nothing after it.
Png parse_png(const std::string& bytes) {
  Png png;
  if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    png.problem = "no PNG signature";
    return png;
  }
  std::size_t at = 8;
  bool first = true;
  for (;;) {
    if (bytes.size() - at < 12) {
      png.problem = "file ends inside a chunk, before IEND";
      return png;
    }
    std::uint32_t length = big_endian(bytes, at);
    std::string type = bytes.substr(at + 4, 4);
    if (length > bytes.size() - at - 12) {
      png.problem = "chunk " + type + " runs past the end of the file";
      return png;
    }
    if (crc32(bytes, at + 4, 4 + length) !=
        big_endian(bytes, at + 8 + length)) {
      png.problem = "bad CRC in chunk " + type;
      return png;
    }
    std::size_t data = at + 8;
    if (first) {
      if (type != "IHDR" || length != 13) {
        png.problem = "first chunk is not a 13-byte IHDR";
        return png;
      }
      png.width = big_endian(bytes, data);
      png.height = big_endian(bytes, data + 4);
      int depth = static_cast<unsigned char>(bytes[data + 8]);
      int colour = static_cast<unsigned char>(bytes[data + 9]);
      bool known =
          (colour == 0 || colour == 2 || colour == 3 || colour == 4 ||
           colour == 6) &&
          (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16);
      if (!known || bytes[data + 10] != 0 || bytes[data + 11] != 0 ||
          static_cast<unsigned char>(bytes[data + 12]) > 1) {
        png.problem = "IHDR holds an unknown format";
        return png;
      }
      first = false;
    } else if (type == "IDAT") {
      png.image_data.append(bytes, data, length);
    } else if (type == "IEND") {
      if (png.image_data.empty()) png.problem = "no IDAT chunk";
      if (at + 12 != bytes.size()) png.problem = "bytes after IEND";
      return png;
    }
    at += 12 + length;
  }
}

std::string frame_name(int frame, const char* extension) {
  std::string number = std::to_string(frame);
  if (number.size() < 2) number = "0" + number;
  return "bounce" + number + extension;
}

TEST(PovrayTest, ExampleRendersEveryFrame) {
  if (!povray_on_path())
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

  int status = run({"/bin/sh", "render.new"}, "render.log");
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

}  // namespace
