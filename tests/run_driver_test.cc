// Whole runs in-process, on the small example in examples/.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "main.h"
#include "test_util.h"

namespace {

// Reads from the source tree by full path, so it works although the tests have moved to a
// temporary folder.
std::string example(const std::string& name) {
  std::ifstream file(std::string(KORVEL_SOURCE_DIR) + "/examples/" + name,
                     std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The height goes in twice, for the sphere and the view point, while the #height# in the leading
// comment is expected unreplaced.
std::string ball_scene(const char* height, const char* radius) {
  return std::string(
             "{ ball.dat: a ball that rises and grows; in comments #height# "
             "stays }\nOBJECT\n  SPHERE <0.0 ") +
         height + " 0.0> " + radius +
         " END_SPHERE\n  TEXTURE COLOUR Red END_TEXTURE\nEND_OBJECT\n"
         "VIEW_POINT LOCATION <0.0 " +
         height + " -5.0> END_VIEW_POINT\n";
}

TEST(RunDriverTest, TheTypicalRunWritesEveryFile) {
  ScopedTempDir dir;
  for (const char* name : {"ball.dat", "ball.arr", "ball.bat"}) {
    write_file(name, example(name));
  }
  std::ostringstream out;
  StringByteReader in("");
  Console console{out, in};
  EXPECT_EQ(0, run_driver({"/Dball", "/Aball", "/C3", "/Oball", "/IDKB",
                           "/Sball"},
                          console));
  EXPECT_EQ(example("ball.out"), out.str());
  // The whole folder is compared, inputs included, so a changed input or a stray extra file fails
  // the test as much as a wrong scene.
  std::map<std::string, std::string> want = {
      {"ball.dat", example("ball.dat")},
      {"ball.arr", example("ball.arr")},
      {"ball.bat", example("ball.bat")},
      {"ball1.dat", ball_scene("1.000", "0.500")},
      {"ball2.dat", ball_scene("1.500", "0.500")},
      {"ball3.dat", ball_scene("2.250", "0.750")},
      {"ball.new",
       "render ball1.dat ball1.tga\nrender ball2.dat ball2.tga\n"
       "render ball3.dat ball3.tga\n"},
  };
  EXPECT_EQ(want, folder_contents("."));
}

// The second run leaves out /C, /N and /I, so anything it still knew of them would have to come
// from the first.
TEST(RunDriverTest, NothingOfOneRunSurvivesIntoTheNext) {
  ScopedTempDir dir;
  write_file("a.dat", "#x#");
  write_file("a.arr", "x, 1\n7");
  std::ostringstream out;
  StringByteReader in("");
  Console console{out, in};
  ASSERT_EQ(0, run_driver({"/Da", "/Aa", "/C1", "/NA", "/IDKB"}, console));
  // Drops the first run's messages, so the comparison below sees the second run alone.
  out.str("");
  // The reference stands between DKB comment marks. Had /IDKB survived, the quick scan would skip
  // it; the expected count of one variable shows that braces are plain text again. Likewise, zero
  // datafiles shows that the earlier /C1 is gone.
  write_file("b.dat", "{#x#}");
  EXPECT_EQ(0, run_driver({"/Db", "/Aa"}, console));
  EXPECT_EQ(
      "Data-name:b.dat\nArrayfile:a.arr\n"
      "1 Variables found from data-file after quick scan...\n"
      "1 real variables found from data-file (duplicates not included)\n"
      "\n0 datafiles generated.\n",
      out.str());
}

}  // namespace
