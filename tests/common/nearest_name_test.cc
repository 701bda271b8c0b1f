// The nearest of a list of words within a number of edits, for the "did
// you mean" hints.
#include "common/nearest_name.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace korvel {

namespace {

TEST(NearestNameTest, TheNearestWithinTheEditsAndTheFirstAmongEquals) {
  struct Case {
    const char* what;
    const char* word;
    std::vector<std::string_view> offered;
    std::size_t most_edits;
    const char* nearest;  // "" for none
  };
  const Case cases[] = {
      {"a swap is one edit", "comemnts", {"comments", "count"}, 1, "comments"},
      {"the first among equals", "colour", {"color", "colou"}, 2, "color"},
      {"the nearest, though later", "frams", {"fra", "frames"}, 2, "frames"},
      {"beyond the edits: none", "xyzzy", {"data", "array"}, 2, ""},
      {"an equal word ends the search", "data", {"date", "data"}, 2, "data"},
      {"an empty word is never one", "x", {"", "y"}, 1, "y"},
      {"nothing offered", "x", {}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NearestName nearest(c.word, c.most_edits);
    for (std::string_view word : c.offered) nearest.offer(word);
    EXPECT_EQ(c.nearest, nearest.nearest());
  }
}

}  // namespace

}  // namespace korvel
