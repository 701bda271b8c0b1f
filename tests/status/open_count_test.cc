// Every file is opened once a run: 10,000 frames whose scenes share 20
// include files, counted through the hook that the run calls at each open.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "png_bytes.h"
#include "status/driver.h"
#include "test_util.h"

namespace korvel {
namespace {

TEST(StatusOpenCountTest, EachIncludeIsOpenedOnceARun) {
  constexpr int frames = 10000;
  constexpr int includes = 20;
  ScopedTempDir dir;
  std::string scene;
  for (int k = 0; k < includes; ++k) {
    const std::string name = numbered("inc", k);
    scene += "#include \"" + name + "\"\n";
    // Each include names the next two, so that they are met again and again.
    std::string text = "#include \"inc";
    text += std::to_string((k + 1) % includes);
    text += "\"\n#include \"inc";
    text += std::to_string((k + 2) % includes);
    text += ".inc\"\n";
    write_file(name + ".inc", text);
  }
  std::string manifest = "frame\tscene\n";
  const std::string png = small_png();
  for (int frame = 1; frame <= frames; ++frame) {
    const std::string name = numbered("s", frame);
    manifest += std::to_string(frame) + "\t" + name + ".pov\n";
    write_file(name + ".pov", scene);
    write_file(name + ".png", png);
  }
  write_file("m.tsv", manifest);
  std::map<std::string, int> opens;
  std::ostringstream out, err;
  const int status =
      run_korvel_status({"--todo", "m.tsv"}, out, err,
                        {[&](const std::string& name) { ++opens[name]; }});
  EXPECT_EQ(0, status);
  EXPECT_EQ("", out.str());
  EXPECT_EQ("", err.str());
  ASSERT_EQ(static_cast<std::size_t>(2 * frames + includes), opens.size());
  for (const auto& [name, count] : opens) {
    if (count != 1) ADD_FAILURE() << name << " opened " << count << " times";
  }
  for (int k = 0; k < includes; ++k) {
    EXPECT_EQ(1, opens[numbered("inc", k) + ".inc"]);
  }
}

}  // namespace
}  // namespace korvel
