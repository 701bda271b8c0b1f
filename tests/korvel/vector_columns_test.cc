// vector_columns: the component a header name stands for, a vector's size
// and text, and the note of an unread reference.
#include "korvel/vector_columns.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {

namespace {

// Checks the helpers that turn header names such as "cam.x" into vectors, each by a test of its
// own with no shared state: the component index of a name, the size from the components present,
// the written text and the note for an unread reference.
TEST(VectorColumnsTest, ComponentOfAHeaderName) {
  const struct {
    const char* name;
    int component;
  } cases[] = {
      {"cam.x", 0},
      {"cam.y", 1},
      {"cam.z", 2},
      {"cam.w", 3},
      {"CAM.X", 0},
      {"c.W", 3},
      {"a.b.z", 2},
      {"abcdefghijklmnopq.y", 1},    // a name of 17 bytes
      {"abcdefghijklmnopqr.y", -1},  // 18
      {".x", -1},                    // no name before the '.'
      {"cam.v", -1},
      {"cam.xx", -1},
      {"cam_x", -1},
      {"cam.x ", -1},  // blanks belong to names
      {"x", -1},
      {"", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.component, vector_component(c.name)) << c.name;
  }
}

// The size is the unbroken run from x on, and a run shorter than two gives 0. With x, y and w the
// run ends at the missing z, so 2; with x, z and w it ends after x, so 0.
TEST(VectorColumnsTest, SizeCountsWOnlyAfterZ) {
  const struct {
    std::array<bool, max_components> present;  // x, y, z, w
    std::size_t size;
  } cases[] = {
      {{true, true, false, false}, 2},   {{true, true, true, false}, 3},
      {{true, true, true, true}, 4},     {{true, true, false, true}, 2},
      {{true, false, true, true}, 0},    {{false, true, true, false}, 0},
      {{false, false, false, false}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.size, vector_size(c.present));
}

// 0.0625 and 2.5 are exact in binary, so they are true ties: 0.063 and 3 show rounding away from
// zero, where rounding to even would give 0.062 and 2. A small negative value keeps its sign as
// "-0.000".
TEST(VectorColumnsTest, TextOfEachComponentByTheDecimalsRule) {
  const struct {
    std::vector<float> components;
    int decimals;
    const char* text;
  } cases[] = {
      {{1.0f, -2.5f}, 3, "<1.000, -2.500>"},
      {{0.0625f, 2.5f, -0.0004f}, 3, "<0.063, 2.500, -0.000>"},
      {{0.0625f, 2.5f, -0.0004f}, 0, "<0, 3, -0>"},
      {{1.0f, 2.0f, 3.0f, 4.0f}, 1, "<1.0, 2.0, 3.0, 4.0>"},
      {{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, -3.4028235e38f},
       9,
       "<-340282346638528859811704183484516925440.000000000, "
       "-340282346638528859811704183484516925440.000000000, "
       "-340282346638528859811704183484516925440.000000000, "
       "-340282346638528859811704183484516925440.000000000>"},
  };
  for (const auto& c : cases) {
    // max_vector_text has to hold the longest case, four times -FLT_MAX with 9 decimals.
    char text[max_vector_text];
    const std::size_t length = write_vector_text(
        c.components.data(), c.components.size(), c.decimals, text);
    // Built from the returned length, so the test does not depend on a NUL after the text.
    EXPECT_EQ(c.text, std::string(text, length));
  }
}

// The count picks the leading names of x, y, z, w, and NAME keeps its spelling.
TEST(VectorColumnsTest, NoteNamesTheComponentsPresent) {
  EXPECT_EQ("; --vectors reads it as <cam.x, cam.y>", vectors_note("cam", 2));
  EXPECT_EQ("; --vectors reads it as <Cam.x, Cam.y, Cam.z>",
            vectors_note("Cam", 3));
  EXPECT_EQ("; --vectors reads it as <q.x, q.y, q.z, q.w>",
            vectors_note("q", 4));
}

}  // namespace

}  // namespace korvel
