// scene_name: scene file names by the O naming, a template or the data file.
#include "korvel/scene_name.h"

#include <gtest/gtest.h>

namespace korvel {

namespace {

struct NameCase {
  const char* output_name;
  int digit_width;
  int add_null;
  long long scene;
  const char* base_name;
};

// The name is cut so that it and the number's own digits make at most 8 characters: landscape
// keeps 7 letters for scene 1 and 5 for scene 100. Added zeros are left out of that sum, so
// landsca01 has 9. A folder counts as part of the name, so dir/ball loses a letter to scene 3. An
// add_null of 1 pads no more than 0 does; 2 pads to digit_width.
const NameCase kNames[] = {
    {"ball", 1, 0, 1, "ball1"},
    {"ball", 1, 0, 9, "ball9"},
    {"ball", 1, 2, 1, "ball1"},
    {"ball", 1, 2, 9, "ball9"},
    {"ball", 2, 0, 1, "ball1"},
    {"ball", 2, 0, 10, "ball10"},
    {"ball", 2, 2, 1, "ball01"},
    {"ball", 2, 2, 9, "ball09"},
    {"ball", 2, 2, 10, "ball10"},
    {"ball", 3, 0, 1, "ball1"},
    {"ball", 3, 0, 10, "ball10"},
    {"ball", 3, 0, 100, "ball100"},
    {"ball", 3, 1, 1, "ball1"},
    {"ball", 3, 2, 1, "ball001"},
    {"ball", 3, 2, 10, "ball010"},
    {"ball", 3, 2, 100, "ball100"},
    {"landscape", 3, 0, 1, "landsca1"},
    {"landscape", 3, 0, 10, "landsc10"},
    {"landscape", 3, 0, 100, "lands100"},
    {"scene", 3, 2, 1, "scene001"},
    {"scene", 3, 2, 100, "scene100"},
    {"", 2, 0, 1, "1"},
    {"", 2, 2, 1, "01"},
    {"landscape", 2, 2, 1, "landsca01"},
    {"ball", 5, 0, 12000, "bal12000"},
    {"ball", 5, 2, 1, "ball00001"},
    {"ball", 9, 0, 123456789, "123456789"},
    {"ball", 10, 0, 2147483647, "2147483647"},
    {"dir/ball", 1, 0, 3, "dir/bal3"},
};

TEST(SceneNameTest, CutsOutputNameToFitTheNumber) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(testing::Message() << c.output_name << " " << c.scene);
    SceneNaming naming;
    naming.output_name = c.output_name;
    naming.add_null = c.add_null;
    naming.digit_width = c.digit_width;
    EXPECT_EQ(c.base_name, scene_base_name(naming, c.scene));
    EXPECT_EQ(std::string(c.base_name) + ".dat",
              scene_file_name(naming, c.scene));
  }
}

}  // namespace

namespace {

struct TemplateCase {
  const char* text;
  long long scene;
  const char* file_name;
  const char* base_name;
};

// The base name drops the last extension, but a dot in a folder or at the start of the last path
// part begins none: a.b/5 and a.b/.5 stay whole, while x5.tar.gz becomes x5.tar. The width is a
// minimum, so %09d writes all ten digits of 2147483647.
const TemplateCase kTemplates[] = {
    {"f%d.pov", 7, "f7.pov", "f7"},
    {"f%04d.pov", 7, "f0007.pov", "f0007"},
    {"f%02d", 123, "f123", "f123"},
    {"%d", 1, "1", "1"},
    {"frames/orbit%03d.pov", 12, "frames/orbit012.pov", "frames/orbit012"},
    {"a.b/%d", 5, "a.b/5", "a.b/5"},
    {"a.b/.%d", 5, "a.b/.5", "a.b/.5"},
    {"x%d.tar.gz", 5, "x5.tar.gz", "x5.tar"},
    {"100%%/%d%%.pov", 2, "100%/2%.pov", "100%/2%"},
    {"%09d", 2147483647, "2147483647", "2147483647"},
};

TEST(SceneNameTest, TemplatesKeepEveryByteButTheNumberField) {
  for (const TemplateCase& c : kTemplates) {
    SCOPED_TRACE(c.text);
    SceneNaming naming;
    naming.add_null = 2;  // no effect under a template
    naming.digit_width = 5;
    ASSERT_TRUE(read_scene_template(c.text, naming));
    EXPECT_EQ(c.file_name, scene_file_name(naming, c.scene));
    EXPECT_EQ(c.base_name, scene_base_name(naming, c.scene));
  }
}

// %5d lacks the zero before its width, %0d and %00d give no width, and the width of %010d has two
// digits. In %%d% the first two bytes are a plain percent sign, d is text, and the last % begins
// no complete field.
TEST(SceneNameTest, TemplatesWithoutExactlyOneNumberFieldAreRefused) {
  for (const char* bad : {"", "f.pov", "%d%d", "%d%02d", "%5d", "%0d", "%00d",
                          "%010d", "%", "f%", "%%d%", "%i", "%ld"}) {
    SCOPED_TRACE(bad);
    SceneNaming naming;
    naming.output_name = "kept";
    // A refused template has to leave the naming as it was, so the earlier name still holds.
    EXPECT_FALSE(read_scene_template(bad, naming));
    EXPECT_FALSE(naming.from_template);
    EXPECT_EQ("kept", naming.output_name);
  }
}

// Unlike the O naming, zeros are added up to digit_width without add_null being set: width 3 turns
// scene 4 into orbit004. The number goes before the extension or, without one, at the end. A
// percent sign in the data file's name is plain text.
TEST(SceneNameTest, DataFileNamesScenesWithTheDigitsOfTheCount) {
  const struct {
    const char* file;
    int digit_width;
    long long scene;
    const char* file_name;
  } cases[] = {
      {"scenes/orbit.pov", 2, 1, "scenes/orbit01.pov"},
      {"scenes/orbit.pov", 2, 12, "scenes/orbit12.pov"},
      {"orbit", 3, 4, "orbit004"},
      {"v.1/orbit", 1, 4, "v.1/orbit4"},
      {".pov", 1, 4, ".pov4"},
      {"100%.pov", 1, 4, "100%4.pov"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    SceneNaming naming;
    naming.digit_width = c.digit_width;
    name_scenes_after(c.file, naming);
    EXPECT_EQ(c.file_name, scene_file_name(naming, c.scene));
  }
}

// A name read back through the naming rule: the scene from 1 to the count
// whose file it names, as written.
TEST(SceneNamedTest, ANameReadBackThroughTheNaming) {
  SceneNaming o_naming;
  o_naming.output_name = "ab1";
  o_naming.digit_width = 2;
  SceneNaming padded = o_naming;
  padded.add_null = 2;
  SceneNaming from_template;
  ASSERT_TRUE(read_scene_template("f%03d.pov", from_template));
  SceneNaming after_data;
  name_scenes_after("sub/ball.pov", after_data);
  // Set after name_scenes_after, where the test above sets it before: the width is used when a
  // name is made, so either order works.
  after_data.digit_width = 2;
  struct Case {
    const char* what;
    const SceneNaming* naming;
    const char* name;
    std::int64_t count;
    std::optional<std::int64_t> scene;
  };
  // The digits at the end of ab12.dat look like scene 12, but that scene would be written
  // ab112.dat; only scene 2, after the name ab1, gives the same text back. ab103.dat is scene 3
  // only where zeros are added.
  const Case cases[] = {
      {"the O naming", &o_naming, "ab12.dat", 20, 2},
      {"a digit of the name read as the number's when in range", &o_naming,
       "ab12.dat", 12, 2},
      {"beyond the count", &o_naming, "ab13.dat", 2, std::nullopt},
      {"no .dat", &o_naming, "ab12", 20, std::nullopt},
      {"the zeros of /NA", &padded, "ab103.dat", 20, 3},
      {"zeros /NA does not add", &o_naming, "ab103.dat", 20, std::nullopt},
      {"a template", &from_template, "f002.pov", 3, 2},
      {"a template's width", &from_template, "f2.pov", 3, std::nullopt},
      {"a template's other text", &from_template, "g002.pov", 3, std::nullopt},
      {"named after the data file", &after_data, "sub/ball07.pov", 9, 7},
      {"scene 0 is none", &from_template, "f000.pov", 3, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.scene, scene_named(*c.naming, c.name, c.count));
  }
}

}  // namespace

}  // namespace korvel
