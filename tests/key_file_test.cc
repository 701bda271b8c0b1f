// The key file reader: what good key files hold, written back compactly,
// and every fault with its line, column and message.
#include "key_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "array_input.h"
#include "korvel_process.h"
#include "test_util.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro. Clang is asked through __has_feature, in a
// nested #if, since a preprocessor without it could not parse that call on the #elif line.
#define KORVEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEL_ASAN 1
#endif
#endif

namespace {

// The first six are the words a key file uses itself, as the message about an unknown curve word
// lists them; the last four occur in no record of the table below.
const char* curve_word(Curve curve) {
  switch (curve) {
    case Curve::linear:
      return "linear";
    case Curve::step:
      return "step";
    case Curve::ease_in:
      return "ease-in";
    case Curve::ease_out:
      return "ease-out";
    case Curve::ease:
      return "ease";
    case Curve::spline:
      return "spline";
    case Curve::smooth:
      return "smooth";
    case Curve::natural:
      return "natural";
    case Curve::bounce:
      return "bounce";
    case Curve::back:
      return "back";
  }
  return "?";
}

// 17 significant digits tell any two doubles apart, so a record shows the exact value kept: 0.3 is
// written 0.29999999999999999, while 0.5 stays 0.5.
std::string number_text(double value) { return format("%.17g", value); }

// The record as one line per variable: "x@2:1 1:0 linear 3:2" (the name,
// where it stands, the keys and curves), "r@2:1 = 1 2 3" for a list,
// "r@2:1 = 0 to 1 step 0.5 (3)" for a range with its count.
std::string describe(const KeyFile& keys) {
  // Only a track file prints its frame count. Both loops below run for either kind, so tracks in a
  // sweep, or sweep variables beside tracks, would show up in the record.
  std::string text =
      keys.is_sweep
          ? "sweep\n"
          : format("frames %lld\n", static_cast<long long>(keys.frame_count));
  for (const Track& track : keys.tracks) {
    text += track.name;
    text += format("@%lld:%lld", track.place.line, track.place.column);
    for (std::size_t i = 0; i < track.keys.size(); ++i) {
      // curves[i - 1] joins key i - 1 to key i, so a track of n keys needs at least n - 1 curves.
      // For 'height 1:2 7:0', with no word between the keys, the record reads 1:2 linear 7:0, so
      // the reader must store the default curve too.
      if (i > 0) text.append(" ").append(curve_word(track.curves[i - 1]));
      text += format(" %lld:", static_cast<long long>(track.keys[i].frame));
      text += number_text(track.keys[i].value);
    }
    text += "\n";
  }
  for (const SweepVariable& v : keys.sweep) {
    text += v.name;
    text += format("@%lld:%lld =", v.place.line, v.place.column);
    // A range is recorded by its ends, step and count, not by its values, so the case of
    // 2147483647 rows needs no list of that length.
    if (v.is_range) {
      text.append(" ").append(number_text(v.first));
      text.append(" to ").append(number_text(v.last));
      text.append(" step ").append(number_text(v.step));
      text += format(" (%lld)", static_cast<long long>(v.count));
    } else {
      for (double value : v.values) text.append(" ").append(number_text(value));
    }
    text += "\n";
  }
  return text;
}

struct GoodCase {
  const char* what;
  const char* text;
  const char* record;  // as describe() writes it
};

const GoodCase kGoodFiles[] = {
    {"keys with the default curve and a curve word",
     "frames 24\nangle 1:-30 ease 24:20\nheight 1:2 7:0\n",
     "frames 24\nangle@2:1 1:-30 ease 24:20\nheight@3:1 1:2 linear 7:0\n"},
    {"every curve word",
     "frames 8\nx 1:0 2:1 step 3:0 ease-in 4:1 ease-out 5:0 ease 6:1 "
     "spline 7:0 linear 8:1",
     "frames 8\nx@2:1 1:0 linear 2:1 step 3:0 ease-in 4:1 ease-out 5:0 ease "
     "6:1 spline 7:0 linear 8:1\n"},
    {"a comment is a blank: inside a word, and across a line end",
     "#a#frames#b#3\nx 1:1#c\nstill the comment#ease#d#3:2\n# end #",
     "frames 3\nx@2:1 1:1 ease 3:2\n"},
    {"blank lines, tabs, CR LF line ends",
     "\r\n  frames 2\r\n\r\n\tx\t1:5 \r\n", "frames 2\nx@4:2 1:5\n"},
    {"the forms of a number, frames with leading zeros",
     "frames 8\nv 1:+1.5 2:-.5 3:5. 04:1e3 5:2E-2 6:-1e-50 7:-1e-400 "
     "008:3.4e38",
     "frames 8\nv@2:1 1:1.5 linear 2:-0.5 linear 3:5 linear 4:1000 linear "
     "5:0.02 linear 6:-1e-50 linear 7:-0 linear 8:3.4e+38\n"},
    {"names: letters, digits and '_', 19 at most; 'to' among them",
     "frames 1\nA_1 1:0\n_9 1:1\nabcdefghijklmnopqrs 1:2\nto 1:3",
     "frames 1\nA_1@2:1 1:0\n_9@3:1 1:1\nabcdefghijklmnopqrs@4:1 1:2\n"
     "to@5:1 1:3\n"},
    {"the largest frame count", "frames 2147483647\nx 2147483647:1",
     "frames 2147483647\nx@2:1 2147483647:1\n"},
    {"a sweep of lists and ranges",
     "sweep\nradius 0.5 0.75 1\nheight 1 to 2 step 0.5\n",
     "sweep\nradius@2:1 = 0.5 0.75 1\nheight@3:1 = 1 to 2 step 0.5 (3)\n"},
    {"a range whose LAST falls between steps", "sweep\nr 0 to 1 step 0.3",
     "sweep\nr@2:1 = 0 to 1 step 0.29999999999999999 (4)\n"},
    {"a range whose last step misses LAST by rounding only",
     "sweep\nr 0 to 0.3 step 0.1\nq 1 to 1.0000000001 step 1",
     "sweep\nr@2:1 = 0 to 0.29999999999999999 step 0.10000000000000001 (4)\n"
     "q@3:1 = 1 to 1.0000000001 step 1 (1)\n"},
    {"a range that counts down, one that stops at FIRST",
     "sweep\nd 10 to -5 step -5\ne 3 to 3.5 step 1",
     "sweep\nd@2:1 = 10 to -5 step -5 (4)\ne@3:1 = 3 to 3.5 step 1 (1)\n"},
    {"LAST within 1e-9 of a step past it is included, further is not",
     "sweep\nin 0 to 2.9999999995 step 1\nout 0 to 2.999999998 step 1",
     "sweep\nin@2:1 = 0 to 2.9999999995 step 1 (4)\n"
     "out@3:1 = 0 to 2.9999999979999998 step 1 (3)\n"},
    {"a sweep of exactly 2147483647 rows", "sweep\na 1 to 2147483647 step 1",
     "sweep\na@2:1 = 1 to 2147483647 step 1 (2147483647)\n"},
};

TEST(KeyFileTest, GoodFilesGiveTheirRecords) {
  for (const GoodCase& c : kGoodFiles) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.record, describe(read_key_file(c.text, "t.key")));
  }
}

struct BadCase {
  const char* what;
  // A std::string, since the rows for long words build their text, such as 4096 times 'x' after
  // the first line.
  std::string text;
  // Line and column count from 1, in bytes of the raw text, comments included. Where something is
  // missing at the end of a line, the column is one past its last byte: 'r 1 to' has 6 bytes, so
  // the missing LAST is reported at column 7.
  int line;
  int column;
  const char* message;
};

// A bad frame is placed at the start of its key and a bad value just after the colon: column 3 in
// 'x 0:1', column 5 in 'x 1:abc'. Too many sweep rows are reported at the variable that passes the
// limit: 2 values times 50000 make 100000 rows, and another 50000 makes 5000000000, so the fault
// stands at the third variable. A range from 0 to 2147483647 by 1 is one value too long on its
// own, since both ends count.
const BadCase kBadFiles[] = {
    {"an empty file", "", 1, 1,
     "the key file is empty: it begins with 'frames N' or 'sweep'"},
    {"only a comment", "# nothing #\n", 2, 1,
     "the key file is empty: it begins with 'frames N' or 'sweep'"},
    {"an unclosed comment", "frames 2\nx 1:0 # open\n 2:1", 2, 7,
     "unclosed comment"},
    {"another first word", "framez 2", 1, 1,
     "a key file begins with 'frames N' or 'sweep', not 'framez'"},
    {"a track first", "x 1:0\nframes 2", 1, 1,
     "a key file begins with 'frames N' or 'sweep', not 'x'"},
    {"no frame count", "frames \n", 1, 8,
     "expected the frame count after 'frames'"},
    {"a frame count of 0", "frames 0", 1, 8,
     "the frame count is a whole number from 1 to 2147483647, not '0'"},
    {"a frame count too large", "frames 2147483648", 1, 8,
     "the frame count is a whole number from 1 to 2147483647, not "
     "'2147483648'"},
    {"a frame count with a sign", "frames +3", 1, 8,
     "the frame count is a whole number from 1 to 2147483647, not '+3'"},
    {"a track on the frames line", "frames 2 x 1:0", 1, 10,
     "expected the end of the line after the frame count, not 'x'"},
    {"a word after sweep", "sweep r 1", 1, 7,
     "expected the end of the line after 'sweep', not 'r'"},
    {"no track", "frames 2\n# none #", 2, 9, "no track after 'frames N'"},
    {"no sweep variable", "sweep\n", 2, 1, "no variable after 'sweep'"},
    {"frames twice", "frames 2\nx 1:0\nframes 3", 3, 1,
     "'frames' stands once, on the first line"},
    {"sweep twice", "sweep\nr 1\n sweep", 3, 2,
     "'sweep' stands once, on the first line"},
    {"tracks, then a sweep", "frames 2\nsweep", 2, 1,
     "a key file holds tracks or a sweep, not both"},
    {"a sweep, then frames", "sweep\nframes 2", 2, 1,
     "a key file holds tracks or a sweep, not both"},
    {"a curve word as a name", "frames 2\nease-in 1:0", 2, 1,
     "'ease-in' is a word of key files, not a name"},
    {"frames with A-Z folded as a name", "frames 2\nFrames 1:0", 2, 1,
     "'Frames' is a word of key files, not a name"},
    {"a name with a '-'", "frames 2\nx-y 1:0", 2, 1,
     "a name is 1 to 19 letters, digits and '_', not 'x-y'"},
    {"a name of 20 bytes", "frames 2\nabcdefghijklmnopqrst 1:0", 2, 1,
     "a name is 1 to 19 letters, digits and '_', not "
     "'abcdefghijklmnopqrst'"},
    {"a long word is cut in the message",
     "frames 2\nabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", 2, 1,
     "a name is 1 to 19 letters, digits and '_', not "
     "'abcdefghijklmnopqrstuvwxyzabcdefghijklmn...'"},
    {"a track going on to the next line", "frames 9\nx 1:0\n  2:1", 3, 3,
     "a track begins with its name, not the key '2:1': a track stays on one "
     "line"},
    {"a name equal to an earlier one with A-Z folded",
     "frames 2\nHeight 1:0\nx 1:0\nheight 1:1", 4, 1,
     "the name 'height' is taken on line 2 (names are compared with A-Z as "
     "a-z)"},
    {"a track without keys", "frames 2\nx\ny 1:0", 2, 1,
     "the track 'x' has no keys"},
    {"a curve word before the first key", "frames 2\nx ease 1:0 2:1", 2, 3,
     "curve word 'ease' without a key before it"},
    {"two curve words in a row", "frames 2\nx 1:0 ease step 2:1", 2, 12,
     "curve word 'step' without a key before it"},
    {"a curve word after the last key", "frames 2\nx 1:0 2:1 ease", 2, 11,
     "curve word 'ease' without a key after it"},
    {"a misspelt curve word", "frames 2\nx 1:0 ease_in 2:1", 2, 7,
     "expected a key FRAME:VALUE or a curve word (linear, step, ease-in, "
     "ease-out, ease, spline), not 'ease_in'"},
    {"a curve word in capitals", "frames 2\nx 1:0 Linear 2:1", 2, 7,
     "expected a key FRAME:VALUE or a curve word (linear, step, ease-in, "
     "ease-out, ease, spline), not 'Linear'"},
    {"frame 0", "frames 2\nx 0:1", 2, 3,
     "the frame of a key is a whole number from 1 to 2, not '0'"},
    {"a frame after the last", "frames 2\nx 1:0 3:1", 2, 7,
     "the frame of a key is a whole number from 1 to 2, not '3'"},
    {"no frame", "frames 2\nx :1", 2, 3,
     "the frame of a key is a whole number from 1 to 2, not ''"},
    {"a frame with a point", "frames 2\nx 1.0:1", 2, 3,
     "the frame of a key is a whole number from 1 to 2, not '1.0'"},
    {"frames that go back", "frames 5\nx 1:0 3:0 2:1", 2, 11,
     "frame 2 after frame 3: the frames of a track increase from key to key"},
    {"a frame twice", "frames 5\nx 3:0 3:1", 2, 7,
     "frame 3 after frame 3: the frames of a track increase from key to key"},
    {"no value", "frames 2\nx 1:", 2, 5,
     "a value is a number such as 2, -0.5 or 1e-3, not ''"},
    {"a comment inside a key cuts it", "frames 2\nx 1:#c#2", 2, 5,
     "a value is a number such as 2, -0.5 or 1e-3, not ''"},
    {"a value that is no number", "frames 2\nx 1:abc", 2, 5,
     "a value is a number such as 2, -0.5 or 1e-3, not 'abc'"},
    {"an exponent without digits", "frames 2\nx 1:0 2:1e", 2, 9,
     "a value is a number such as 2, -0.5 or 1e-3, not '1e'"},
    {"two signs", "frames 2\nx 1:--1", 2, 5,
     "a value is a number such as 2, -0.5 or 1e-3, not '--1'"},
    {"a point alone", "frames 2\nx 1:.", 2, 5,
     "a value is a number such as 2, -0.5 or 1e-3, not '.'"},
    {"text after the number", "frames 2\nx 1:2x", 2, 5,
     "a value is a number such as 2, -0.5 or 1e-3, not '2x'"},
    {"a value beyond the float range", "frames 2\nx 1:-3.5e38", 2, 5,
     "'-3.5e38' is beyond the float range"},
    {"a value beyond the double range", "frames 2\nx 1:1e400", 2, 5,
     "'1e400' is beyond the float range"},
    {"a sweep variable without values", "sweep\nr\nh 1", 2, 1,
     "the sweep variable 'r' has no values"},
    {"a list with a word that is no number", "sweep\nr 1 2 to 5 step 1", 2, 7,
     "a value is a number such as 2, -0.5 or 1e-3, not 'to'"},
    {"a sweep value beyond the float range", "sweep\nr 1 4e38", 2, 5,
     "'4e38' is beyond the float range"},
    {"a range without LAST", "sweep\nr 1 to", 2, 7, "expected LAST after 'to'"},
    {"a range without its step", "sweep\nr 1 to 5 # no step #\n", 2, 21,
     "expected 'step STEP' after LAST"},
    {"a range with another word for step", "sweep\nr 1 to 5 by 1", 2, 10,
     "expected 'step STEP' after LAST, not 'by'"},
    {"a range without STEP", "sweep\nr 1 to 5 step", 2, 14,
     "expected STEP after 'step'"},
    {"a word after STEP", "sweep\nr 1 to 5 step 1 2", 2, 17,
     "expected the end of the line after STEP, not '2'"},
    {"a FIRST that is no number", "sweep\nr a to 5 step 1", 2, 3,
     "a value is a number such as 2, -0.5 or 1e-3, not 'a'"},
    {"a STEP beyond the float range", "sweep\nr 1 to 5 step 1e39", 2, 15,
     "'1e39' is beyond the float range"},
    {"a step of 0", "sweep\nr 1 to 5 step 0", 2, 15, "a step of 0 never ends"},
    // Faults are found in the order of the lines: a comment left open
    // after an earlier fault is never reached.
    {"a bad frame count before an unclosed comment", "frames 0\n# open", 1, 8,
     "the frame count is a whole number from 1 to 2147483647, not '0'"},
    {"a bad key before an unclosed comment", "frames 2\nx 1:0 abc # open\n", 2,
     7,
     "expected a key FRAME:VALUE or a curve word (linear, step, ease-in, "
     "ease-out, ease, spline), not 'abc'"},
    {"a bad first value before an unclosed comment", "sweep\nr a # to", 2, 3,
     "a value is a number such as 2, -0.5 or 1e-3, not 'a'"},
    {"an unclosed comment after good lines", "sweep\nr 1 2\n#\n", 3, 1,
     "unclosed comment"},
    // Words are quoted with their control bytes written out.
    {"control bytes in a word", "frames\x01\x7f 2", 1, 1,
     "a key file begins with 'frames N' or 'sweep', not 'frames\\x01\\x7F'"},
    {"a word of 4096 bytes is read whole",
     "frames 2\n" + std::string(4096, 'x'), 2, 1,
     "a name is 1 to 19 letters, digits and '_', not "
     "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'"},
    {"a word of more than 4096 bytes", "frames " + std::string(5000, '7'), 1, 8,
     "a word of more than 4096 bytes: "
     "'7777777777777777777777777777777777777777...'"},
    // The float range is judged on the text: the largest float is within
    // it up to the halfway point to 2^128.
    {"a value just above the halfway point", "frames 1\nx 1:3.40282357e38", 2,
     5, "'3.40282357e38' is beyond the float range"},
    {"a step of -0", "sweep\nr 1 to 5 step -0.0", 2, 15,
     "a step of 0 never ends"},
    {"a range that goes up from above LAST", "sweep\nr 5 to 1 step 1", 2, 3,
     "no value from 5 to 1 in steps of 1"},
    {"a range that goes down from below LAST", "sweep\nr 1 to 5 step -0.5", 2,
     3, "no value from 1 to 5 in steps of -0.5"},
    {"one range of too many values", "sweep\nr 0 to 1 step 1e-10", 2, 1,
     "the sweep makes more than 2147483647 rows"},
    {"a range of 2147483648 values", "sweep\na 0 to 2147483647 step 1", 2, 1,
     "the sweep makes more than 2147483647 rows"},
    {"a product of too many rows",
     "sweep\na 1 2\nb 1 to 50000 step 1\nc 1 to 50000 step 1", 4, 1,
     "the sweep makes more than 2147483647 rows"},
};

TEST(KeyFileTest, FaultsEndWithTheirPlace) {
  for (const BadCase& c : kBadFiles) {
    SCOPED_TRACE(c.what);
    // The lambda leaves its stream unused, so the output compared below is what read_key_file
    // itself reports as it ends the run. capture hands back that text and the exit status, and the
    // loop goes on to the next case.
    const Outcome got =
        capture([&](std::ostream&) { read_key_file(c.text, "dir/t.key"); });
    EXPECT_EQ(1, got.status);
    // The whole output is compared, so a second message after the first fault would fail the case
    // too. The path is expected as it was passed, folder included.
    EXPECT_EQ(format("korvel-keys: dir/t.key:%d:%d: %s\n", c.line, c.column,
                     c.message),
              got.output);
  }
}

// The largest float is about 3.402823466e38 and the point halfway to 2^128 about 3.402823568e38.
// Both numbers here lie between the two in magnitude, one of them negative; the 3.40282357e38 of
// the table above is just past the halfway point.
TEST(KeyFileTest, ValuesUpToTheHalfwayPointAreFloats) {
  const KeyFile keys = read_key_file(
      "frames 1\nx 1:3.4028235e38\ny 1:-3.40282356e38\n", "t.key");
  // The key keeps the number as a double; rounded to the nearest float it would no longer equal
  // 3.4028235e38.
  EXPECT_EQ(3.4028235e38, keys.tracks[0].keys[0].value);
  EXPECT_EQ(-3.40282356e38, keys.tracks[1].keys[0].value);
}

// A key file read as a stream: a pipe whose writer never closes it, and
// /dev/zero, which never ends, are read only up to their first fault.
TEST(KeyFileTest, AStreamIsReadUpToItsFirstFault) {
  // Both ends stay open in this process until the loop is over, so the pipe does not reach its end
  // of file: a reader that came back for more after the 24 bytes written below would wait for
  // ever. Those bytes fit into the empty pipe, so the write needs no reader yet.
  int pipe_ends[2];
  ASSERT_EQ(0, ::pipe(pipe_ends));
  const std::string head = "frames 2\nx 1:0\nframes 3\n";
  ASSERT_EQ(static_cast<ssize_t>(head.size()),
            ::write(pipe_ends[1], head.data(), head.size()));
  const std::string pipe_name = format("/dev/fd/%d", pipe_ends[0]);
  const struct {
    std::string name;
    std::string output;
  } cases[] = {
      {pipe_name, "korvel-keys: " + pipe_name +
                      ":3:1: 'frames' stands once, on the first line\n"},
      {"/dev/zero",
       "korvel-keys: /dev/zero:1:1: a word of more than 4096 bytes: '" +
           std::string(40 * 4, 'x') + "...'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string want = c.output;
    // The 160 'x' are 40 groups of four, and each group becomes the four characters \x00: the
    // quote is cut after 40 bytes of the word, however long they are once written out. A
    // replacement holds a single 'x', so the search moves on and ends. The pipe's text has no such
    // group and stays as it is.
    for (std::size_t at; (at = want.find("xxxx")) != std::string::npos;) {
      want.replace(at, 4, "\\x00");
    }
    FileIdentity identity;
    const Outcome got =
        capture([&](std::ostream&) { load_key_file(c.name, identity); });
    EXPECT_EQ(1, got.status);
    EXPECT_EQ(want, got.output);
  }
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

// Words and line ends that straddle the buffer's chunks keep their places.
TEST(KeyFileTest, AFileOfManyChunksKeepsItsPlaces) {
  ScopedTempDir dir;
  std::string values;
  const std::size_t count = array_chunk_size;  // 3 bytes each: many chunks
  for (std::size_t k = 0; k < count; ++k) values += "12 ";
  write_file("t.key", "sweep\nr " + values + "#\n#\nq 5\nh 1 x");
  FileIdentity identity;
  const Outcome got =
      capture([&](std::ostream&) { load_key_file("t.key", identity); });
  EXPECT_EQ(1, got.status);
  EXPECT_EQ(
      "korvel-keys: t.key:5:5: a value is a number such as 2, -0.5 or 1e-3, "
      "not 'x'\n",
      got.output);
  write_file("t.key", "sweep\nr " + values + "\nq 5");
  const KeyFile keys = load_key_file("t.key", identity);
  ASSERT_EQ(2u, keys.sweep.size());
  // Compares the values one by one, so a 12 cut into 1 and 2 at the edge of a chunk would show as
  // a wrong value or a wrong count.
  EXPECT_EQ(std::vector<double>(count, 12.0), keys.sweep[0].values);
  EXPECT_EQ(3, keys.sweep[1].place.line);
  struct stat st;
  ASSERT_EQ(0, ::stat("t.key", &st));
  // load_key_file fills in the identity of the file it read; its inode must be the one that stat
  // finds under the name.
  EXPECT_EQ(st.st_ino, identity.inode);
}

TEST(KeyFileTest, AFileThatCannotBeReadEndsTheRun) {
  ScopedTempDir dir;
  // On Linux a directory can be opened for reading and then fails at the read, while a missing
  // name fails at the open, so the two names stand for failures at different steps.
  ASSERT_EQ(0, ::mkdir("d.key", 0700));
  for (const char* name : {"d.key", "none.key"}) {
    SCOPED_TRACE(name);
    FileIdentity identity;
    const Outcome got =
        capture([&](std::ostream&) { load_key_file(name, identity); });
    EXPECT_EQ(1, got.status);
    // No line or column is expected, unlike for a fault in the text.
    EXPECT_EQ(
        std::string("korvel-keys: ") + name + ": " +
            (name[0] == 'd' ? "Is a directory" : "No such file or directory") +
            "\n",
        got.output);
  }
}

// The real binary under an address-space limit reads a key file many times
// that size from a FIFO: the key file is never held whole.
TEST(KeyFileTest, AKeyFileLargerThanTheMemoryAllowedIsRead) {
#if defined(KORVEL_ASAN)
  GTEST_SKIP() << "an address-space limit does not hold under ASan";
#endif
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkfifo("k.key", 0600));
  // 256 MiB, twice the address-space limit of 128 MiB set below, so a reader that kept the text
  // would run out of memory.
  const std::size_t comment_size = 256u << 20;
  // The writer has to be a process of its own: opening a FIFO for writing waits for a reader, and
  // the run that reads it starts only further down.
  pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  // With SIGPIPE ignored, a reader that quits early makes write fail, and the child exits with 1
  // instead of being killed. The alarm ends it if no reader comes.
  if (writer == 0) {
    ::signal(SIGPIPE, SIG_IGN);
    ::alarm(60);
    int fd = ::open("k.key", O_WRONLY);
    // The last '#' opens a comment that goes on through the blocks and is closed by the final
    // write, so the whole bulk is one blank to the reader.
    const std::string head = "frames 2\nx 1:0 #";
    const std::string block(1 << 20, 'c');
    bool written = fd >= 0 && ::write(fd, head.data(), head.size()) > 0;
    // 256 rounds of 1 MiB; a failed write clears written, which stops the loop and skips the
    // closing '#'.
    for (std::size_t n = 0; written && n < comment_size; n += block.size()) {
      written = ::write(fd, block.data(), block.size()) > 0;
    }
    if (written) written = ::write(fd, "#\n", 2) == 2;
    ::_exit(written ? 0 : 1);
  }
  KorvelRun run;
  run.program = KORVEL_KEYS_BINARY;
  run.args = {"-o", "-", "k.key"};
  run.capture_error = true;
  run.address_limit = 128L << 20;
  const KorvelResult got = run_korvel(dir.path(), run);
  // Starts at -1 so that a failed waitpid is not taken for success. A status of 0 means a normal
  // exit with code 0: the writer got its whole text out.
  int written = -1;
  ::waitpid(writer, &written, 0);
  EXPECT_EQ(0, written);
  EXPECT_EQ("", got.error);
  // The track has one key, at frame 1, and frame 2 repeats its value 0, which gives two rows under
  // the header 'x, 2'.
  EXPECT_EQ("# made by korvel-keys from k.key #\nx, 2\n0\n0\n", got.output);
  EXPECT_EQ(0, got.status);
}

}  // namespace
