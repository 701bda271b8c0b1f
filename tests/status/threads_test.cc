// The frames looked at on several threads give the run that one thread
// gives, byte for byte: every state, the long table, the makefile fragment
// and the warnings, in the manifest's order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "png_bytes.h"
#include "status/driver.h"
#include "status_case.h"
#include "test_util.h"

namespace korvel {
namespace {

// A frame of each kind, in turn: done, stale through an include, broken,
// started, missing, a scene that is not there, a scene whose strings are
// too many to be read ahead, an include that is a link circle.
AgedFiles mixed_frames(int count) {
  AgedFiles files = {{"a.inc", "#include \"b\"\n", 10},
                     {"b.inc", "\"map.png\"\n", 10},
                     {"map.png", "", 1},
                     {"loop.inc", "loop.inc", 0, AgedFile::link}};
  std::string many;
  for (int k = 0; k < 50000; ++k) many += "\"s\" ";
  many += "\"map.png\"\n";
  std::string manifest = "frame\tscene\n";
  const std::string png = small_png();
  for (int frame = 1; frame <= count; ++frame) {
    std::string base = "f";
    base += std::to_string(frame);
    manifest += std::to_string(frame);
    manifest += "\t" + base + ".pov\n";
    switch (frame % 8) {
      case 0:
        files.push_back({base + ".pov", "sphere { 0, 1 }\n", 10});
        files.push_back({base + ".png", png, 5});
        break;
      case 1:
        files.push_back({base + ".pov", "#include \"a\"\n", 10});
        files.push_back({base + ".png", png, 5});
        break;
      case 2:
        files.push_back({base + ".pov", "", 10});
        files.push_back({base + ".png", png.substr(0, 40), 5});
        break;
      case 3:
        files.push_back({base + ".pov", "", 10});
        files.push_back({base + ".log", "Parse Error: " + base + "\n", 5});
        break;
      case 4:
        files.push_back({base + ".pov", "", 10});
        break;
      case 5:
        files.push_back({base + ".png", png, 5});
        break;
      case 6:
        files.push_back({base + ".pov", many, 10});
        files.push_back({base + ".png", png, 5});
        break;
      case 7:
        files.push_back({base + ".pov", "#include \"loop\"\n", 10});
        files.push_back({base + ".png", png, 5});
        break;
    }
  }
  files.push_back({"m.tsv", manifest});
  return files;
}

TEST(StatusThreadsTest, SeveralThreadsGiveWhatOneGives) {
  ScopedTempDir dir;
  make_aged_files(mixed_frames(300));
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {"m.tsv"}, {"--long", "m.tsv"}, {"--make=one.mk", "m.tsv"}}) {
    std::ostringstream one_out, one_err;
    const int one = run_korvel_status(args, one_out, one_err, {{}, 1});
    std::string made;
    if (args.size() > 1 && args[0] == "--make=one.mk") {
      made = folder_contents(dir.path())["one.mk"];
    }
    for (int threads : {2, 4, 7}) {
      SCOPED_TRACE(args[0]);
      SCOPED_TRACE(threads);
      std::vector<std::string> again = args;
      if (!made.empty()) again[0] = "--make=many.mk";
      std::ostringstream out, err;
      const int status = run_korvel_status(again, out, err, {{}, threads});
      EXPECT_EQ(one, status);
      EXPECT_EQ(one_out.str(), out.str());
      EXPECT_EQ(one_err.str(), err.str());
      if (!made.empty()) {
        EXPECT_EQ(made, folder_contents(dir.path())["many.mk"]);
      }
    }
  }
  // The first frames of the summary, worked out from mixed_frames.
  std::ostringstream out, err;
  EXPECT_EQ(1, run_korvel_status({"m.tsv"}, out, err, {{}, 4}));
  EXPECT_EQ(0u, out.str().find("done 74: 7-8,15-16,"));
  EXPECT_EQ("korvel-status: loop.inc: Too many levels of symbolic links\n",
            err.str());
}

}  // namespace
}  // namespace korvel
