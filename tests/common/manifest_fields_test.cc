// The manifest's fields, escaped and read back.
#include "common/manifest_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

TEST(ManifestFieldsTest, FieldEscapesTabLineEndAndBackslash) {
  struct Case {
    const char* text;
    const char* field;
  };
  // A backslash is doubled so that a backslash and t in the text stay distinct from an escaped
  // tab. Carriage returns and quotes pass unchanged.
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
    // Text already in the string shows that the field is appended and does not replace it.
    std::string out = "before|";
    append_manifest_field(c.text, out);
    EXPECT_EQ(std::string("before|") + c.field, out);
  }
}

}  // namespace
}  // namespace korvel
