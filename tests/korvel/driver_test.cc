// Whole runs in-process, on the small example in examples/.
#include "korvel/driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "expected_texts.h"
#include "test_util.h"

namespace korvel {

namespace {

// The folder is compared as one map from name to bytes, inputs included, so a stray extra file, a
// missing one or a changed input fails the test just as a wrong scene does.
TEST(RunDriverTest, TheTypicalRunWritesEveryFile) {
  ScopedTempDir dir;
  for (const char* name : {"ball.dat", "ball.arr", "ball.bat"}) {
    write_file(name, example(name));
  }
  std::ostringstream out;
  StringByteReader in("");
  std::ostringstream err;
  Console console{out, err, in};
  EXPECT_EQ(0,
            run_driver({"/Dball", "/Aball", "/C3", "/Oball", "/IDKB", "/Sball"},
                       console));
  EXPECT_EQ(example("ball.out"), out.str());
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

// The data file, the array file and the old script may be named by names
// longer than PATH_MAX, as the outputs may.
TEST(RunDriverTest, InputsOfAnyLongNameAreRead) {
  ScopedTempDir dir;
  for (const char* name : {"ball.dat", "ball.arr", "ball.bat"}) {
    write_file(name, example(name));
  }
  std::string prefix;
  // Adds 4200 bytes, more than the 4096 of PATH_MAX on Linux. A leading ./ names the folder it
  // stands in, so the long names still lead to the three files written above.
  for (int k = 0; k < 2100; ++k) prefix += "./";
  std::ostringstream out;
  StringByteReader in("");
  std::ostringstream err;
  Console console{out, err, in};
  EXPECT_EQ(0, run_driver({"--data=" + prefix + "ball.dat",
                           "--array=" + prefix + "ball.arr", "/C3",
                           "--output=ball%d.dat", "/IDKB",
                           "--script=" + prefix + "ball.bat"},
                          console));
  EXPECT_EQ("", err.str());
  // Not const, because operator[] below adds an empty text for a file that is missing; the
  // comparison then fails with a readable difference.
  std::map<std::string, std::string> files = folder_contents(".");
  EXPECT_EQ(ball_scene("2.250", "0.750"), files["ball3.dat"]);
  EXPECT_EQ(
      "render ball1.dat ball1.tga\nrender ball2.dat ball2.tga\n"
      "render ball3.dat ball3.tga\n",
      files["ball.new"]);
}

TEST(RunDriverTest, NothingOfOneRunSurvivesIntoTheNext) {
  ScopedTempDir dir;
  write_file("a.dat", "#x#");
  write_file("a.arr", "x, 1\n7");
  std::ostringstream out;
  StringByteReader in("");
  std::ostringstream err;
  Console console{out, err, in};
  ASSERT_EQ(0, run_driver({"/Da", "/Aa", "/C1", "/NA", "/IDKB"}, console));
  out.str("");
  write_file("b.dat", "{#x#}");
  EXPECT_EQ(0, run_driver({"/Db", "/Aa"}, console));
  EXPECT_EQ("Data-name:b.dat\nArrayfile:a.arr\n" + one_variable_run(0),
            out.str());
}

TEST(RunDriverTest, UsageTextWithoutArguments) {
  std::ostringstream out;
  StringByteReader in("");
  std::ostringstream err;
  Console console{out, err, in};
  EXPECT_EQ(10, run_driver({}, console));
  EXPECT_EQ(kUsage, out.str());
}

// The argument x is too short to hold an option letter, so no data file is named. That is no
// failure: the default array name is announced and the status is 0. The next test, whose data
// files fail to load, expects neither.
TEST(RunDriverTest, DefaultArrayNameOnlyAfterTheDataFileLoads) {
  ScopedTempDir dir;
  std::ostringstream out;
  StringByteReader in("");
  std::ostringstream err;
  Console console{out, err, in};
  EXPECT_EQ(0, run_driver({"x"}, console));
  EXPECT_EQ(
      "Using default array-name:array.arr\n"
      "No variables or one REPLACE MARK found from "
      "data-file...Terminating...\n",
      out.str());
}

TEST(RunDriverTest, ADataFileThatCannotBeReadEndsTheRunWithStatus10) {
  ScopedTempDir dir;
  // On POSIX systems a folder can be opened for reading and the read is what fails, so a loader
  // that checked the opening alone would miss this one.
  ASSERT_EQ(0, ::mkdir("folder.dat", 0755));
  for (const char* name : {"missing", "folder"}) {
    SCOPED_TRACE(name);
    std::ostringstream out;
    StringByteReader in("");
    std::ostringstream err;
    Console console{out, err, in};
    EXPECT_EQ(10, run_driver({std::string("/D") + name}, console));
    EXPECT_EQ(std::string("Data-name:") + name +
                  ".dat\nCannot open data-file (" + name +
                  ".dat).\nTerminating...\n",
              out.str());
  }
}

}  // namespace

}  // namespace korvel
