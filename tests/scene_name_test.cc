/*
 * Checks how a scene's number is joined to the output name, by running one table through
 * scene_base_name and expecting scene_file_name to add .dat to the same result.
 */
#include "scene_name.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* output_name;
  int digit_width;
  int add_null;
  long long scene;
  const char* base_name;
};

// Only add_null 2 pads with zeros up to digit_width. The name is cut so that it and the unpadded
// number fit in eight characters: landscape with 100 keeps five letters, but padded 01 still
// leaves seven and gives nine in all. A folder counts towards the eight, and a number of nine
// digits leaves no name.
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
