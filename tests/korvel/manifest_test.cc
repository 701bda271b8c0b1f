// manifest: the frame manifest's header and a row for each scene.
#include "korvel/manifest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "late_links.h"

namespace korvel {

namespace {

// Scene files named as /Dbounce /NA names them, values from a table.
std::string bounce_file(std::int32_t scene) {
  // Pads scenes below 10 to two digits, so 3 gives bounce03.dat and 12 gives bounce12.dat.
  return (scene < 10 ? "bounce0" : "bounce") + std::to_string(scene) + ".dat";
}

TEST(ManifestTest, SceneManifestHoldsOneRowPerSceneOfTheRun) {
  // The values of scenes 3 and 12 carry the characters that matter to a tab-separated file. Tab,
  // newline and backslash must come out as two characters each, so that no value can split a row
  // or column, while the double quotes stay as they are.
  const std::map<std::int32_t, std::vector<std::string>> values = {
      {1, {"2.000", "1.000"}},
      {2, {"1.500", "1.050"}},
      {3, {"0.611", "say \"hi\"\tthere"}},
      {12, {"-0.000", "a\\b\nc"}}};
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::int32_t> scenes;
    const char* manifest;
  };
  const Case cases[] = {
      {"every scene",
       {"height", "squash"},
       {1, 2, 3},
       "frame\tscene\theight\tsquash\n"
       "1\tbounce01.dat\t2.000\t1.000\n"
       "2\tbounce02.dat\t1.500\t1.050\n"
       "3\tbounce03.dat\t0.611\tsay \"hi\"\\tthere\n"},
      {"some scenes, as chosen",
       {"height", "squash"},
       {3, 12},
       "frame\tscene\theight\tsquash\n"
       "3\tbounce03.dat\t0.611\tsay \"hi\"\\tthere\n"
       "12\tbounce12.dat\t-0.000\ta\\\\b\\nc\n"},
      {"names escaped as values are",
       {"h\teight", "squ\\ash"},
       {1},
       "frame\tscene\th\\teight\tsqu\\\\ash\n"
       "1\tbounce01.dat\t2.000\t1.000\n"},
      {"no scene: the header alone",
       {"height", "squash"},
       {},
       "frame\tscene\theight\tsquash\n"},
      {"no variable", {}, {2}, "frame\tscene\n2\tbounce02.dat\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // scene_manifest gets each value through the callback, by scene number and by the variable's
    // index in `names`, counted from 0. The at() calls throw for a scene or index outside the
    // table, so a wrong request cannot pass unnoticed.
    const SceneManifestInput input{
        c.names, c.scenes, bounce_file,
        [&](std::int32_t scene, std::size_t variable) {
          return values.at(scene).at(variable);
        }};
    EXPECT_EQ(c.manifest, scene_manifest(input));
  }
}

TEST(ManifestTest, SceneFileNameIsEscaped) {
  const std::vector<std::string> names = {"r"};
  const std::vector<std::int32_t> scenes = {1};
  // The raw name holds one backslash and one real tab; both have to be escaped as in values, or
  // the tab would start a new column.
  const SceneManifestInput input{
      names, scenes, [](std::int32_t) { return std::string("dir\\a\tb.dat"); },
      [](std::int32_t, std::size_t) { return std::string("1.000"); }};
  EXPECT_EQ("frame\tscene\tr\n1\tdir\\\\a\\tb.dat\t1.000\n",
            scene_manifest(input));
}

// Each entry pairs a file of the run with the refusal expected once m.tsv leads to it. The
// messages contain the name, so they must agree with the "m.tsv" passed twice in the test below.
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
