// array_reader: good and bad array files, their diagnostics and texts.
#include "korvel/array_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/value_text.h"
#include "korvel/variables.h"
#include "test_util.h"

namespace korvel {

namespace {

using namespace std::string_view_literals;
using Columns = std::vector<std::vector<float>>;

// The columns stand in the order of the variable table, not of the header: "height/radius" still
// lists radius first. Only rows up to the scene count are expected, so a count of 0 or less gives
// two empty columns.
struct GoodArrayCase {
  const char* what;
  std::string_view array_text;
  Columns columns;  // radius, then height
  std::int32_t scene_count = 3;
};

// Only standard output is given here; what goes to standard error is the matter of DiagnosticCase.
// The end status is 10 in all cases, so it is no field.
struct BadArrayCase {
  const char* what;
  std::string_view array_text;
  std::string_view output;  // everything printed, exactly
  std::int32_t scene_count = 3;
};

// Traces of the less obvious ones: "3.5 6 1 2 3 4" gives the row count 3, whose digits stop at the
// point, then the rows .5 6, 1 2 and 3 4. After "#a#" a '#' opens no second comment, so "#b#" is
// the name of a column with the one value 9. A group that matches no variable may have fewer rows
// than scenes. The reading stops with the group that matches the last variable, which is why the
// text after it may be malformed.
const GoodArrayCase kGoodArrays[] = {
    {"ball animation",
     "#ball animation#\nRadius/height, 3\n1.0 2.0\n1.5 2.5 #half way#\n2 3\n",
     {{1, 1.5, 2}, {2, 2.5, 3}}},
    {"gaps of white space and comments before groups and rows",
     "  #a#\t#b#\r\n#c#\nradius/height,3 #d#1 2#e#\n#f# 3 4\f\v5 6",
     {{1, 3, 5}, {2, 4, 6}}},
    {"the second of two comments back to back begins a header name",
     "#a##b#,1 9\nradius/height,3 1 2 3 4 5 6",
     {{1, 3, 5}, {2, 4, 6}}},
    {"a row count of 3.5 leaves .5 as the first value",
     "radius/height, 3.5 6 1 2 3 4",
     {{0.5, 1, 3}, {6, 2, 4}}},
    {"case of A-Z is ignored",
     "RADIUS/HeIgHt,3 1 2 3 4 5 6",
     {{1, 3, 5}, {2, 4, 6}}},
    {"names of 20 characters and empty names match nothing but are read",
     "abcdefghijklmnopqrst//radius/,3 9 9 1 9 9 9 2 9 9 9 3 9\n"
     "height,3 4 5 6",
     {{1, 2, 3}, {4, 5, 6}}},
    {"a group matching nothing may be short",
     ",1 7\nx/y,2 1 2 3 4\nradius/height,3 1 2 3 4 5 6",
     {{1, 3, 5}, {2, 4, 6}}},
    {"blanks and line ends belong to names",
     "radius /\nheight/height,3 9 9 1 9 9 2 9 9 3\nradius,3 4 5 6",
     {{4, 5, 6}, {1, 2, 3}}},
    {"rows beyond the scene count are read and dropped",
     "radius/height,4 1 2 3 4 5 6 7 8",
     {{1, 3, 5}, {2, 4, 6}}},
    {"a later group replaces the values of an earlier one",
     "radius,3 1 2 3\nradius/height,3 7 4 8 5 9 6",
     {{7, 8, 9}, {4, 5, 6}}},
    {"the later of two equal names in a header wins",
     "radius/Radius/height,3 1 7 4 2 8 5 3 9 6",
     {{7, 8, 9}, {4, 5, 6}}},
    {"a variable matched twice does not complete the reading",
     "radius/radius,3 1 7 2 8 3 9\nheight,3 4 5 6",
     {{7, 8, 9}, {4, 5, 6}}},
    {"text after the completing group is never read",
     "radius/height,3 1 2 3 4 5 6 x, -1 #unclosed \xff",
     {{1, 3, 5}, {2, 4, 6}}},
    {"CR and Ctrl-Z are ordinary characters",
     "\x1a,1 0\r\nradius/height,3\r\n1 2\r\n3 4\r\n5 6\r\n",
     {{1, 3, 5}, {2, 4, 6}}},
    {"scene count 0 stores nothing", "radius/height,1 1 2", {{}, {}}, 0},
    {"negative scene count stores nothing",
     "height,1 1 radius,2 1 2",
     {{}, {}},
     -4},
};

// An 'e' without digits is consumed with the number, so "1e 5" is 1 and 5. In the last case,
// 1.0000000596046447755 lies just above the middle between 1 and the next float and must round up.
// Rounded to double first, it would become exactly that middle, and the second rounding, to even,
// would give 1.
const GoodArrayCase kGoodValues[] = {
    {"an exponent without digits is dropped",
     "radius/height,1 1e 5",
     {{1}, {5}},
     1},
    {"an exponent sign without digits is dropped",
     "radius/height,1 1e+ 5E-",
     {{1}, {5}},
     1},
    {"digits on one side of the point",
     "radius/height,1 .5 5.",
     {{0.5}, {5}},
     1},
    {"signs", "radius/height,1 +1.5 -.25", {{1.5}, {-0.25}}, 1},
    {"exponents", "radius/height,1 1E2 25e-1", {{100}, {2.5}}, 1},
    {"leading zeros", "radius/height,1 007 0.0001e4", {{7}, {1}}, 1},
    {"too small for a float is zero",
     "radius/height,1 1e-50 "
     "0.0000000000000000000000000000000000000000000000000000000000001e5",
     {{0}, {0}},
     1},
    {"the ends of the float range",
     "radius/height,1 3.4028235e38 1e-45",
     {{std::numeric_limits<float>::max()},
      {std::numeric_limits<float>::denorm_min()}},
     1},
    {"rounded once, to float",
     "radius/height,1 1.0000000596046447755 .000000000000000000000001e33",
     {{std::nextafter(1.0f, 2.0f)}, {1e9f}},
     1},
};

// Where the file ends decides the message. "1 2 3 4 " ends before a row, so one value of radius
// counts as unread; "1 2 3 4 5" ends inside a row, so height[2] could not be read. The index in
// brackets is the row from 0: in "1 2 3 4 x" under three names, x is the second value of the
// second row, hence Other[1]. The listing before a row count error names matched columns only, and
// a group that matches nothing lists none.
const BadArrayCase kBadArrays[] = {
    {"empty file", "",
     "\n2 variables still unread:\n\t radius\n\t height\n"
     "Unexpected end of file\n"},
    {"only gaps", " #a#\n\t#b# \r\n",
     "\n2 variables still unread:\n\t radius\n\t height\n"
     "Unexpected end of file\n"},
    {"unterminated comment before a group", "#radius/height,3 1 2 3 4 5 6",
     "\n2 variables still unread:\n\t radius\n\t height\n"
     "Unexpected end of file\n"},
    {"end inside a header, after a finished name", "radius/heigh",
     "\n1 variables still unread:\n\t height\nUnexpected end of file\n"},
    {"one variable matched twice and another never",
     "radius/radius,3 1 2 3 4 5 6 ",
     "\n1 variables still unread:\n\t height\nUnexpected end of file\n"},
    {"a header name of 21 characters", "radius/abcdefghijklmnopqrstu,3",
     "\nabcdefghijklmnopqrst\nVariable name too long\n"},
    {"no digit for the row count", "radius/height, x",
     "\nVariable(s)   radius  height \nCouldn't read array size\n"},
    {"comment before the row count", "radius/height, #c# 3 1 2 3 4 5 6",
     "\nVariable(s)   radius  height \nCouldn't read array size\n"},
    {"end before the row count", "radius/height,\n",
     "\nVariable(s)   radius  height \nCouldn't read array size\n"},
    {"a sign without digits for the row count", "radius/height, -x",
     "\nVariable(s)   radius  height \nCouldn't read array size\n"},
    {"a row count beyond 32 bits", "radius/height, 2147483648",
     "\nVariable(s)   radius  height \nCouldn't read array size\n"},
    {"a negative row count beyond 32 bits", "radius/height, -2147483649",
     "\nVariable(s)   radius  height \nCouldn't read array size\n"},
    {"the listing names matched columns in order", "height/x/RADIUS, ?",
     "\nVariable(s)   height  radius \nCouldn't read array size\n"},
    {"a variable named twice is listed twice", "radius/x/RADIUS, 0",
     "\nVariable(s)   radius  radius \nArray size can't be < 1 !\n"},
    {"row count 0", "radius/height, 0",
     "\nVariable(s)   radius  height \nArray size can't be < 1 !\n"},
    {"negative row count", "radius/height, -2147483648",
     "\nVariable(s)   radius  height \nArray size can't be < 1 !\n"},
    {"row count 0 in a group matching nothing", "x/y, 0",
     "\nVariable(s)  \nArray size can't be < 1 !\n"},
    {"fewer rows than scenes", "radius/height, 2 1 2 3 4",
     "\n2 < 3\nVariable  radius  doesn't have requested number of values\n"},
    {"fewer rows than scenes names the first matched variable",
     "x/HEIGHT/radius,1",
     "\n1 < 3\nVariable  height  doesn't have requested number of values\n"},
    {"end before a row", "radius/height,3 1 2 3 4 ",
     "\nVariable radius: 1 values still unread\nUnexpected end of file\n"},
    {"unterminated comment before a row", "x/height,3 1 2 #3 4 5 6",
     "\nVariable height: 2 values still unread\nUnexpected end of file\n"},
    {"end before a row of a group matching nothing", "a/b,2 1 2",
     "\nVariable a: 1 values still unread\nUnexpected end of file\n"},
    {"comment between two values", "radius/height,3 1 #c# 2",
     "\nheight[0]\nCouldn't read value!\n"},
    {"two comments back to back before a row", "radius/height,3 #a##b# 1 2",
     "\nradius[0]\nCouldn't read value!\n"},
    {"an unmatched column still needs numbers, named as read",
     "radius/Other/height,3 1 2 3 4 x", "\nOther[1]\nCouldn't read value!\n"},
    {"end where a value is expected", "radius/height,3 1 2 3 4 5",
     "\nheight[2]\nCouldn't read value!\n"},
    {"scene count 0 still reads until every variable is matched", "radius,1 5",
     "\n1 variables still unread:\n\t height\nUnexpected end of file\n", 0},
    {"the largest scene count and a short group", "radius/height,3 1 2 3 4 5 6",
     "\n3 < 2147483647\n"
     "Variable  radius  doesn't have requested number of values\n",
     2147483647},
    {"the largest scene count and row count and a short file",
     "radius/height,2147483647 1 2 3 4",
     "\nVariable radius: 2147483645 values still unread\n"
     "Unexpected end of file\n",
     2147483647},
};

// A number ends at the first character that cannot continue it, and the error falls on the next
// value: "1e+x" is 1, then x fails as height[0], and "0x1" is 0, then x. Whether a value is too
// large depends on digits and exponent together, so neither a negative exponent nor a long run of
// leading zeros decides it alone.
const BadArrayCase kBadValues[] = {
    {"an exponent sign then a letter", "radius/height,3 1e+x",
     "\nheight[0]\nCouldn't read value!\n"},
    {"no hexadecimal", "radius/height,3 0x1 2",
     "\nheight[0]\nCouldn't read value!\n"},
    {"inf", "radius/height,3 inf 1", "\nradius[0]\nCouldn't read value!\n"},
    {"nan", "radius/height,3 nan 1", "\nradius[0]\nCouldn't read value!\n"},
    {"a sign alone", "radius/height,3 - 1",
     "\nradius[0]\nCouldn't read value!\n"},
    {"a point alone", "radius/height,3 . 1",
     "\nradius[0]\nCouldn't read value!\n"},
    {"end after a sign", "radius/height,3 1 -",
     "\nheight[0]\nCouldn't read value!\n"},
    {"end after a point", "radius/height,3 1 .",
     "\nheight[0]\nCouldn't read value!\n"},
    {"too large for a float", "radius/height,3 1e39 1",
     "\nradius[0]\nCouldn't read value!\n"},
    {"too large and negative", "radius/height,3 1 -3.5e38",
     "\nheight[0]\nCouldn't read value!\n"},
    {"too large despite a negative exponent",
     "radius/height,3 100000000000000000000000000000000000000000000000000e-5 1",
     "\nradius[0]\nCouldn't read value!\n"},
    {"too large behind leading zeros",
     "radius/height,3 0.00000000000000000000000000000000000000000001e83 1",
     "\nradius[0]\nCouldn't read value!\n"},
};

// Failures with what they print on standard error, for the variables
// radius and height, the file named r.arr. Standard output is as the cases
// above have it.
struct DiagnosticCase {
  const char* what;
  std::string_view array_text;
  std::string_view output;  // standard output, exactly
  std::string_view error;   // standard error, exactly
  std::int32_t scene_count = 3;
};

const DiagnosticCase kDiagnostics[] = {
    {"empty file", "",
     "\n2 variables still unread:\n\t radius\n\t height\n"
     "Unexpected end of file\n",
     "korvel: r.arr:1:1: end of file with 2 variables still unread: "
     "'radius', 'height'\n"},
    {"unterminated comment before a group", "\n\n #open",
     "\n2 variables still unread:\n\t radius\n\t height\n"
     "Unexpected end of file\n",
     "korvel: r.arr:3:2: comment not closed by a second '#' before the end "
     "of file, with 2 variables still unread: 'radius', 'height'\n"},
    {"end inside a header", "radius/hei",
     "\n1 variables still unread:\n\t height\nUnexpected end of file\n",
     "korvel: r.arr:1:11: end of file with 1 variable still unread: "
     "'height'\n"},
    {"end inside a header whose names read every variable", "height/radius/wid",
     "\n0 variables still unread:\nUnexpected end of file\n",
     "korvel: r.arr:1:18: end of file inside a group's header\n"},
    {"blanks and line ends at the ends of header names",
     "radius /\n height, 3\n1 2\n3 4\n5 6\n",
     "\n2 variables still unread:\n\t radius\n\t height\n"
     "Unexpected end of file\n",
     "korvel: r.arr:6:1: end of file with 2 variables still unread: "
     "'radius', 'height'\n"
     "korvel: r.arr:1:1: likely cause: header name 'radius ' is not "
     "'radius'; blanks belong to names\n"
     "korvel: r.arr:1:9: likely cause: header name '\\n height' is not "
     "'height'; blanks belong to names\n"},
    {"only the first name with blanks is named, and not for a variable read",
     "RADIUS , 1 1 radius, 1 1 height , 1 1 \theight\t, 1 1\n",
     "\n1 variables still unread:\n\t height\nUnexpected end of file\n",
     "korvel: r.arr:2:1: end of file with 1 variable still unread: "
     "'height'\n"
     "korvel: r.arr:1:26: likely cause: header name 'height ' is not "
     "'height'; blanks belong to names\n",
     1},
    {"a header name of 21 characters", "radius/abcdefghijklmnopqrstu,3",
     "\nabcdefghijklmnopqrst\nVariable name too long\n",
     "korvel: r.arr:1:8: header name beginning 'abcdefghijklmnopqrst' is "
     "longer than 20 characters\n"},
    {"no digit for the row count", "radius/height, x",
     "\nVariable(s)   radius  height \nCouldn't read array size\n",
     "korvel: r.arr:1:16: 'x' where the row count should start\n"},
    {"a sign without digits for the row count", "radius/height,\n\t-x3 1",
     "\nVariable(s)   radius  height \nCouldn't read array size\n",
     "korvel: r.arr:2:2: '-x3' where the row count should start\n"},
    {"comment before the row count", "radius/height, #c# 3",
     "\nVariable(s)   radius  height \nCouldn't read array size\n",
     "korvel: r.arr:1:16: a comment where the row count should start; "
     "comments stand only before a group or a row\n"},
    {"end before the row count", "radius/height,\n",
     "\nVariable(s)   radius  height \nCouldn't read array size\n",
     "korvel: r.arr:2:1: end of file where the row count should start\n"},
    {"a row count beyond 32 bits", "radius/height, 2147483648",
     "\nVariable(s)   radius  height \nCouldn't read array size\n",
     "korvel: r.arr:1:16: row count out of the range of 32-bit integers\n"},
    {"row count 0", "radius/height, 0",
     "\nVariable(s)   radius  height \nArray size can't be < 1 !\n",
     "korvel: r.arr:1:16: row count 0: a group needs at least 1 row\n"},
    {"fewer rows than scenes", "x/HEIGHT/radius,1",
     "\n1 < 3\nVariable  height  doesn't have requested number of values\n",
     "korvel: r.arr:1:17: row count 1, fewer than the 3 scenes requested: "
     "'height' needs a value for each\n"},
    {"end before a row", "radius/height,3\n1 2\n3 4\n",
     "\nVariable radius: 1 values still unread\nUnexpected end of file\n",
     "korvel: r.arr:4:1: end of file after 2 of 3 rows\n"},
    {"unterminated comment before a row", "x/height,3 1 2 #3 4 5 6",
     "\nVariable height: 2 values still unread\nUnexpected end of file\n",
     "korvel: r.arr:1:16: comment not closed by a second '#' before the end "
     "of file, after 1 of 3 rows\n"},
    {"comment between two values", "radius/height,3\n1 #c# 2",
     "\nheight[0]\nCouldn't read value!\n",
     "korvel: r.arr:2:3: a comment between two values (frame 1, 'height'); "
     "comments stand only before a row\n"},
    {"two comments back to back before a row", "radius/height,3 #a##b# 1 2",
     "\nradius[0]\nCouldn't read value!\n",
     "korvel: r.arr:1:20: a '#' right after a comment, which opens no "
     "comment (frame 1, 'radius'); put a blank between two comments\n"},
    {"a word, with CR LF line ends", "radius/height, 3\r\n1 2\r\n3 4\r\nfive 6",
     "\nradius[2]\nCouldn't read value!\n",
     "korvel: r.arr:4:1: 'five' where a value should start (frame 3, "
     "'radius')\n"},
    {"a long word and a control byte",
     "x/radius/height, 3\n1 2 3\n4 -\x01"
     "bcdefghijklmnopqrstuvwxyz",
     "\nradius[1]\nCouldn't read value!\n",
     "korvel: r.arr:3:3: '-\\x01bcdefghijklmnopqrst...' where a value should "
     "start (frame 2, 'radius')\n"},
    {"end where a value should start", "radius/height,3\n1 2\n3 4\n5",
     "\nheight[2]\nCouldn't read value!\n",
     "korvel: r.arr:4:2: end of file where a value should start (frame 3, "
     "'height')\n"},
    {"too large for a float", "radius/height,3\n1e39 1",
     "\nradius[0]\nCouldn't read value!\n",
     "korvel: r.arr:2:1: '1e39' is too large for a value (frame 1, "
     "'radius')\n"},
    {"a value missing from the first row line",
     "radius/height, 3\n1\n3 4\n5 6\n", "\nheight[2]\nCouldn't read value!\n",
     "korvel: r.arr:5:1: end of file where a value should start (frame 3, "
     "'height')\n"
     "korvel: r.arr:2:1: likely cause: a value missing on this line, which "
     "holds 1 value for the header's 2 names\n"},
    {"an extra value in a row line",
     "radius/height, 4\n1 2\n3 4 9\n5 6\n#c#\n7 8\n",
     "\nheight[3]\nCouldn't read value!\n",
     "korvel: r.arr:5:1: a comment between two values (frame 4, 'height'); "
     "comments stand only before a row\n"
     "korvel: r.arr:3:1: likely cause: an extra value on this line, which "
     "holds 3 values for the header's 2 names\n"},
    {"no hint where rows do not stand one per line",
     "radius/height, 4\n1 2 3 4\n5 6\n7", "\nheight[3]\nCouldn't read value!\n",
     "korvel: r.arr:4:2: end of file where a value should start (frame 4, "
     "'height')\n"},
    {"the hint of an earlier group stays for a later error",
     "radius, 4\n1\n2\n3 9\n4\n5\nheight, x",
     "\nVariable(s)  \nCouldn't read array size\n",
     "korvel: r.arr:7:9: 'x' where the row count should start\n"
     "korvel: r.arr:4:1: likely cause: an extra value on this line, which "
     "holds 2 values for the header's 1 name\n"},
};

// After a reading that ended in an error, `values` is still the empty table it was made as, so
// only `outcome` and `error` tell anything then.
struct Read {
  Outcome outcome;
  ValueTable values;
  std::string error;  // all printed on standard error
};

// Reads from memory: "r.arr" is only the name that messages give, and no such file is needed. The
// status is -1 where the reader returns and 10 where it ends the run.
Read read_text(std::string_view text, std::int32_t scene_count,
               const VariableTable& variables, bool texts = false,
               bool vectors = false) {
  RunContext ctx;
  ctx.scene_count = scene_count;
  Read read{};
  std::ostringstream err;
  read.outcome = capture([&](std::ostream& out) {
    read.values = read_array_text(text, "r.arr", ctx.scene_count, variables,
                                  out, err, texts, vectors);
  });
  read.error = err.str();
  return read;
}

// A good reading still prints one line end on standard output, so "\n" is expected and not an
// empty string.
void expect_good(const GoodArrayCase& c, const VariableTable& variables) {
  SCOPED_TRACE(c.what);
  Read got = read_text(c.array_text, c.scene_count, variables);
  EXPECT_EQ(-1, got.outcome.status);
  EXPECT_EQ("\n", got.outcome.output);
  EXPECT_EQ(c.columns, value_columns(got.values));
}

// Checks the status and standard output only. The values are not looked at, since an ended reading
// assigns none.
void expect_bad(const BadArrayCase& c, const VariableTable& variables) {
  SCOPED_TRACE(c.what);
  Read got = read_text(c.array_text, c.scene_count, variables);
  EXPECT_EQ(10, got.outcome.status);
  EXPECT_EQ(c.output, got.outcome.output);
}

// One table serves all the cases. The reader takes it as const, so no case can leave a match
// behind for the next, and its order, radius before height, is the one in which the cases list
// their columns.
TEST(ArrayReaderTest, GoodFilesGiveEveryValue) {
  VariableTable variables = variable_table({"radius", "height"});
  for (const GoodArrayCase& c : kGoodArrays) expect_good(c, variables);
  for (const GoodArrayCase& c : kGoodValues) expect_good(c, variables);
}

TEST(ArrayReaderTest, BadFilesEndWithStatus10) {
  VariableTable variables = variable_table({"radius", "height"});
  for (const BadArrayCase& c : kBadArrays) expect_bad(c, variables);
  for (const BadArrayCase& c : kBadValues) expect_bad(c, variables);
}

TEST(ArrayReaderTest, DiagnosticsNameTheLineColumnAndLikelyCause) {
  VariableTable variables = variable_table({"radius", "height"});
  for (const DiagnosticCase& c : kDiagnostics) {
    SCOPED_TRACE(c.what);
    Read got = read_text(c.array_text, c.scene_count, variables);
    EXPECT_EQ(10, got.outcome.status);
    EXPECT_EQ(c.output, got.outcome.output);
    EXPECT_EQ(c.error, got.error);
  }
}

// Rows that do not stand one per line are no reason for a hint when the reading succeeds: most of
// these texts put several rows on the header's line and must still print nothing.
TEST(ArrayReaderTest, GoodFilesPrintNothingOnStandardError) {
  VariableTable variables = variable_table({"radius", "height"});
  for (const GoodArrayCase& c : kGoodArrays) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ("", read_text(c.array_text, c.scene_count, variables).error);
  }
}

TEST(ArrayReaderTest, NamesKeepEveryByte) {
  // The sv literals carry their length; a plain C string would end at the NUL and make the name
  // "r". Case is ignored for letters only, so "r\0D" matches "r\0d" while the NUL and the byte
  // 0xFF are compared as they are.
  VariableTable variables;
  variables.add_variable("r\0d"sv);
  variables.add_variable("h\xff"sv);
  expect_good({"a NUL and 0xFF in names",
               "r\0D/h\xff,3 1 2 3 4 5 6"sv,
               {{1, 3, 5}, {2, 4, 6}}},
              variables);
  // In the first case "r\0x" differs from the variable only after the NUL, so h\xff is matched and
  // r\0d alone stays unread. A comparison that stopped at the NUL would accept both. The name of
  // 21 NULs is too long, and its first 20 bytes are printed raw.
  const BadArrayCase bad[] = {
      {"bytes after a NUL are compared", "r\0x/h\xff,3 1 2 3 4 5 6"sv,
       "\n1 variables still unread:\n\t r\0d\nUnexpected end of file\n"sv},
      {"listing of matched columns", "r\0d/h\xff, 0"sv,
       "\nVariable(s)   r\0d  h\xff \nArray size can't be < 1 !\n"sv},
      {"too long", "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0,"sv,
       "\n\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\n"
       "Variable name too long\n"sv},
      {"unread rows", "a\0b,1"sv,
       "\nVariable a\0b: 1 values still unread\nUnexpected end of file\n"sv},
      {"unreadable value", "a\0b,1 z"sv, "\na\0b[0]\nCouldn't read value!\n"sv},
  };
  for (const BadArrayCase& c : bad) expect_bad(c, variables);
}

// Header names are kept, a byte more each, only for the error listings:
// enough of them to fill several of the blocks that hold them, and every
// one still named where an error needs it.
TEST(ArrayReaderTest, ManyUnmatchedNamesStillNamedInErrors) {
  VariableTable variables = variable_table({"radius", "height"});
  std::string header;
  std::string row;
  // Each name brings one "0 " in `row`, so that `row` fills exactly the unmatched columns and the
  // values after it fall to the last two names.
  for (int k = 0; k < 30000; ++k) {
    header += "unmatched" + std::to_string(k) + "/";
    row += "0 ";
  }
  expect_good({"values of the matched columns after them",
               header + "height/radius,3\n" + row + "4 1\n" + row + "5 2\n" +
                   row + "6 3\n",
               {{1, 2, 3}, {4, 5, 6}}},
              variables);
  // substr(2) takes one "0 " off the second row: 29999 zeros fill the columns 0 to 29998, and x
  // falls on column 29999, whose name the error must give with the row index 1.
  const std::string bad_value =
      header + "radius/height,3\n" + row + "1 2\n" + row.substr(2) + "x";
  // The header has 30001 names, and `row` with the "1" after it is one full row. The file ends
  // before the second of two rows, so the group is named by its first column, as nothing in it
  // matched.
  const std::string short_group = header + "x,2 " + row + "1";
  // The cases hold string_views, so the strings built here are named locals that outlive the
  // calls.
  const std::string value_error = "\nunmatched29999[1]\nCouldn't read value!\n";
  const std::string unread =
      "\nVariable unmatched0: 1 values still unread\nUnexpected end of file\n";
  expect_bad(
      {"the column of a value that cannot be read", bad_value, value_error},
      variables);
  expect_bad(
      {"the first name of a group that matches nothing", short_group, unread},
      variables);
}

// The hint of an unread variable: among header names as near, one that
// matched no variable before one that did; only the first MB of the names
// that matched nothing is kept for it, so that headers of any length cost
// no more.
TEST(ArrayReaderTest, HintsPreferANameThatMatchedNothing) {
  // Gives the text of the first note of a reading that must fail in its data. A RunEnd of another
  // kind, an end without notes and a reading that succeeds each give a string that no expectation
  // below contains, so that a failure shows which of them happened.
  const auto hint = [](const std::string& text) {
    VariableTable variables = variable_table({"pos.x", "pos.y"});
    std::ostringstream out, err;
    try {
      read_array_text(text, "h.arr", 1, variables, out, err);
    } catch (const DataEnd& end) {
      return end.notes.empty() ? std::string("no note") : end.notes[0].what;
    } catch (const RunEnd& end) {
      return "an end not in the data: " + end.text;
    }
    return std::string("no end in the data");
  };
  // The variable pos.y is one edit away from both names, but pos.x matched a variable, so pos_y is
  // offered.
  EXPECT_EQ("'pos.y' is referenced here; did you mean 'pos_y'?",
            hint("pos.x/pos_y, 1\n1 2\n"));
  // The only name there is has matched pos.x. It is still offered, two edits away counting case,
  // and in the header's own spelling.
  EXPECT_EQ("'pos.y' is referenced here; did you mean 'Pos.X'?",
            hint("Pos.X, 1\n1\n"));
  // Of the two names that matched nothing, pos_yy is two edits away and pos.z one, so the later
  // name wins by distance.
  EXPECT_EQ("'pos.y' is referenced here; did you mean 'pos.z'?",
            hint("pos.x/pos_yy/pos.z, 1\n1 2 3\n"));
  // 1 MB of names that match nothing, a byte each more, in a header that
  // the end of the file cuts short.
  std::string filler;
  while (filler.size() < (std::size_t{1} << 20)) filler += "zzzzzzz/";
  // Each "zzzzzzz/" counts eight bytes, so the filler uses up the 1 MB exactly and pos_y is not
  // kept. What remains within two edits is pos.x, from the group before.
  EXPECT_EQ("'pos.y' is referenced here; did you mean 'pos.x'?",
            hint("pos.x, 1\n1\n" + filler + "pos_y/"));
  // With one filler name less, eight bytes are free, and pos_y needs six of them.
  filler.resize(filler.size() - 8);
  EXPECT_EQ("'pos.y' is referenced here; did you mean 'pos_y'?",
            hint("pos.x, 1\n1\n" + filler + "pos_y/"));
}

// Headers of more names than are looked up at once: every name matched in
// its column's order, the last of two columns that name one variable
// keeping the values, and an end of the file inside a header naming only
// the variables that no name before it matched.
TEST(ArrayReaderTest, LongHeadersMatchEveryNameInOrder) {
  // The header runs from V39 down to V0, each followed by a column that matches nothing, so
  // neither the order of the table nor a fixed step of one leads from a name to its variable. Each
  // Vk column holds k in both rows. The name v7 comes once more at the end, and its 77 and 78 must
  // replace the 7 of its first column.
  VariableTable variables;
  for (int k = 0; k < 40; ++k) variables.add_variable("v" + std::to_string(k));
  std::string header;
  std::string row;
  for (int k = 39; k >= 0; --k) {
    header += "V" + std::to_string(k) + "/x" + std::to_string(k) + "/";
    row += std::to_string(k) + " 0 ";
  }
  // v7 named again, last: its values are those of that column.
  Read got =
      read_text(header + "v7,2\n" + row + "77\n" + row + "78\n", 2, variables);
  EXPECT_EQ(-1, got.outcome.status);
  Columns want;
  for (int k = 0; k < 40; ++k) {
    const float value = k == 7 ? 77.0f : static_cast<float>(k);
    want.push_back({value, k == 7 ? 78.0f : value});
  }
  EXPECT_EQ(want, value_columns(got.values));

  // The header cut short names v39 down to v15, each closed by its '/', so 25 variables count as
  // matched. The other 15 must be listed in the order of the table, v0 first, although the header
  // ran backwards.
  std::string unread_names;
  for (int k = 0; k < 15; ++k)
    unread_names += "\t v" + std::to_string(k) + "\n";
  std::string first_names;
  for (int k = 39; k >= 15; --k) first_names += "v" + std::to_string(k) + "/";
  expect_bad({"an end of the file inside a long header", first_names,
              "\n15 variables still unread:\n" + unread_names +
                  "Unexpected end of file\n"},
             variables);
}

// Each cell as "t:" and a text's bytes or "n:" and a number's value text.
using Cells = std::vector<std::vector<std::string>>;

// The prefix keeps a text "1.000" apart from the number 1. Numbers are compared as value texts
// with three decimals, so -0 shows as "0.000" here.
Cells cells(const ValueTable& values) {
  Cells got;
  for (const std::vector<float>& column : value_columns(values)) {
    got.emplace_back();
    for (float value : column) {
      std::string cell = ValueTable::is_text(value) ? "t:" : "n:";
      if (ValueTable::is_text(value)) {
        cell += values.text(value);
      } else {
        append_value_text(value, cell);
      }
      got.back().push_back(cell);
    }
  }
  return got;
}

// The cases have no scene count of their own: each has three rows and is read for three scenes.
struct GoodTextCase {
  const char* what;
  std::string_view array_text;
  Cells cells;  // radius, then height
};

const GoodTextCase kGoodTexts[] = {
    {"texts in both columns",
     "radius/height, 3\n"
     "\"T_Stone1\" \"wood.png\"\n\"T_Stone2\" \"a b\"\n\"T_Gold\" \"\"\n",
     {{"t:T_Stone1", "t:T_Stone2", "t:T_Gold"}, {"t:wood.png", "t:a b", "t:"}}},
    {"escapes: \\\" and \\\\ stand for one byte, any other for itself",
     R"(radius/height,3 "a\"b" "c\\d" "\n\t" "\x" "\\\"" "\"\\")",
     {{R"(t:a"b)", R"(t:\n\t)", R"(t:\")"},
      {R"(t:c\d)", R"(t:\x)", R"(t:"\)"}}},
    {"a text beside numbers in one column",
     "radius/height,3\n\"T1\" 1\n2.5 \"two\"\n\"T3\" -0\n",
     {{"t:T1", "n:2.500", "t:T3"}, {"n:1.000", "t:two", "n:0.000"}}},
    {"'#', '/', ',', blanks, a lone CR and bytes from 0x80 inside a text",
     "radius/height,3 \"#a#\" \"b/c,d\" \"x\ty\rz\" \"\xc3\xa9\xff\" "
     "\"#\" \"1 2\"",
     {{"t:#a#", "t:x\ty\rz", "t:#"}, {"t:b/c,d", "t:\xc3\xa9\xff", "t:1 2"}}},
    {"a text ends at its closing quote, as a number ends",
     "radius/height,3 \"a\"\"b\"#f#\n1\"c\"\n\"d\"2",
     {{"t:a", "n:1.000", "t:d"}, {"t:b", "t:c", "n:2.000"}}},
    {"a comment before a row and quotes inside comments",
     "#\"#radius/height,3 #\"x# \"a\" 1 #\"# 2 \"b\"\n \"c\" \"d\"",
     {{"t:a", "n:2.000", "t:c"}, {"n:1.000", "t:b", "t:d"}}},
};

TEST(ArrayTextsTest, QuotedValuesAreTextsWithText) {
  VariableTable variables = variable_table({"radius", "height"});
  for (const GoodTextCase& c : kGoodTexts) {
    SCOPED_TRACE(c.what);
    Read got = read_text(c.array_text, 3, variables, true);
    EXPECT_EQ(-1, got.outcome.status);
    EXPECT_EQ("\n", got.outcome.output);
    EXPECT_EQ("", got.error);
    EXPECT_EQ(c.cells, cells(got.values));
  }
}

// These tables contain no quotes, so allowing texts must change neither their values nor their
// errors.
TEST(ArrayTextsTest, NumbersReadAsWithoutText) {
  VariableTable variables = variable_table({"radius", "height"});
  for (const GoodArrayCase& c : kGoodArrays) {
    SCOPED_TRACE(c.what);
    Read got = read_text(c.array_text, c.scene_count, variables, true);
    EXPECT_EQ(-1, got.outcome.status);
    EXPECT_EQ(c.columns, value_columns(got.values));
  }
  for (const BadArrayCase& c : kBadArrays) {
    SCOPED_TRACE(c.what);
    Read got = read_text(c.array_text, c.scene_count, variables, true);
    EXPECT_EQ(10, got.outcome.status);
    EXPECT_EQ(c.output, got.outcome.output);
  }
}

// A text is kept once a run, whichever row or column repeats it.
TEST(ArrayTextsTest, ARepeatedTextIsKeptOnce) {
  VariableTable variables = variable_table({"radius", "height"});
  // The rows are a a, a a, b b, a b and 1 b. Nine cells hold texts, yet text_bytes is just "ab":
  // the bytes of the distinct texts back to back, in the order in which they first came.
  Read got = read_text(
      "radius/height,5 \"a\" \"a\" \"a\" \"a\" \"b\" \"b\" \"a\" \"b\" 1 \"b\"",
      5, variables, true);
  ASSERT_EQ(-1, got.outcome.status);
  EXPECT_EQ("ab", got.values.text_bytes);
  EXPECT_EQ((Cells{{"t:a", "t:a", "t:b", "t:a", "n:1.000"},
                   {"t:a", "t:a", "t:b", "t:b", "t:b"}}),
            cells(got.values));
}

// Each distinct text is kept once a run, so that the limit of texts counts
// distinct ones: more rows than it, of two texts by turns, are read.
TEST(ArrayTextsTest, TextsByTurnsBeyondTheLimitOfTexts) {
  VariableTable variables = variable_table({"t"});
  // One row more than the limit: if each cell counted as a text of its own, the last row would go
  // beyond it.
  const std::int32_t rows = ValueTable::max_texts + 1;
  std::string text = "t, " + std::to_string(rows) + "\n";
  for (std::int32_t r = 0; r < rows; ++r) text += r % 2 ? "\"b\"\n" : "\"a\"\n";
  Read got = read_text(text, rows, variables, true);
  ASSERT_EQ(-1, got.outcome.status) << got.outcome.output << got.error;
  EXPECT_EQ("ab", got.values.text_bytes);
  // value() counts scenes from 1, while r in the loop counts from 0, so scene rows - 1 is r = rows
  // - 2 and scene rows is r = rows - 1. That the last row is "a" rests on max_texts being even; an
  // odd limit would swap the two expectations.
  EXPECT_EQ("b", got.values.text(got.values.value(0, rows - 1)));
  EXPECT_EQ("a", got.values.text(got.values.value(0, rows)));
}

// `texts` stands for --text. It is a field because a quoted value fails differently without it: as
// a word that is no number, with a second line that points to the option.
struct BadTextCase {
  const char* what;
  std::string_view array_text;
  bool texts;
  std::string_view output;
  std::string_view error;
};

const BadTextCase kBadTexts[] = {
    {"a text that its line ends", "radius/height,3\n\"abc 2\n3 4\n", true,
     "\nradius[0]\nCouldn't read value!\n",
     "korvel: r.arr:2:1: text not closed before the end of the line\n"},
    {"a text that a CR LF ends", "radius/height,3\r\n1 \"ab\r\n2 3\r\n", true,
     "\nheight[0]\nCouldn't read value!\n",
     "korvel: r.arr:2:3: text not closed before the end of the line\n"},
    {"an escaped quote does not close", "radius/height,3\n1 2\n\"a\\\"\n", true,
     "\nradius[1]\nCouldn't read value!\n",
     "korvel: r.arr:3:1: text not closed before the end of the line\n"},
    {"a text that the file ends", "radius/height,3\n1 2\n3 \"ab\\\\", true,
     "\nheight[1]\nCouldn't read value!\n",
     "korvel: r.arr:3:3: text not closed before the end of the line\n"},
    {"a word right after a text", "radius/height,3 \"a\"b", true,
     "\nheight[0]\nCouldn't read value!\n",
     "korvel: r.arr:1:20: 'b' where a value should start (frame 1, "
     "'height')\n"},
    {"a text where the row count should start", "radius,\"3\" 1", true,
     "\nVariable(s)   radius \nCouldn't read array size\n",
     "korvel: r.arr:1:8: '\"3\"' where the row count should start\n"},
    {"a text without --text", "radius/height,3\n\"T_Stone1\" 1\n", false,
     "\nradius[0]\nCouldn't read value!\n",
     "korvel: r.arr:2:1: '\"T_Stone1\"' where a value should start (frame 1, "
     "'radius')\n"
     "korvel: r.arr:2:1: text values need --text\n"},
    {"a text with a blank without --text", "radius/height,3\n1 \"a b\"\n",
     false, "\nheight[0]\nCouldn't read value!\n",
     "korvel: r.arr:2:3: '\"a' where a value should start (frame 1, "
     "'height')\n"
     "korvel: r.arr:2:3: text values need --text\n"},
    {"a sign before a quote is no text", "radius/height,3\n-\"a\" 1\n", true,
     "\nradius[0]\nCouldn't read value!\n",
     "korvel: r.arr:2:1: '-\"a\"' where a value should start (frame 1, "
     "'radius')\n"},
};

TEST(ArrayTextsTest, BadTextsEndWithStatus10) {
  VariableTable variables = variable_table({"radius", "height"});
  for (const BadTextCase& c : kBadTexts) {
    SCOPED_TRACE(c.what);
    Read got = read_text(c.array_text, 3, variables, c.texts);
    EXPECT_EQ(10, got.outcome.status);
    EXPECT_EQ(c.output, got.outcome.output);
    EXPECT_EQ(c.error, got.error);
  }
}

TEST(ArrayReaderTest, ReadsAFileLargerThanItsBuffer) {
  ScopedTempDir dir;
  // Rows of an odd length put the buffer's power-of-two boundaries at every
  // offset of a row, inside comments, numbers and exponents alike.
  const std::string row = "#c# 123.456e-1 -7.5E+2\n";
  // A row has 23 bytes, so the file is 6.9 MB. As 23 shares no factor with a power of two, the
  // buffer's end moves through all the offsets of a row before it repeats one.
  const int rows = 300000;
  std::string text = "radius/height," + std::to_string(rows) + "\n";
  for (int r = 0; r < rows; ++r) text += row;
  write_file("big.arr", text + "never read: , x #");
  RunContext ctx;
  ctx.array_name = "big.arr";
  // As many scenes as rows, so that each row is kept and can be compared below, not only the first
  // few.
  ctx.scene_count = rows;
  VariableTable variables = variable_table({"radius", "height"});
  ValueTable values;
  std::ostringstream err;
  RunFiles files;
  Outcome got = capture([&](std::ostream& out) {
    values = read_array_file(ctx, variables, out, err, files);
  });
  EXPECT_EQ(-1, got.status);
  EXPECT_EQ("\n", got.output);
  const Columns columns = value_columns(values);
  ASSERT_EQ(2u, columns.size());
  // 123.456e-1 must give the very float of 12.3456 in each row, so a number cut in two by a
  // buffer's end may not lose a digit or its exponent.
  EXPECT_EQ(std::vector<float>(rows, 12.3456f), columns[0]);
  EXPECT_EQ(std::vector<float>(rows, -750.0f), columns[1]);
}

TEST(ArrayReaderTest, PositionsCountLinesAcrossBuffers) {
  ScopedTempDir dir;
  // Comments that hold line ends and rows of an odd length: line ends fall
  // on every side of the buffer's boundaries.
  const std::string row = "#c\n# 123.456e-1 -7.5E+2\n";
  const int rows = 200000;
  // The group announces one row more than there are scenes. The bad value stands in that last row,
  // which would be dropped but is still read and checked.
  std::string text = "radius/height," + std::to_string(rows + 1) + "\n";
  for (int r = 0; r < rows; ++r) text += row;
  text += "1 x";
  // Makes sure that the position is carried over many buffers; a larger array_chunk_size would
  // otherwise empty the test of its sense without failing it.
  ASSERT_GT(text.size(), 8 * array_chunk_size);
  write_file("big.arr", text);
  RunContext ctx;
  ctx.array_name = "big.arr";
  ctx.scene_count = rows;
  VariableTable variables = variable_table({"radius", "height"});
  std::ostringstream file_err;
  RunFiles files;
  Outcome from_file = capture([&](std::ostream& out) {
    read_array_file(ctx, variables, out, file_err, files);
  });
  EXPECT_EQ(10, from_file.status);
  const std::string want = "korvel: big.arr:" + std::to_string(2 * rows + 2) +
                           ":3: 'x' where a value should start (frame " +
                           std::to_string(rows + 1) + ", 'height')\n";
  EXPECT_EQ(want, file_err.str());
  // The same text from memory under the same name must give the same position, whether or not the
  // data came in pieces.
  std::ostringstream text_err;
  Outcome from_text = capture([&](std::ostream& out) {
    read_array_text(text, "big.arr", ctx.scene_count, variables, out, text_err);
  });
  EXPECT_EQ(from_file.output, from_text.output);
  EXPECT_EQ(want, text_err.str());
}

// Arrays where the fast path of the row reader meets the plain one: a long
// value, a line end, a buffer's end or a bad value within a row.
struct MeetingCase {
  const char* what;
  std::string_view array_text;
  Columns columns;          // radius, then height, where the reading ends well
  std::string_view output;  // on standard output
  std::string_view error;   // all printed on standard error
};

const MeetingCase kMeetings[] = {
    {"short values one row per line",
     "radius/height,3\n1.5 -2\n+3.25 4\n5 6.125\n",
     {{1.5, 3.25, 5}, {-2, 4, 6.125}},
     "\n",
     ""},
    {"long values among short ones in a row",
     "radius/height,3\n1 123456789.5\n2.5e1 -4\n0.000000001 6 \n",
     {{1, 25, 1e-9f}, {123456789.5f, -4, 6}},
     "\n",
     ""},
    {"CR LF line ends",
     "radius/height,3\r\n1 2\r\n3 4\r\n5 6\r\n",
     {{1, 3, 5}, {2, 4, 6}},
     "\n",
     ""},
    {"rows spanning lines",
     "radius/height,3\n1\n2 3\n\n4\n5\n6\n",
     {{1, 3, 5}, {2, 4, 6}},
     "\n",
     ""},
    {"a group of unmatched names, then one column named twice",
     "x/y,2 1 2 3 4\nheight/radius/height,3 1 2 3\n4 5 6\n7 8 9\n",
     {{2, 5, 8}, {3, 6, 9}},
     "\n",
     ""},
    {"a variable matched in a later group takes its values",
     "radius,4 1 2 3 4\nheight/radius,3 5 6\n7 8\n9 10\n",
     {{6, 8, 10}, {5, 7, 9}},
     "\n",
     ""},
    {"a hint about a line with a value missing",
     "radius/height,4\n1 2\n3\n4 5\n6 7\nx\n",
     {},
     "\nheight[3]\nCouldn't read value!\n",
     "korvel: r.arr:6:1: 'x' where a value should start (frame 4, 'height')\n"
     "korvel: r.arr:3:1: likely cause: a value missing on this line, which "
     "holds 1 value for the header's 2 names\n"},
    {"a value too large after short ones",
     "radius/height,3\n1 2\n3 1e39\n",
     {},
     "\nheight[1]\nCouldn't read value!\n",
     "korvel: r.arr:3:3: '1e39' is too large for a value (frame 2, "
     "'height')\n"},
    {"a text without --text in a row of numbers",
     "radius/height,3\n1 2\n3 \"a\"\n",
     {},
     "\nheight[1]\nCouldn't read value!\n",
     "korvel: r.arr:3:3: '\"a\"' where a value should start (frame 2, "
     "'height')\n"
     "korvel: r.arr:3:3: text values need --text\n"},
};

// Each case in memory, where one buffer holds it all, and from files whose
// first buffer ends after each of its bytes, which must read alike.
TEST(ArrayReaderTest, FastAndPlainPathsMeetAtEveryBufferEnd) {
  ScopedTempDir dir;
  VariableTable variables = variable_table({"radius", "height"});
  for (const MeetingCase& c : kMeetings) {
    SCOPED_TRACE(c.what);
    // The blanks give the last values of the text room behind them, so that in memory the end of
    // the text is not what sends a value to the plain path.
    const std::string text = std::string(c.array_text) + std::string(40, ' ');
    Read got = read_text(text, 3, variables);
    EXPECT_EQ(c.error.empty() ? -1 : 10, got.outcome.status);
    EXPECT_EQ(c.output, got.outcome.output);
    EXPECT_EQ(c.error, got.error);
    if (c.error.empty()) {
      EXPECT_EQ(c.columns, value_columns(got.values));
    }
    // `at` is the number of bytes of the case that still fit into the first buffer, from its first
    // byte to its last.
    for (std::size_t at = 1; at <= c.array_text.size(); ++at) {
      SCOPED_TRACE(at);
      std::string whole = "#";
      // The opening '#', the dashes and the closing "#\n" make array_chunk_size - at bytes
      // together, so the first buffer ends right after byte `at` of the text. The subtraction is
      // unsigned: a case must stay at least three bytes shorter than a buffer.
      whole.append(array_chunk_size - at - 3, '-');
      whole += "#\n";
      whole += text;
      write_file("meet.arr", whole);
      RunContext ctx;
      ctx.array_name = "meet.arr";
      ctx.scene_count = 3;
      Read from_file{};
      std::ostringstream err;
      RunFiles files;
      from_file.outcome = capture([&](std::ostream& out) {
        from_file.values = read_array_file(ctx, variables, out, err, files);
      });
      // Compared with the padded text and not with `got`: the comment in front adds a line, so the
      // line numbers in the messages are one higher than in the case.
      Read from_text = read_text(whole, 3, variables);
      EXPECT_EQ(from_text.outcome.status, from_file.outcome.status);
      EXPECT_EQ(from_text.outcome.output, from_file.outcome.output);
      std::string file_error = err.str();
      // The two readings differ in the file name they print. The search goes on from the place
      // just replaced, which cannot match again, since "r.arr" does not contain the longer name.
      for (std::size_t k = 0;
           (k = file_error.find("meet.arr", k)) != std::string::npos;) {
        file_error.replace(k, 8, "r.arr");
      }
      EXPECT_EQ(from_text.error, file_error);
      EXPECT_EQ(value_columns(from_text.values),
                value_columns(from_file.values));
    }
  }
}

TEST(ArrayReaderTest, AGroupWhoseVariablesALaterOneTookLetsItsRowsGo) {
  VariableTable variables = variable_table({"radius", "height", "z"});
  // The second group takes both variables of the first, so block 0 is let go. The third takes
  // radius and the fourth height, which leaves block 1 without a variable too. The fourth group
  // also matches z, the last variable unread, and so ends the reading.
  Read got = read_text(
      "radius/height,3 1 2 3 4 5 6\nheight/radius,3 7 8 9 10 11 12\n"
      "radius,3 13 14 15\nz/height,3 19 16 20 17 21 18 never read",
      3, variables);
  EXPECT_EQ(-1, got.outcome.status);
  EXPECT_EQ((Columns{{13, 14, 15}, {16, 17, 18}, {19, 20, 21}}),
            value_columns(got.values));
  // Emptied blocks stay in the list, because places refer to blocks by index and removing one
  // would shift the later ones. That the capacity is 0, and not just the size, shows that the
  // memory was given back.
  ASSERT_EQ(4u, got.values.blocks.size());
  EXPECT_EQ(0u, got.values.blocks[0].rows.capacity());
  EXPECT_EQ(0u, got.values.blocks[1].rows.capacity());
  EXPECT_EQ(3u, got.values.blocks[2].rows.size());
  EXPECT_EQ(6u, got.values.blocks[3].rows.size());
}

TEST(ArrayReaderTest, FilesThatCannotBeRead) {
  ScopedTempDir dir;
  std::filesystem::create_directory("folder.arr");
  VariableTable variables = variable_table({"radius", "height"});
  // On Linux a folder can be opened for reading and only reading it fails, with EISDIR, while a
  // missing file already fails to open. Both must end with the same output, and standard error
  // gives the system's reason.
  const std::pair<const char*, int> files[] = {{"folder.arr", EISDIR},
                                               {"missing.arr", ENOENT}};
  for (const auto& [name, error] : files) {
    SCOPED_TRACE(name);
    RunContext ctx;
    ctx.array_name = name;
    ctx.scene_count = 3;
    std::ostringstream err;
    // Hides the array of the same name for the rest of the body; the loop has bound its range
    // already.
    RunFiles files;
    Outcome got = capture([&](std::ostream& out) {
      read_array_file(ctx, variables, out, err, files);
    });
    EXPECT_EQ(10, got.status);
    EXPECT_EQ("\nCouldn't open array-file\n", got.output);
    EXPECT_EQ(
        std::string("korvel: ") + name + ": " + std::strerror(error) + "\n",
        err.str());
  }
}

TEST(ArrayValuesTest, PlainAndOtherValuesGiveTheNearestFloat) {
  // Texts around the limits of an exact quick conversion: 16777217 is 2^24 + 1, which no float
  // holds, "-0" must keep its sign, "2e" has an exponent without digits, and others have eight or
  // more digits or many zeros.
  const char* const texts[] = {
      "16777216",
      "16777217",
      "-0",
      "+2.5",
      ".5",
      "5.",
      "0.1",
      "0.0000000001",
      "0.00000000001",
      "1.5e3",
      "2e",
      "123456.7",
      "9999999.9",
      "0.333333333",
      "-1000.0005",
      "00000000000000000001.5",
      "3.4028235e38",
      "1.17549435e-38",
      "1234567.1234567",
      "12345678",
      "0.12345678",
      "-7654321",
      "16777216.0",
      "1.0000000",
      "-.0000001",
  };
  VariableTable variables = variable_table({"x"});
  RunContext ctx;
  const std::size_t count = std::size(texts);
  ctx.scene_count = static_cast<std::int32_t>(count);
  // Every value twice: with room after it to be read eight digits at a
  // time, and last, where it reaches the end of the text.
  for (bool last : {false, true}) {
    for (std::size_t k = 0; k < count; ++k) {
      SCOPED_TRACE(texts[k]);
      std::string text = "x, " + std::to_string(count) + "\n";
      for (std::size_t j = 0; j < count; ++j) {
        // For `last` the list is rotated: at j = count - 1 the index is (k + count) % count = k,
        // so text k comes last, with no line end behind it.
        std::size_t shown = last ? (k + 1 + j) % count : j;
        text += texts[shown];
        if (j + 1 < count || !last) text += "\n";
      }
      if (!last) text += std::string(40, ' ');  // never read
      std::ostringstream out;
      ValueTable values =
          read_array_text(text, "x.arr", ctx.scene_count, variables, out, out);
      // The row of text k from 0: the last one when rotated, else its own index. value() counts
      // scenes from 1, hence the + 1 below.
      std::size_t row = last ? count - 1 : k;
      float want = std::strtof(texts[k], nullptr);
      float got = values.value(0, static_cast<std::int64_t>(row) + 1);
      // strtof gives the nearest float as the reference. The bytes are compared because 0 and -0
      // would pass as equal numbers.
      EXPECT_EQ(0, std::memcmp(&want, &got, sizeof want));
    }
  }
}

TEST(ArrayValuesTest, ARowCountTheFileDoesNotHoldReservesLittle) {
  // Room for two billion values would not fit in memory: the reader must
  // get to the end of the file and say so.
  VariableTable variables = variable_table({"x", "y"});
  RunContext ctx;
  // Equal to the announced row count, so that the group is not refused for having too few rows and
  // the reading does reach the missing ones. The first text ends after two rows, the second before
  // any.
  ctx.scene_count = 2000000000;
  for (const char* text : {"x/y, 2000000000\n1 2\n3 4\n", "x, 2000000000\n"}) {
    SCOPED_TRACE(text);
    std::ostringstream err;
    Outcome outcome = capture([&](std::ostream& out) {
      read_array_text(text, "x.arr", ctx.scene_count, variables, out, err);
    });
    EXPECT_EQ(10, outcome.status);
    EXPECT_NE(std::string::npos, outcome.output.find("Unexpected end of file"))
        << outcome.output;
  }
}

// Each variable's kept values, scene by scene, as value texts with three
// decimals (a text as "t:" and its bytes): a vector's the texts of its
// components' values, ", " between them, within '<' and '>'.
Cells vector_cells(const ValueTable& values) {
  // One entry per variable in the order of the table. A variable read as a vector has no place of
  // its own and is skipped in this loop; the loop over the vectors fills its entry. A variable
  // that stays unread keeps an empty entry.
  Cells got(values.places.size());
  for (std::size_t v = 0; v < values.places.size(); ++v) {
    if (values.places[v].block == ValueTable::no_block) continue;
    for (std::size_t s = 1; s <= values.row_count(v); ++s) {
      const float value = values.value(v, static_cast<std::int64_t>(s));
      std::string cell;
      if (ValueTable::is_text(value)) {
        cell = "t:" + std::string(values.text(value));
      } else {
        append_value_text(value, cell);
      }
      got[v].push_back(cell);
    }
  }
  for (const ValueTable::Vector& vector : values.vectors) {
    // Without components there is no components[0] to take the row count from.
    if (vector.count == 0) continue;
    // The components of a vector come from columns of one group, so the rows of the first one's
    // block are the rows of all.
    const ValueTable::Block& block = values.blocks[vector.components[0].block];
    for (std::size_t row = 0; row < block.rows.size() / block.width; ++row) {
      std::string cell = "<";
      for (std::size_t c = 0; c < vector.count; ++c) {
        const ValueTable::Place place = vector.components[c];
        const ValueTable::Block& of = values.blocks[place.block];
        if (c > 0) cell += ", ";
        // A block keeps its rows one after another, `width` values each, so a component is found
        // by its row and its column, whatever order the header gave the columns.
        append_value_text(of.rows[row * of.width + place.column], cell);
      }
      got[vector.variable].push_back(cell + ">");
    }
  }
  return got;
}

// `cells` has one entry for each of the three variables. An entry of cam that starts with '<' is a
// vector, and one without it comes from a column named cam; WithoutVectorsNoVectorIsRead relies on
// that difference.
struct GoodVectorCase {
  const char* what;
  std::string_view array_text;
  Cells cells;  // cam, cam.x, q
  bool texts = false;
};

// Two scenes of the variables cam, cam.x and q, read with --vectors.
const GoodVectorCase kGoodVectors[] = {
    {"x, y and z in any order, beside a lone NAME.x",
     "cam.z/cam.x/q/cam.y, 2\n3 1 7 2\n6 4 8 5\n",
     {{"<1.000, 2.000, 3.000>", "<4.000, 5.000, 6.000>"},
      {"1.000", "4.000"},
      {"7.000", "8.000"}}},
    {"w after z: four components",
     "q/cam.w/cam.y/cam.z/cam.x, 2\n0 4 2 3 1\n0 8 6 7 5\n",
     {{"<1.000, 2.000, 3.000, 4.000>", "<5.000, 6.000, 7.000, 8.000>"},
      {"1.000", "5.000"},
      {"0.000", "0.000"}}},
    {"w without z is no component",
     "cam.x/cam.w/cam.y/q, 2\n1 9 2 0\n3 9 4 0\n",
     {{"<1.000, 2.000>", "<3.000, 4.000>"},
      {"1.000", "3.000"},
      {"0.000", "0.000"}}},
    {"names and component letters in either case",
     "CAM.Y/Cam.X/Q, 2\n2 1 0\n4 3 0\n",
     {{"<1.000, 2.000>", "<3.000, 4.000>"},
      {"1.000", "3.000"},
      {"0.000", "0.000"}}},
    {"the later of two equal component names wins",
     "cam.x/cam.y/CAM.x/q, 2\n1 2 3 0\n4 5 6 0\n",
     {{"<3.000, 2.000>", "<6.000, 5.000>"},
      {"3.000", "6.000"},
      {"0.000", "0.000"}}},
    {"a column named NAME in the same group wins",
     "cam.x/cam/cam.y/q, 2\n1 9 2 0\n3 8 4 0\n",
     {{"9.000", "8.000"}, {"1.000", "3.000"}, {"0.000", "0.000"}}},
    {"a column named NAME in an earlier group wins",
     "cam, 2\n9 8\ncam.x/cam.y/q, 2\n1 2 0\n3 4 0\n",
     {{"9.000", "8.000"}, {"1.000", "3.000"}, {"0.000", "0.000"}}},
    {"a later group that names NAME takes it, as any later group does",
     "cam.x/cam.y, 2\n1 2\n3 4\ncam, 2\n9\n8\ncam.x/q, 2\n5 0\n6 0\n",
     {{"9.000", "8.000"}, {"5.000", "6.000"}, {"0.000", "0.000"}}},
    {"a later group that holds NAME.x and NAME.y replaces the vector",
     "cam.x/cam.y, 2\n1 2\n3 4\ncam.y/cam.z/cam.x/q, 2\n5 6 7 0\n8 9 10 0\n",
     {{"<7.000, 5.000, 6.000>", "<10.000, 8.000, 9.000>"},
      {"7.000", "10.000"},
      {"0.000", "0.000"}}},
    {"a vector completes the reading: what follows is never read",
     "q, 2\n1 2\ncam.x/cam.y, 2 1 2 3 4 x, -1 #unclosed \xff",
     {{"<1.000, 2.000>", "<3.000, 4.000>"},
      {"1.000", "3.000"},
      {"1.000", "2.000"}}},
    {"rows beyond the scene count are read and dropped",
     "cam.x/cam.y/q, 3\n1 2 0\n3 4 0\n5 6 0\n",
     {{"<1.000, 2.000>", "<3.000, 4.000>"},
      {"1.000", "3.000"},
      {"0.000", "0.000"}}},
    {"with --text, a text in a column that is no component",
     "cam.x/cam.y/q, 2\n1 2 \"a\"\n3 4 \"b c\"\n",
     {{"<1.000, 2.000>", "<3.000, 4.000>"},
      {"1.000", "3.000"},
      {"t:a", "t:b c"}},
     true},
};

// The variable cam.x is read beside cam to show that a column can serve both as a component and as
// a variable of its own. For "cam.z/cam.x/q/cam.y" and the row 3 1 7 2, cam is <1, 2, 3> by
// component letter, cam.x is 1 and q is 7. A w counts only behind a z, so "cam.x/cam.w/cam.y" with
// 1 9 2 gives <1, 2>.
TEST(ArrayVectorsTest, ColumnsOfOneGroupGiveAVector) {
  VariableTable variables = variable_table({"cam", "cam.x", "q"});
  for (const GoodVectorCase& c : kGoodVectors) {
    SCOPED_TRACE(c.what);
    Read got = read_text(c.array_text, 2, variables, c.texts, true);
    EXPECT_EQ(-1, got.outcome.status);
    EXPECT_EQ("\n", got.outcome.output);
    EXPECT_EQ("", got.error);
    EXPECT_EQ(c.cells, vector_cells(got.values));
  }
}

// Without --vectors, a file that gives cam only as a vector leaves it
// unread: the reading goes on to the end of the file, or to an error after
// the group of the vector.
TEST(ArrayVectorsTest, WithoutVectorsNoVectorIsRead) {
  VariableTable variables = variable_table({"cam", "cam.x", "q"});
  for (const GoodVectorCase& c : kGoodVectors) {
    SCOPED_TRACE(c.what);
    // The first character of cam's first value. Where it is no '<', a column named cam gives the
    // values, and the file reads well without the option too.
    if (c.cells[0][0][0] != '<') continue;  // cam named: read as before
    Read got = read_text(c.array_text, 2, variables, c.texts, false);
    // Only the status is compared, as the way the reading ends depends on what follows the
    // vector's group: the end of the file in some cases, a bad row count in another.
    EXPECT_EQ(10, got.outcome.status);
  }
}

// The output counts rows from 0 and the error counts frames from 1, so cam.x[1] and frame 2 are
// the same row.
struct BadVectorCase {
  const char* what;
  std::string_view array_text;
  std::string_view output;
  std::string_view error;
};

// Two scenes of the variables cam, cam.x and q, read with --vectors and
// --text.
const BadVectorCase kBadVectors[] = {
    {"components in two groups are no vector",
     "cam.x/q, 2\n1 0\n2 0\ncam.y, 2\n3\n4\n",
     "\n1 variables still unread:\n\t cam\nUnexpected end of file\n",
     "korvel: r.arr:7:1: end of file with 1 variable still unread: 'cam'\n"},
    {"NAME.y and NAME.z without NAME.x are no vector",
     "cam.y/cam.z/cam.x.x/q, 2\n1 2 3 0\n4 5 6 0\n",
     "\n2 variables still unread:\n\t cam\n\t cam.x\nUnexpected end of file\n",
     "korvel: r.arr:4:1: end of file with 2 variables still unread: 'cam', "
     "'cam.x'\n"},
    {"a vector's group needs a row for each scene, the vector first",
     "cam.y/cam.x/q, 1\n1 2 0\n",
     "\n1 < 2\nVariable  cam  doesn't have "
     "requested number of values\n",
     "korvel: r.arr:1:16: row count 1, fewer than the 2 scenes requested: "
     "'cam' needs a value for each\n"},
    {"a vector listed among the group's variables at its first column",
     "q/cam.y/cam.x, 0",
     "\nVariable(s)   q  cam  cam.x \nArray size can't "
     "be < 1 !\n",
     "korvel: r.arr:1:16: row count 0: a group needs at least 1 row\n"},
    {"a text in a component", "q/cam.x/cam.y, 2\n0 1 2\n0 \"T\" 3\n",
     "\ncam.x[1]\nCouldn't read value!\n",
     "korvel: r.arr:3:3: a text where a number should start (frame 2, "
     "'cam.x', a component of the vector 'cam')\n"},
    {"a text in a component in a row beyond the scene count",
     "cam.x/cam.y/q, 3\n1 2 0\n3 4 0\n5 \"T\" 0\n",
     "\ncam.y[2]\nCouldn't read value!\n",
     "korvel: r.arr:4:3: a text where a number should start (frame 3, "
     "'cam.y', a component of the vector 'cam')\n"},
    {"a value that cannot be read in a vector's group",
     "cam.x/cam.y/q, 2\n1 2 0\n3 x 0\n", "\ncam.y[1]\nCouldn't read value!\n",
     "korvel: r.arr:3:3: 'x' where a value should start (frame 2, "
     "'cam.y')\n"},
};

// A vector needs NAME.x and NAME.y in one group; split over two groups, or without the x, cam
// stays unread. In listings the vector stands at the first of its component columns:
// "q/cam.y/cam.x" gives q, cam and then cam.x for its own column. A text in a component is refused
// even in a row beyond the scene count, which would not be kept, while --text allows it in other
// columns.
TEST(ArrayVectorsTest, BadVectorFilesEndWithStatus10) {
  VariableTable variables = variable_table({"cam", "cam.x", "q"});
  for (const BadVectorCase& c : kBadVectors) {
    SCOPED_TRACE(c.what);
    Read got = read_text(c.array_text, 2, variables, true, true);
    EXPECT_EQ(10, got.outcome.status);
    EXPECT_EQ(c.output, got.outcome.output);
    EXPECT_EQ(c.error, got.error);
  }
}

// A vector's columns keep their block's rows when the variables of the
// block go to a later group, and let them go with the vector.
TEST(ArrayVectorsTest, AVectorKeepsItsBlocksRowsWhileItStands) {
  VariableTable variables = variable_table({"cam", "cam.x", "q"});
  // The second group takes only the variable cam.x, whose values become 5 and 6. The vector cam
  // still reads its x from block 0, so it must show 1 and 3 and all four values of that block must
  // stay.
  Read kept = read_text("cam.x/cam.y, 2 1 2 3 4\ncam.x, 2 5 6\nq, 2 0 0", 2,
                        variables, false, true);
  EXPECT_EQ(-1, kept.outcome.status);
  EXPECT_EQ((Cells{{"<1.000, 2.000>", "<3.000, 4.000>"},
                   {"5.000", "6.000"},
                   {"0.000", "0.000"}}),
            vector_cells(kept.values));
  ASSERT_EQ(3u, kept.values.blocks.size());
  EXPECT_EQ(4u, kept.values.blocks[0].rows.size());
  // Here the later group has a column named cam, which ends the vector, and takes cam.x as well.
  // Nothing refers to block 0 any more, so its memory must be given back.
  Read gone =
      read_text("cam.x/cam.y, 2 1 2 3 4\ncam/cam.x, 2 5 6 7 8\nq, 2 0 0", 2,
                variables, false, true);
  EXPECT_EQ(-1, gone.outcome.status);
  EXPECT_EQ((Cells{{"5.000", "7.000"}, {"6.000", "8.000"}, {"0.000", "0.000"}}),
            vector_cells(gone.values));
  ASSERT_EQ(3u, gone.values.blocks.size());
  EXPECT_EQ(0u, gone.values.blocks[0].rows.capacity());
}

// The bits of every value of each block, and the texts.
std::vector<std::vector<std::uint32_t>> block_bits(const ValueTable& values) {
  std::vector<std::vector<std::uint32_t>> bits;
  for (const ValueTable::Block& block : values.blocks) {
    bits.emplace_back();
    for (float value : block.rows) {
      bits.back().push_back(std::bit_cast<std::uint32_t>(value));
    }
  }
  // The bytes of the texts go last, as one more list of numbers. Where char is signed, a byte from
  // 0x80 on widens to a large number, which does not matter, since both sides of a comparison
  // convert alike.
  bits.emplace_back(values.text_bytes.begin(), values.text_bytes.end());
  return bits;
}

// Reads `text` from a file on four helpers that parse it in parts of a few
// bytes, and expects what it reads and prints to be what the reader reads
// without them.
void expect_alike_in_parts(std::string_view text, std::int32_t scene_count,
                           const VariableTable& variables, bool texts = false,
                           bool vectors = false) {
  const Read want = read_text(text, scene_count, variables, texts, vectors);
  // The file bears the name that read_text puts into its messages, so the errors can be compared
  // as they are. An older r.arr of the case before is replaced.
  write_file("r.arr", std::string(text));
  RunContext ctx;
  ctx.array_name = "r.arr";
  ctx.scene_count = scene_count;
  ctx.texts = texts;
  ctx.vectors = vectors;
  ctx.threads = 4;
  // With parts of one byte each character is a part of its own, and a part can hold the start of
  // one line at most. Five bytes cut within rows and headers, and 64 hold several short lines.
  for (const std::size_t part_size : {1, 5, 64}) {
    SCOPED_TRACE(part_size);
    PartLayout layout;
    layout.fewest_bytes = 0;
    layout.part_size = part_size;
    layout.window_size = 64;
    layout.reader_waits = true;
    Read got{};
    std::ostringstream err;
    RunFiles files;
    got.outcome = capture([&](std::ostream& out) {
      got.values = read_array_file(ctx, variables, out, err, files, {}, layout);
    });
    EXPECT_EQ(want.outcome.status, got.outcome.status);
    EXPECT_EQ(want.outcome.output, got.outcome.output);
    EXPECT_EQ(want.error, err.str());
    EXPECT_EQ(vector_cells(want.values), vector_cells(got.values));
    // vector_cells shows three decimals only and would miss a last bit or the sign of a zero. The
    // bits catch those, and also values in blocks that no variable refers to any more.
    EXPECT_EQ(block_bits(want.values), block_bits(got.values));
  }
}

// Every table of this file read again through helpers that parse the file
// in parts.
TEST(ArrayPartsReadTest, EveryTableReadsAlikeInParts) {
  ScopedTempDir dir;
  const VariableTable variables = variable_table({"radius", "height"});
  using GoodTable = std::span<const GoodArrayCase>;
  using BadTable = std::span<const BadArrayCase>;
  // The tables are arrays of different lengths and thus of different types; as spans they can
  // share one loop.
  for (const GoodTable table :
       {GoodTable(kGoodArrays), GoodTable(kGoodValues)}) {
    for (const GoodArrayCase& c : table) {
      SCOPED_TRACE(c.what);
      expect_alike_in_parts(c.array_text, c.scene_count, variables);
    }
  }
  for (const BadTable table : {BadTable(kBadArrays), BadTable(kBadValues)}) {
    for (const BadArrayCase& c : table) {
      SCOPED_TRACE(c.what);
      expect_alike_in_parts(c.array_text, c.scene_count, variables);
    }
  }
  for (const DiagnosticCase& c : kDiagnostics) {
    SCOPED_TRACE(c.what);
    expect_alike_in_parts(c.array_text, c.scene_count, variables);
  }
  for (const MeetingCase& c : kMeetings) {
    SCOPED_TRACE(c.what);
    expect_alike_in_parts(c.array_text, 3, variables);
  }
  // Each table is read with the options of its own test: texts allowed here, by the case's own
  // flag for the bad texts, and vectors on for the tables of cam. With other options the cases
  // would end early, and the parts would be compared on little more than the first error.
  for (const GoodTextCase& c : kGoodTexts) {
    SCOPED_TRACE(c.what);
    expect_alike_in_parts(c.array_text, 3, variables, true);
  }
  for (const BadTextCase& c : kBadTexts) {
    SCOPED_TRACE(c.what);
    expect_alike_in_parts(c.array_text, 3, variables, c.texts);
  }
  // The vector tables need their own variables: with radius and height their columns would match
  // nothing.
  const VariableTable cam = variable_table({"cam", "cam.x", "q"});
  for (const GoodVectorCase& c : kGoodVectors) {
    SCOPED_TRACE(c.what);
    expect_alike_in_parts(c.array_text, 2, cam, c.texts, true);
  }
  for (const BadVectorCase& c : kBadVectors) {
    SCOPED_TRACE(c.what);
    expect_alike_in_parts(c.array_text, 2, cam, true, true);
  }
}

}  // namespace

}  // namespace korvel
