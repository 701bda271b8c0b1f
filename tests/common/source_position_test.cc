// What both programs share to point into an input file: the quoting of its
// text and the FILE:LINE:COLUMN line.
#include "common/source_position.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {

namespace {

TEST(SourcePositionTest, QuotingWritesControlBytesOut) {
  const struct {
    std::string bytes;
    std::size_t longest;
    const char* quoted;
  } cases[] = {
      {"", std::string::npos, "''"},
      {"a b\xc3\xa9~", std::string::npos, "'a b\xc3\xa9~'"},
      {"\n\t\r", std::string::npos, "'\\n\\t\\r'"},
      {std::string("\0\x01\x1f\x7f", 4), std::string::npos,
       "'\\x00\\x01\\x1F\\x7F'"},
      {"abcdef", 6, "'abcdef'"},
      {"abcdefg", 6, "'abcdef...'"},
      {"\x01\x02", 1, "'\\x01...'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(c.quoted, quoted(c.bytes, c.longest));
  }
}

TEST(SourcePositionTest, PositionLineIsJoinedWhole) {
  EXPECT_EQ("korvel-keys: dir/k.key:12:3: what\n",
            position_line("korvel-keys", "dir/k.key", {12, 3}, "what"));
  EXPECT_EQ(std::string("korvel: a\0b:1:1: x\0y\n", 21),
            position_line("korvel", std::string("a\0b", 3), {},
                          std::string("x\0y", 3)));
}

TEST(SourcePositionTest, PositionAtCountsLinesToLfAndColumnsInBytes) {
  const struct {
    const char* text;
    std::size_t offset;
    long long line;
    long long column;
  } cases[] = {
      {"ab", 0, 1, 1},
      {"ab", 1, 1, 2},
      {"ab", 2, 1, 3},  // the end of a last line without a line end
      {"a\nb", 2, 2, 1},
      {"a\r\nb", 1, 1, 2},  // the CR is the line's last byte
      {"a\r\nb", 3, 2, 1},
      {"a\rb", 2, 1, 3},  // a CR alone ends no line
      {"\xc3\xa9#", 2, 1, 3},
      {"\n\n\nx", 3, 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const SourcePosition at = position_at(c.text, c.offset);
    EXPECT_EQ(c.line, at.line);
    EXPECT_EQ(c.column, at.column);
  }
}

}  // namespace

}  // namespace korvel
