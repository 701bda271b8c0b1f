// The array file's diagnostics: the header name an unread variable may be
// a slip for, and the data-file line that names it.
#include "korvel/array_diagnostics.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace korvel {

namespace {

TEST(NearestHeaderNameTest, WithinTwoEditsTheNearestAndTheFirstAmongEquals) {
  const struct {
    const char* what;
    const char* name;
    std::vector<std::string_view> headers;
    const char* nearest;  // "" for none
  } cases[] = {
      {"a change", "radius", {"radios"}, "radios"},
      {"an insertion", "radius", {"radiuss"}, "radiuss"},
      {"a deletion", "radius", {"radus"}, "radus"},
      {"a swap of neighbours", "heigth", {"height"}, "height"},
      {"two swaps", "ehigth", {"height"}, "height"},
      {"three edits are too many, two swaps are two",
       "radius",
       {"rxyzus", "rdaisu"},
       "rdaisu"},
      {"a swap is one edit, not two", "ab", {"xx", "ba"}, "ba"},
      {"no substring edited twice", "ca", {"abc"}, ""},
      {"byte-wise, case too", "Radius", {"RADIUS", "radius"}, "radius"},
      {"the nearest, though later", "colour", {"colourss", "color"}, "color"},
      {"the first among equals", "colour", {"color", "colou"}, "color"},
      {"an empty name is never one", "x", {"", "y"}, "y"},
      {"bytes above 0x7f",
       "\xc3\xa9t\xc3\xa9",
       {"\xc3\xa9t\xc3"},
       "\xc3\xa9t\xc3"},
      {"no headers", "x", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.nearest, nearest_header_name(c.name, c.headers));
  }
}

// Among names as near, one that matched no variable comes first; a
// nearer one that matched a variable still wins.
TEST(NearestHeaderNameTest, ANameThatMatchedNothingFirstAmongEquals) {
  EXPECT_EQ("pos_y", nearest_header_name("pos.y", {"pos_y"}, {"pos.x"}));
  EXPECT_EQ("pos.y", nearest_header_name("pos.yy", {"pos_y"}, {"pos.y"}));
  EXPECT_EQ("pos.x", nearest_header_name("pos.y", {"posxyz"}, {"pos.x"}));
  EXPECT_EQ("", nearest_header_name("pos.y", {}, {"zzz"}));
}

TEST(NearestHeaderNameTest, ReferencedHereQuotesBothNames) {
  EXPECT_EQ("'a\\nb' is referenced here", referenced_here_text("a\nb", ""));
  EXPECT_EQ("'heigth' is referenced here; did you mean 'height'?",
            referenced_here_text("heigth", "height"));
}

}  // namespace

}  // namespace korvel
