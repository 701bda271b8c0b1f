/*
 * Checks the text of manifests in memory, comparing whole strings, so that column order, tabs and
 * line ends all count. A single field is tested first, because the escaping it shows reappears in
 * headers, file names and values of both kinds of manifest. The scene and keys manifests get their
 * values through callbacks, which here read small tables. The scene manifest is given the scene
 * numbers to list, while the keys manifest is given only a number of rows.
 */
#include "manifest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

TEST(ManifestTest, FieldEscapesTabLineEndAndBackslash) {
  struct Case {
    const char* text;
    const char* field;
  };
  // A backslash is doubled so that a written \t can only mean a tab: the two characters \t in a
  // value come out as \\t. Carriage returns and quotes pass through unchanged.
  const Case cases[] = {
      {"", ""},
      {"plain text 1.500", "plain text 1.500"},
      {"a\tb", "a\\tb"},
      {"two\nlines\n", "two\\nlines\\n"},
      {"C:\\frames\\", "C:\\\\frames\\\\"},
      {"\\t is not a tab", "\\\\t is not a tab"},
      {"\r and \"quotes\" stay", "\r and \"quotes\" stay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Text already in `out` must survive, since the function appends to it.
    std::string out = "before|";
    append_manifest_field(c.text, out);
    EXPECT_EQ(std::string("before|") + c.field, out);
  }
}

// Scene files named as /Dbounce /NA names them, values from a table.
std::string bounce_file(std::int32_t scene) {
  // Pads to two digits: 3 gives bounce03.dat and 12 gives bounce12.dat.
  return (scene < 10 ? "bounce0" : "bounce") + std::to_string(scene) + ".dat";
}

TEST(ManifestTest, SceneManifestHoldsOneRowPerSceneOfTheRun) {
  // Keyed by scene number, with a gap from 4 to 11, so a lookup by row position instead of scene
  // number would fail: at() throws for a missing key.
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
  const SceneManifestInput input{
      names, scenes, [](std::int32_t) { return std::string("dir\\a\tb.dat"); },
      [](std::int32_t, std::size_t) { return std::string("1.000"); }};
  EXPECT_EQ("frame\tscene\tr\n1\tdir\\\\a\\tb.dat\t1.000\n",
            scene_manifest(input));
}

TEST(ManifestTest, KeysManifestNumbersRowsFromOne) {
  const std::vector<std::vector<std::string>> table = {
      {"0.5", "red"}, {"1", "deep\tblue"}, {"1.5", "C:\\x"}};
  struct Case {
    const char* what;
    std::vector<std::string> columns;
    std::int64_t rows;
    const char* manifest;
  };
  // The row count alone sets the length: the table has three rows, but a count of 2 writes two and
  // 0 leaves the header.
  const Case cases[] = {
      {"every row",
       {"radius", "colour"},
       3,
       "frame\tradius\tcolour\n1\t0.5\tred\n2\t1\tdeep\\tblue\n"
       "3\t1.5\tC:\\\\x\n"},
      {"one column", {"radius"}, 2, "frame\tradius\n1\t0.5\n2\t1\n"},
      {"no row", {"radius", "colour"}, 0, "frame\tradius\tcolour\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The callback gets rows counted from 0 while the frame column counts from 1, so row 0 of the
    // table is written as frame 1.
    EXPECT_EQ(c.manifest,
              keys_manifest(c.columns, c.rows,
                            [&](std::int64_t row, std::size_t column) {
                              return table.at(row).at(column);
                            }));
  }
}

}  // namespace
