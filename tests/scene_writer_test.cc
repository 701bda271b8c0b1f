/*
 * Checks how a float becomes text with three decimals, how a file is replaced in one step, and how
 * a scene text with marked names becomes one file per row of values. The file tests run inside a
 * ScopedTempDir and use relative names, so that object must be made before the first file. Several
 * of them compare the listing of the whole folder with an exact map, so a temporary file left
 * behind fails the test as surely as wrong contents do.
 */
#include "scene_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

#include "test_util.h"

namespace {

struct ValueCase {
  float value;
  const char* text;
};

// The text comes from the exact binary value, not from the decimal literal: 16777217 has no float
// of its own and becomes 16777216. The sign follows the value being below zero, so -0.0f prints as
// 0.000 while the negative float nearest to zero prints as -0.000.
const ValueCase kValues[] = {
    {2.5f, "2.500"},
    {0.1f, "0.100"},
    {-0.125f, "-0.125"},
    {2.0005f, "2.000"},  // the float lies below the half
    {1.2345f, "1.235"},  // the float lies above the half
    {0.0625f, "0.063"},  // exact halves round away from zero
    {-0.0625f, "-0.063"},
    {-0.0004f, "-0.000"},  // below zero keeps its sign
    {-0.0f, "0.000"},
    {0.0f, "0.000"},
    {1000000.0f, "1000000.000"},
    {0.9995f, "0.999"},
    {0.9996f, "1.000"},  // rounding carries into the integer part
    {-999.9995f, "-1000.000"},
    {8388607.5f, "8388607.500"},
    {16777217.0f, "16777216.000"},
    {1e20f, "100000002004087734272.000"},
    {FLT_MAX, "340282346638528859811704183484516925440.000"},
    {-FLT_MAX, "-340282346638528859811704183484516925440.000"},
    {std::numeric_limits<float>::denorm_min(), "0.000"},
    {-std::numeric_limits<float>::denorm_min(), "-0.000"},
    {FLT_MIN, "0.000"},
};

TEST(ValueTextTest, ExactValueRoundedToThousandths) {
  for (const ValueCase& c : kValues) {
    SCOPED_TRACE(c.text);
    // The x already there must survive, since the text is appended.
    std::string text = "x";
    append_value_text(c.value, text);
    EXPECT_EQ(std::string("x") + c.text, text);
  }
}

std::string read_file(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(ReplacementFileTest, ReplacesOnlyOnCommit) {
  ScopedTempDir dir;
  write_file("scene.dat", "old");
  {
    ReplacementFile file;
    ASSERT_TRUE(file.open("scene.dat"));
    ASSERT_TRUE(file.write("new"));
    EXPECT_EQ("old", read_file("scene.dat"));
  }  // not committed: the target stays, the temporary file goes
  std::map<std::string, std::string> want = {{"scene.dat", "old"}};
  EXPECT_EQ(want, folder_contents("."));
  ReplacementFile file;
  ASSERT_TRUE(file.open("scene.dat"));
  ASSERT_TRUE(file.write("new"));
  ASSERT_TRUE(file.commit());
  want = {{"scene.dat", "new"}};
  EXPECT_EQ(want, folder_contents("."));
}

TEST(ReplacementFileTest, KeepsTheModeOfAReplacedFileAndFollowsLinks) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir("real", 0755));
  write_file("real/target.dat", "old");
  ASSERT_EQ(0, ::chmod("real/target.dat", 0640));
  ASSERT_EQ(0, ::symlink("real/target.dat", "link.dat"));
  ReplacementFile file;
  ASSERT_TRUE(file.open("link.dat"));
  ASSERT_TRUE(file.write("new"));
  ASSERT_TRUE(file.commit());
  struct stat st;
  // lstat looks at the link itself, so the check below fails if the commit has put a regular file
  // in the link's place.
  ASSERT_EQ(0, ::lstat("link.dat", &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(0, ::stat("real/target.dat", &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
  EXPECT_EQ("new", read_file("real/target.dat"));
}

TEST(ReplacementFileTest, NewFileGetsThePlainCreateMode) {
  ScopedTempDir dir;
  // The mask is fixed because the mode depends on it: 0666 without the bits of 022 is 0644.
  mode_t old_mask = ::umask(022);
  ReplacementFile file;
  ASSERT_TRUE(file.open("fresh.dat"));
  ASSERT_TRUE(file.commit());
  ::umask(old_mask);
  struct stat st;
  ASSERT_EQ(0, ::stat("fresh.dat", &st));
  EXPECT_EQ(0644u, st.st_mode & 07777);
}

TEST(ReplacementFileTest, RefusesFoldersAndMissingFolders) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir("folder.dat", 0755));
  ReplacementFile file;
  EXPECT_FALSE(file.open("folder.dat"));
  EXPECT_FALSE(file.open("missing/scene.dat"));
  std::map<std::string, std::string> want = {{"folder.dat/", ""}};
  EXPECT_EQ(want, folder_contents("."));
}

TEST(WriteScenesTest, WritesEachSceneWithItsValues) {
  ScopedTempDir dir;
  RunContext ctx;
  ctx.scene_count = 2;
  ctx.output_name = "s";
  ctx.skip_comments = true;
  ctx.marks = {"{", "}"};
  DataBuffer data;
  // The table holds no x, and names are told apart by case, so #x# stays while #X# is replaced.
  // Column 0 belongs to angle and column 1 to X; scene 2 takes the second entry of each, -45 and
  // 2.5.
  data.bytes = "rotate <0, #angle#, 0> { #x# stays } translate #X#";
  VariableTable variables = variable_table({"angle", "X"});
  ValueTable values;
  values.columns = {{10.0f, -45.0f}, {1.0f, 2.5f}};
  std::ostringstream out;
  EXPECT_EQ(2, write_scenes(ctx, data, variables, values, out));
  EXPECT_EQ("", out.str());
  std::map<std::string, std::string> want = {
      {"s1.dat", "rotate <0, 10.000, 0> { #x# stays } translate 1.000"},
      {"s2.dat", "rotate <0, -45.000, 0> { #x# stays } translate 2.500"},
  };
  EXPECT_EQ(want, folder_contents("."));
}

}  // namespace
