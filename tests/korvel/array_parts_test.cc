// array_parts: the plain lines that helpers parse, and array files read
// alike with parts and without.
#include "korvel/array_parts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "korvel/array_reader.h"
#include "korvel/run_files.h"
#include "test_util.h"

namespace korvel {

namespace {

// A plain line as the test expects it: its first value's offset, the
// offset after its line end, and its values.
struct WantLine {
  std::size_t first;
  std::size_t next_line;
  std::vector<float> values;
};

// Entry k of `parts` lists the lines expected of part k, the bytes from k * part_size up to the
// next multiple. A part in which no line starts needs its own empty entry, or the entries after it
// would be compared with the wrong part.
struct PartsCase {
  const char* what;
  std::string text;
  std::size_t part_size;
  std::vector<std::vector<WantLine>> parts;  // each part's plain lines
};

// The offset `first` is that of a line's first value, not of the line. In the first text the
// second line starts at 4 with two blanks, so its first value is at 6, and its CR LF ends before
// 16; the blank line after it gives no entry. With parts of 4 bytes, the line "10 20 30 40" takes
// the bytes 0 to 11 and belongs to part 0, which leaves parts 1 and 2 empty and puts "5" at 12 in
// part 3.
const PartsCase kParts[] = {
    {"lines of values, blanks and CR LF",
     "1 2\n  -3.5\t+4 \r\n\n5\n",
     64,
     {{{0, 4, {1, 2}}, {6, 16, {-3.5, 4}}, {17, 19, {5}}}}},
    {"a line belongs to the part where it starts",
     "1 2\n3 4\n5 6\n",
     4,
     {{{0, 4, {1, 2}}}, {{4, 8, {3, 4}}}, {{8, 12, {5, 6}}}}},
    {"a part where no line starts has none",
     "10 20 30 40\n5\n",
     4,
     {{{0, 12, {10, 20, 30, 40}}}, {}, {}, {{12, 14, {5}}}}},
    {"lines that are not plain: a comment, a text, a header, long values",
     "r/h,2\n#c# 1\n\"a\" 2\n1e5 2\n12345678 1\n1.5.5\n1 x\n7 8",
     200,
     {{{35, 41, {1.5f, 0.5f}}}}},
    {"values back to back, as the fast path reads them",
     "1-2+3\n.5.5\n",
     200,
     {{{0, 6, {1, -2, 3}}, {6, 11, {0.5f, 0.5f}}}}},
    {"no line without its line end", "1 2\n3 4", 200, {{{0, 4, {1, 2}}}}},
};

class TempFile {
 public:
  // mkstemp writes the chosen name over the X's, so it needs a writable array, and name_ can be
  // copied only after the call. Nothing rewinds the descriptor after the write: its file offset
  // stands at the end of the text.
  explicit TempFile(const std::string& text) {
    char name[] = "/tmp/array_parts_XXXXXX";
    fd_ = ::mkstemp(name);
    name_ = name;
    EXPECT_EQ(static_cast<ssize_t>(text.size()),
              ::write(fd_, text.data(), text.size()));
  }
  ~TempFile() {
    ::close(fd_);
    ::unlink(name_.c_str());
  }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::string name_;
};

TEST(ArrayPartsTest, EachPartKeepsItsPlainLines) {
  for (const PartsCase& c : kParts) {
    SCOPED_TRACE(c.what);
    for (const std::size_t window : {64, 100, 4096}) {
      SCOPED_TRACE(window);
      // Declared before `parts`, so destroyed after it: the descriptor that `parts` was given is
      // still open while `parts` goes away.
      TempFile file(c.text);
      PartLayout layout;
      layout.part_size = c.part_size;
      layout.window_size = window;
      ArrayParts parts(file.fd(), c.text.size(), 3, layout);
      ASSERT_EQ(3u, parts.threads());
      for (std::size_t k = 0; k < c.parts.size(); ++k) {
        SCOPED_TRACE(k);
        const PartLines& got = parts.lines_of(k);
        ASSERT_EQ(c.parts[k].size(), got.lines.size());
        for (std::size_t i = 0; i < got.lines.size(); ++i) {
          const PlainLine& line = got.lines[i];
          EXPECT_EQ(c.parts[k][i].first, line.first);
          EXPECT_EQ(c.parts[k][i].next_line, line.next_line);
          // The lines of a part share one array of values; a line owns the `count` values from
          // `values_begin` on.
          const std::vector<float> values(
              got.values.begin() + line.values_begin,
              got.values.begin() + line.values_begin + line.count);
          EXPECT_EQ(c.parts[k][i].values, values);
        }
      }
      // The index one past the listed parts lies beyond the end of the text in each case, as part
      // 4 does for 14 bytes in parts of 4. Asking for it must give an empty part.
      EXPECT_TRUE(parts.lines_of(c.parts.size()).lines.empty());
    }
  }
}

TEST(ArrayPartsTest, APartKeepsNoMoreThanItsBytes) {
  std::string text;
  for (int k = 0; k < 100; ++k) text += "1 2 3\n";
  TempFile file(text);
  PartLayout layout;
  layout.part_size = text.size();
  // A kept line costs its PlainLine and its three floats. The limit has room for ten such lines
  // and 20 bytes more, too few for an eleventh, so 10 lines and 30 values stay of the 100 lines
  // that start in this one part.
  layout.most_kept = 10 * (3 * sizeof(float) + sizeof(PlainLine)) + 20;
  ArrayParts parts(file.fd(), text.size(), 1, layout);
  const PartLines& got = parts.lines_of(0);
  EXPECT_EQ(10u, got.lines.size());
  EXPECT_EQ(30u, got.values.size());
}

// Every byte of a ValueTable that a later phase can read.
std::string table_dump(const ValueTable& values) {
  std::ostringstream dump;
  for (const ValueTable::Block& block : values.blocks) {
    // The capacity is dumped too, so that a block whose rows were let go differs from one that is
    // merely empty, and so that room is reserved alike with parts and without.
    dump << "block " << block.width << " " << block.live << " "
         << block.rows.capacity() << ":";
    for (float value : block.rows) {
      // Bits rather than numbers: -0 and 0 are equal as floats but must not pass for each other
      // here, and texts stand among the rows as floats as well.
      dump << " " << std::bit_cast<std::uint32_t>(value);
    }
    dump << "\n";
  }
  for (const ValueTable::Place& place : values.places) {
    dump << "place " << place.block << " " << place.column << "\n";
  }
  for (const ValueTable::Vector& vector : values.vectors) {
    dump << "vector " << vector.variable << " " << vector.count;
    for (const ValueTable::Place& place : vector.components) {
      dump << " " << place.block << "/" << place.column;
    }
    dump << "\n";
  }
  dump << "fewest " << values.fewest_rows << " texts " << values.text_bytes
       << "\n";
  return dump.str();
}

// Rows of `columns` values, one a line, of several forms.
std::string rows(int count, int columns, int seed = 0) {
  // The values follow from the row, the column and the seed alone, so a failure repeats. They have
  // at most two digits before the point and one after it. The first row of two columns has n = 0,
  // then n = 7, and reads "-0.0", a tab, "+7". Rows 4, 13, 22 and so on end in a blank and CR LF.
  std::string text;
  for (int r = 0; r < count; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int n = (r * 31 + c * 7 + seed) % 97;
      text += n % 5 == 0 ? "-" : n % 7 == 0 ? "+" : "";
      text += std::to_string(n);
      if (n % 3 == 0) {
        text += '.';
        text += std::to_string(n % 10);
      }
      text += c + 1 < columns ? (n % 4 == 0 ? "\t" : " ") : "";
    }
    text += r % 9 == 4 ? " \r\n" : "\n";
  }
  return text;
}

struct SameCase {
  const char* what;
  std::string text;
  bool texts = false;
  bool vectors = false;
  bool count_all = false;
};

// Most groups run to dozens of rows, so that small parts cut them in many places. Some texts hold
// lines such as "1 2" inside a comment or a header name: seen alone they look like rows, and the
// reader must still not take them for values.
const SameCase kSame[] = {
    {"one big group", "radius/height,200\n" + rows(200, 2)},
    {"many groups, some matching nothing",
     "x/radius,50\n" + rows(50, 2) + "a/b/c,60\n" + rows(60, 3, 1) +
         "height/y/z, 45 " + rows(45, 3, 2)},
    {"a bad value in the middle of a big group",
     "radius/height,300\n" + rows(150, 2) + "1 x\n" + rows(149, 2)},
    {"a value too large in the middle",
     "radius/height,300\n" + rows(150, 2) + "1 1e39\n" + rows(149, 2)},
    {"a comment line among rows",
     "radius/height,200\n" + rows(100, 2) + "#note 1 2#\n" + rows(100, 2)},
    {"a comment that holds plain lines",
     "radius/height,100\n" + rows(40, 2) + "#\n1 2\n3 4\n#\n" + rows(60, 2)},
    {"a comment after the values of a line",
     "radius/height,100\n" + rows(40, 2) + "1 2 #c#\n" + rows(59, 2)},
    {"a comment between two values",
     "radius/height,100\n" + rows(40, 2) + "1 #c# 2\n" + rows(59, 2)},
    {"a text without --text",
     "radius/height,100\n" + rows(40, 2) + "\"a\" 2\n" + rows(59, 2)},
    {"texts with --text",
     "radius/height,100\n" + rows(40, 2) + "\"a b\" 2\n" + rows(29, 2) +
         "3 \"c\"\n" + rows(29, 2),
     true},
    {"an open text with --text",
     "radius/height,100\n" + rows(40, 2) + "\"a 2\n" + rows(59, 2), true},
    {"a row count beyond the rows", "radius/height,300\n" + rows(200, 2)},
    {"a row count below the rows, the rest read as a header",
     "radius,60\n" + rows(100, 1) + "height,60\n" + rows(60, 1)},
    {"the end of the file inside a row",
     "radius/height,300\n" + rows(200, 2) + "7"},
    {"the end of the file with a variable unread", "radius,80\n" + rows(80, 1)},
    {"no line end after the last row",
     "radius/height,100\n" + rows(99, 2) + "1 2"},
    // The hints of these two count the lines that the helpers parsed.
    {"an extra value on a line near the end",
     "radius/height,63\n" + rows(60, 2) + "1 2 3\n" + rows(1, 2)},
    {"a value missing on a line near the end",
     "radius/height,62\n" + rows(60, 2) + "1\n" + rows(1, 2)},
    {"rows of two lines and lines of two rows",
     "radius/height,100\n" + rows(50, 1) + rows(25, 4, 3) + rows(50, 1, 5)},
    {"blank lines and leading blanks", "radius/height,100\n" + rows(40, 2) +
                                           "\n\n  1 2\n\t3 4 \n\n" +
                                           rows(58, 2)},
    {"long values among short ones", "radius/height,100\n" + rows(40, 2) +
                                         "123456789 1e5\n0.000000001 2\n" +
                                         rows(58, 2)},
    {"header names that span lines like rows",
     "x\n1 2\n3 4\n/radius/height,100\n" + rows(100, 2)},
    {"a row count alone on its line", "radius/height,\n100\n" + rows(100, 2)},
    {"rows beyond the scene count and a row count below it",
     "radius/height,500\n" + rows(500, 2) + "radius,20\n" + rows(20, 1)},
    {"a header name too long in place of a row",
     "radius,50\n" + rows(50, 1) + "123456789012345678901/height,3 1 2 3"},
    {"columns of a vector", "radius/v.x/v.y/height,100\n" + rows(100, 4), false,
     true},
    {"a text in a vector's column",
     "radius/v.x/v.y/height,100\n" + rows(50, 4) + "1 \"t\" 2 3\n" +
         rows(49, 4),
     true, true},
    {"every row kept with --count=all",
     "radius,70\n" + rows(70, 1) + "height/x,90\n" + rows(90, 2), false, false,
     true},
};

struct FileRead {
  Outcome outcome;
  std::string error;
  std::string table;
};

FileRead read_file(const SameCase& c, int threads, const PartLayout& layout) {
  write_file("a.arr", c.text);
  RunContext ctx;
  ctx.array_name = "a.arr";
  ctx.scene_count = 40;
  ctx.texts = c.texts;
  ctx.vectors = c.vectors;
  ctx.count_all = c.count_all;
  ctx.threads = threads;
  // Without vectors no column could match "v", and each reading would end with it unread.
  VariableTable variables = c.vectors
                                ? variable_table({"radius", "height", "v"})
                                : variable_table({"radius", "height"});
  FileRead read{};
  std::ostringstream err;
  RunFiles files;
  ValueTable values;
  // When the reading ends in an error, nothing is assigned and the dump is that of an empty table,
  // on both sides of the comparison.
  read.outcome = capture([&](std::ostream& out) {
    values = read_array_file(ctx, variables, out, err, files, {}, layout);
  });
  read.error = err.str();
  read.table = table_dump(values);
  return read;
}

TEST(ArrayPartsTest, FilesReadAsWithoutParts) {
  ScopedTempDir dir;
  PartLayout small;  // a few lines a part, values across windows
  small.fewest_bytes = 0;
  small.reader_waits = true;
  small.part_size = 23;
  small.window_size = 64;
  // The other layouts are copies, so `small` and `large` must be complete before they are copied.
  // Here the limit equals three PlainLines without any values, so fewer than three lines of a part
  // can be kept, and the reader has to parse the rest of its 301 bytes itself.
  PartLayout kept_little = small;  // parts that keep a few lines only
  kept_little.part_size = 301;
  kept_little.most_kept = 3 * sizeof(PlainLine);
  kept_little.parts_ahead = 1;
  PartLayout large;
  large.fewest_bytes = 0;
  large.reader_waits = true;
  large.part_size = 1024;
  large.window_size = 100;
  PartLayout whole = large;  // the file one part
  whole.part_size = PartLayout().part_size;
  PartLayout not_waiting = small;  // parts taken as the helpers come
  not_waiting.reader_waits = false;
  const PartLayout layouts[] = {small, kept_little, large, whole, not_waiting};
  for (const SameCase& c : kSame) {
    SCOPED_TRACE(c.what);
    // Zero threads and the default layout give the reading without helpers, which is the reference
    // for each pairing of threads and layout below.
    const FileRead want = read_file(c, 0, {});
    for (const int threads : {1, 4}) {
      for (const PartLayout& layout : layouts) {
        SCOPED_TRACE(testing::Message()
                     << threads << " threads, parts of " << layout.part_size);
        const FileRead got = read_file(c, threads, layout);
        EXPECT_EQ(want.outcome.status, got.outcome.status);
        EXPECT_EQ(want.outcome.output, got.outcome.output);
        EXPECT_EQ(want.error, got.error);
        EXPECT_EQ(want.table, got.table);
      }
    }
  }
}

}  // namespace

}  // namespace korvel
