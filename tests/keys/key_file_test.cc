// The key file reader: what good key files hold, written back compactly,
// and every fault with its line, column and message.
#include "keys/key_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/buffered_input.h"
#include "korvel_process.h"
#include "test_util.h"

namespace korvel {

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when Curve gains a member. The words are spelt as in a key file, which lets an expected record
// be read next to its input.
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
  // Reached only by a value outside the cases above. The "?" then shows up in the record of
  // describe() and fails the comparison, since no expected record holds one as a curve.
  return "?";
}

// 17 significant digits tell any two different doubles apart, so comparing records as text is as
// strict as comparing the numbers themselves. The price is that 0.3 appears as 0.29999999999999999
// in expected records, while 0.5 stays 0.5. The sign of a zero is kept too: -1e-400 underflows and
// is written as "-0".
std::string number_text(double value) { return format("%.17g", value); }

// Must cover each Loop a reader can set, in the spelling of key files. describe() asks only for
// loops other than hold, so the hold case is here to keep the switch complete.
const char* loop_word(Loop loop) {
  switch (loop) {
    case Loop::hold:
      return "hold";
    case Loop::repeat:
      return "repeat";
    case Loop::pingpong:
      return "pingpong";
    case Loop::offset:
      return "offset";
  }
  // As in curve_word(), a value outside the cases gives a word that no expected record contains
  // after "then".
  return "?";
}

// The first `size` of `components` as "2" or "<1,2,3>".
std::string value_text(const double* components, int size) {
  // A single number gets no brackets, so a number and a vector can't be mistaken for each other in
  // a record. The caller must pass at least `size` doubles.
  if (size == 1) return number_text(components[0]);
  std::string text = "<";
  for (int c = 0; c < size; ++c) {
    // The comma goes before each component but the first, without a blank after it. "< 2 ,-3e1 >"
    // in a key file therefore comes out as "<2,-30>", whatever blanks the file had.
    if (c > 0) text += ",";
    text += number_text(components[c]);
  }
  return text + ">";
}

// The record as one line per variable: "x@2:1 1:0 linear 3:2" (the name,
// where it stands, the keys and curves, " then LOOP" for a loop other than
// hold, " constant-speed"), "r@2:1 = 1 2 3" for a list, "r@2:1 = 0 to 1 step
// 0.5 (3)" for a range with its count, "r@2:1 = 0 to 1 drawn (0)" for a range
// of a sampled sweep, "+ r@3:3 = ..." for a zipped variable; a vector as
// "<1,2>", a text as "[its bytes]", frame numbers as "number
// [BEFORE|WIDTH|AFTER]".
std::string describe(const KeyFile& keys) {
  // The heading is built from the fields, not copied from the file: "sweep  latin\t10000000 seed
  // 0007" gives "sweep latin 10000000 seed 7". A sweep that isn't sampled gets the bare word, so
  // its sample count and seed aren't checked. The casts give %lld and %llu arguments of exactly
  // the width they expect. The unsigned one is needed for seeds up to 18446744073709551615, which
  // don't fit a signed 64-bit number.
  std::string text =
      keys.is_sweep
          ? "sweep" +
                (keys.sampling == Sampling::every
                     ? std::string()
                     : format(" %s %lld seed %llu",
                              keys.sampling == Sampling::latin ? "latin"
                                                               : "random",
                              static_cast<long long>(keys.sample_count),
                              static_cast<unsigned long long>(keys.seed))) +
                "\n"
          : format("frames %lld\n", static_cast<long long>(keys.frame_count));
  // This loop and the one over the sweep both run whatever is_sweep says. A track left in a
  // sweep's record, or a variable in a track file's, would be written out and fail the comparison.
  for (const Track& track : keys.tracks) {
    text += track.name;
    // The place is that of the name, with line and column counted from 1. It is part of the record
    // so that good files check the reader's bookkeeping too, not just the faulty ones.
    text += format("@%lld:%lld", track.place.line, track.place.column);
    // The bars separate the field's width from the text around it, and a width of 0 stands for a
    // plain %d. "frame%d.png" gives "[frame|0|.png]", and "%%%02d%%" gives "[%|2|%]", with each
    // "%%" already turned into one '%'. No return follows, so keys, a loop or constant speed
    // wrongly set on such a track would still show.
    if (track.is_frame_number) {
      const OutputTemplate& n = track.numbers;
      text += " number [" + n.before_number + format("|%d|", n.number_width) +
              n.after_number + "]";
    }
    // curves[i - 1] belongs to the stretch between keys i - 1 and i, so a track of n keys needs n
    // - 1 curves. For "x 1:0 ease 3:1" the pass with i = 1 writes curves[0], "ease", before "3:1".
    // A track of one key reads no curve at all.
    for (std::size_t i = 0; i < track.keys.size(); ++i) {
      if (i > 0) text.append(" ").append(curve_word(track.curves[i - 1]));
      const Key& key = track.keys[i];
      // A number track keeps its number in `value`, the same field that holds a vector's first
      // component. All three are gathered here, but value_text() reads only as many as
      // track.components says, so the unused ones never reach the record.
      const double components[] = {key.value, key.y, key.z};
      text += format(" %lld:", static_cast<long long>(key.frame));
      // In a text track, texts runs parallel to keys: texts[i] is what stands at the frame of
      // keys[i]. The brackets make an empty text visible, as in "4:[]", and show where blanks
      // inside a text begin and end.
      text += track.is_text ? "[" + track.texts[i] + "]"
                            : value_text(components, track.components);
    }
    // hold is what a track does without a loop word, so "3:1 then hold" and a plain "3:1" give the
    // same record. The table relies on this for its track `a`.
    if (track.loop != Loop::hold)
      text.append(" then ").append(loop_word(track.loop));
    // Written after the loop whichever came first in the file, so "constant-speed then repeat" and
    // "then repeat constant-speed" end up as one record.
    if (track.constant_speed) text += " constant-speed";
    text += "\n";
  }
  for (const SweepVariable& v : keys.sweep) {
    if (v.zipped) text += "+ ";
    text += v.name;
    text += format("@%lld:%lld =", v.place.line, v.place.column);
    // This test must come before the plain is_range branch. Under sampling a range takes no step,
    // so the step is left out here and the count is printed instead. The good files expect that
    // count to be 0, since the rows come from sample_count and not from the range.
    if (v.is_range && keys.sampling != Sampling::every) {
      text.append(" ").append(number_text(v.first));
      text.append(" to ").append(number_text(v.last));
      text += format(" drawn (%lld)", static_cast<long long>(v.count));
    } else if (v.is_range) {
      text.append(" ").append(number_text(v.first));
      text.append(" to ").append(number_text(v.last));
      text.append(" step ").append(number_text(v.step));
      // The count is worked out from FIRST, LAST and STEP and isn't written in the file, so it is
      // printed for checking. "0 to 1 step 0.3" has 4 values: 0, 0.3, 0.6 and 0.9.
      text += format(" (%lld)", static_cast<long long>(v.count));
    } else if (v.is_text) {
      for (const std::string& t : v.texts) text += " [" + t + "]";
      // v.count is kept apart from the texts themselves, so the two can disagree. No expected
      // record contains "(count wrong)", which makes a mismatch fail the test that called
      // describe().
      if (static_cast<std::int64_t>(v.texts.size()) != v.count) {
        text += " (count wrong)";
      }
    } else {
      // values is one flat array, with the components of a vector side by side. "<1, 2, 3>
      // <-1,0,0.5>" fills 6 doubles, and the loop visits k = 0 and k = 3. It needs components to
      // be at least 1, or k would never advance, and values.size() to be a multiple of components,
      // or the last step would read past the end.
      for (std::size_t k = 0; k < v.values.size(); k += v.components) {
        text.append(" ").append(value_text(&v.values[k], v.components));
      }
      // count is in values, not in doubles: the two vectors of three above have a count of 2 and 6
      // doubles, and 2 * 3 = 6 passes. A mismatch is marked in the record as it is for texts.
      if (static_cast<std::int64_t>(v.values.size()) !=
          v.count * v.components) {
        text += " (count wrong)";
      }
    }
    text += "\n";
  }
  return text;
}

// `what` appears only when a case fails. `text` is a C string, so it ends at its first zero byte
// and can't carry one into the reader.
struct GoodCase {
  const char* what;
  const char* text;
  const char* record;  // as describe() writes it
};

// Columns count bytes from 1, and a tab is one byte: in "\tx\t1:5" the name is at column 2. Ranges
// allow 1e-9 of a step at their end: 2.9999999995 is 5e-10 short of 3, so 0 to it in steps of 1
// has 4 values, while 2.999999998 is 2e-9 short and has 3. In the zipped case of 50000, 50000 and
// 40000 the rows are 50000 * 40000 = 2000000000, within the limit of 2147483647. They would be far
// past it if the '+' line multiplied too.
const GoodCase kGoodFiles[] = {
    {"keys with the default curve and a curve word",
     "frames 24\nangle 1:-30 ease 24:20\nheight 1:2 7:0\n",
     "frames 24\nangle@2:1 1:-30 ease 24:20\nheight@3:1 1:2 linear 7:0\n"},
    {"every curve word",
     "frames 12\nx 1:0 2:1 step 3:0 ease-in 4:1 ease-out 5:0 ease 6:1 "
     "spline 7:0 linear 8:1 smooth 9:0 natural 10:1 bounce 11:0 back 12:1",
     "frames 12\nx@2:1 1:0 linear 2:1 step 3:0 ease-in 4:1 ease-out 5:0 ease "
     "6:1 spline 7:0 linear 8:1 smooth 9:0 natural 10:1 bounce 11:0 back "
     "12:1\n"},
    {"a comment runs from '#' to the end of its line, and ends a word",
     "# a comment\nframes 3 # the count #\n  # another\nx 1:1#c\n"
     "y 1:0 # 3:2\nz 1:2#\n#",
     "frames 3\nx@4:1 1:1\ny@5:1 1:0\nz@6:1 1:2\n"},
    {"comments at the ends of lines read as they did",
     "# keys #\nframes 3  # three #\nx 1:0 ease 3:1  # x #\n# end #\n",
     "frames 3\nx@3:1 1:0 ease 3:1\n"},
    {"the loop words after the last key",
     "frames 9\na 1:0 3:1 then hold\nb 1:0 3:1 then repeat\n"
     "c 1:0 smooth 3:1 smooth 5:0 then pingpong\nd 2:1 then offset  # x\n",
     "frames 9\na@2:1 1:0 linear 3:1\nb@3:1 1:0 linear 3:1 then repeat\n"
     "c@4:1 1:0 smooth 3:1 smooth 5:0 then pingpong\nd@5:1 2:1 then "
     "offset\n"},
    {"constant-speed before or after the loop, or alone",
     "frames 9\ncam 1:<0,0> smooth 5:<1,1> smooth 9:<2,0> constant-speed then "
     "repeat\np 1:<0,0,0> ease 3:<1,1,1> then pingpong constant-speed\n"
     "q 2:<1,2> constant-speed  # one key",
     "frames 9\ncam@2:1 1:<0,0> smooth 5:<1,1> smooth 9:<2,0> then repeat "
     "constant-speed\np@3:1 1:<0,0,0> ease 3:<1,1,1> then pingpong "
     "constant-speed\nq@4:1 2:<1,2> constant-speed\n"},
    {"vector keys, blanks inside their brackets, a name of 17 bytes",
     "frames 4\np 1:<0, 1> ease 3:< 2 ,-3e1 >\n"
     "abcdefghijklmnopq 2:<1,2,3>\t4:<4,\t5 , 6> then repeat",
     "frames 4\np@2:1 1:<0,1> ease 3:<2,-30>\n"
     "abcdefghijklmnopq@3:1 2:<1,2,3> linear 4:<4,5,6> then repeat\n"},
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
    {"keys outside the frames: before frame 1, after the last, the 32-bit "
     "ends",
     "frames 24\nx 0:1 25:2 then repeat\ny -5:0 -000:1 0007:2 "
     "99:3\nz -2147483648:0 2147483647:1\nw 30:5",
     "frames 24\nx@2:1 0:1 linear 25:2 then repeat\n"
     "y@3:1 -5:0 linear 0:1 linear 7:2 linear 99:3\n"
     "z@4:1 -2147483648:0 linear 2147483647:1\nw@5:1 30:5\n"},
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
    {"a list of vectors", "sweep\nlight <1, 2, 3> <-1,0,0.5>\nr 1",
     "sweep\nlight@2:1 = <1,2,3> <-1,0,0.5>\nr@3:1 = 1\n"},
    {"zipped lines: two, then three in a row, lists and ranges",
     "sweep\na 1 2\n+ b <1,1> <2,2>\nc 1 to 3 step 1\n+  d 4 5 6\n\t+ e "
     "0 to 1 step 0.5",
     "sweep\na@2:1 = 1 2\n+ b@3:3 = <1,1> <2,2>\nc@4:1 = 1 to 3 step 1 (3)\n"
     "+ d@5:4 = 4 5 6\n+ e@6:4 = 0 to 1 step 0.5 (3)\n"},
    {"zipped lines do not multiply the rows",
     "sweep\na 1 to 50000 step 1\n+ b 1 to 50000 step 1\nc 1 to 40000 "
     "step 1",
     "sweep\na@2:1 = 1 to 50000 step 1 (50000)\n"
     "+ b@3:3 = 1 to 50000 step 1 (50000)\nc@4:1 = 1 to 40000 step 1 "
     "(40000)\n"},
    {"an unclosed comment of old is a comment to its line's end",
     "sweep\nr 1 2\n#\n", "sweep\nr@2:1 = 1 2\n"},
    // Texts.
    {"texts: blanks, '#', escapes, an empty text, bytes of 0x80 and above",
     "frames 6\nt 1:\"T_Stone1\" 2:\"a b # c\"  # a comment\n"
     "u 1:\"\\\"q\\\"\" 2:\"back\\\\slash\" 3:\"\\n stays\" 4:\"\" "
     "5:\"caf\xc3\xa9\"\n",
     "frames 6\nt@2:1 1:[T_Stone1] step 2:[a b # c]\n"
     "u@3:1 1:[\"q\"] step 2:[back\\slash] step 3:[\\n stays] step 4:[] step "
     "5:[caf\xc3\xa9]\n"},
    {"step between texts, loops that texts take, CR LF",
     "frames 9\r\nt 1:\"a\" step 3:\"b\" then repeat\r\nu 2:\"c\" 4:\"d\" then "
     "pingpong\r\n",
     "frames 9\nt@2:1 1:[a] step 3:[b] then repeat\n"
     "u@3:1 2:[c] step 4:[d] then pingpong\n"},
    {"frame numbers by a template, plain and quoted",
     "frames 3\nimg number %04d\nf number frame%d.png\n"
     "p number %%%02d%%\nq number \"a #%d\"",
     "frames 3\nimg@2:1 number [|4|]\nf@3:1 number [frame|0|.png]\n"
     "p@4:1 number [%|2|%]\nq@5:1 number [a #|0|]\n"},
    // Sampled sweeps.
    {"random, latin and seed stay names; the largest row count and seed",
     "sweep random 2147483647 seed 18446744073709551615\nrandom 0 to 1\n"
     "seed 1 2\nlatin \"a\"",
     "sweep random 2147483647 seed 18446744073709551615\n"
     "random@2:1 = 0 to 1 drawn (0)\nseed@3:1 = 1 2\nlatin@4:1 = [a]\n"},
    {"latin: zipped ranges, zipped lists of one length, a falling range",
     "sweep  latin\t10000000 seed 0007  # a comment\nr 5 to 5\n+ q 3 to -3\n"
     "k <1,2> <3,4>\n+ j \"a\" \"b\"\n",
     "sweep latin 10000000 seed 7\nr@2:1 = 5 to 5 drawn (0)\n"
     "+ q@3:3 = 3 to -3 drawn (0)\nk@4:1 = <1,2> <3,4>\n+ j@5:3 = [a] [b]\n"},
    {"a sampled sweep's rows are N whatever its lists hold",
     "sweep random 3 seed 0\na 1 to 2\nb 1 2 3 4 5 6 7 8 9 10\n",
     "sweep random 3 seed 0\na@2:1 = 1 to 2 drawn (0)\n"
     "b@3:1 = 1 2 3 4 5 6 7 8 9 10\n"},
    {"texts in a sweep, zipped with numbers",
     "sweep\nm \"T_Stone1\" \"T Wood\"\n+ r 1 2\nc \"#\" \"\"",
     "sweep\nm@2:1 = [T_Stone1] [T Wood]\n+ r@3:3 = 1 2\nc@4:1 = [#] []\n"},
};

// The file text is handed over directly and "t.key" is just the name to use in messages, so
// nothing is read from disk. A fault reported for one of these files would mean a good file was
// refused.
TEST(KeyFileTest, GoodFilesGiveTheirRecords) {
  for (const GoodCase& c : kGoodFiles) {
    // Names the case in each failure inside the loop. Without it, a failure would show two records
    // but not which entry they belong to.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.record, describe(read_key_file(c.text, "t.key")));
  }
}

// The messages for `word` where a name, a key, a value and a template
// should stand.
std::string word_not_a_name(const std::string& word) {
  // The word is quoted as the file has it, not folded: "Frames" is refused as the word frames, but
  // the message still says 'Frames'. "to", "random", "latin" and "seed" aren't in this list, and
  // the good files use them as names.
  return "'" + word +
         "' is a word of key files, not a name (frames, sweep, then, hold, "
         "repeat, pingpong, offset and the curve words linear, step, "
         "ease-in, ease-out, ease, spline, smooth, natural, bounce, back)";
}
std::string did_you_mean(const std::string& suggested) {
  // Without a suggestion nothing is added, so the message ends right after the quoted word. That
  // lets the same helper serve faults with and without a near word.
  return suggested.empty() ? "" : "; did you mean '" + suggested + "'?";
}
// `suggested` is given by each table entry and isn't worked out here, so the reader's own choice
// is what gets tested. It may be a word outside the list in this message: "tehn" is answered with
// "then", as a loop may also follow a key.
std::string not_a_key(const std::string& word,
                      const std::string& suggested = "") {
  return "expected a key FRAME:VALUE or a curve word (linear, step, ease-in, "
         "ease-out, ease, spline, smooth, natural, bounce, back), not '" +
         word + "'" + did_you_mean(suggested);
}
// Only the part before the ':' is quoted. "2147483648:1" is reported as '2147483648', and ":1" as
// an empty pair of quotes, since there the frame is missing altogether.
std::string not_a_frame(const std::string& word) {
  return "the frame of a key is a whole number from -2147483648 to "
         "2147483647, not '" +
         word + "'";
}
// Quotes the value without its frame, and the column that goes with it is the value's too. In "x
// 1:0 2:1e" the key starts at column 7 but the fault is at column 9, on '1e'. In a vector it is
// the single component: "<0,  ab >" quotes 'ab' without its blanks.
std::string not_a_value(const std::string& word) {
  return "a value is a number such as 2, -0.5 or 1e-3, not '" + word + "'";
}
// The '%' signs are written singly because this string is never used as a format. The tests pass
// it to format() as the argument of a %s, where "%d" and "%0Nd" stay plain text.
std::string not_a_template(const std::string& word) {
  return "a template holds one %d or %0Nd (N from 1 to 9), and %% for a "
         "'%', not '" +
         word + "'";
}

// `text` and `message` are std::string here, unlike in GoodCase, because some entries are put
// together from repeated bytes and from the message helpers. `line` and `column` are where the
// message must point, both from 1.
struct BadCase {
  const char* what;
  std::string text;
  int line;
  int column;
  std::string message;
};

const BadCase kBadFiles[] = {
    {"an empty file", "", 1, 1,
     "the key file is empty: it begins with 'frames N' or 'sweep'"},
    {"only a comment", "# nothing #\n", 2, 1,
     "the key file is empty: it begins with 'frames N' or 'sweep'"},
    {"a comment does not span lines", "frames 2\nx 1:0 # open\n 2:1 #", 3, 2,
     "a track begins with its name, not the key '2:1': a track stays on one "
     "line"},
    {"another first word", "framez 2", 1, 1,
     "a key file begins with 'frames N' or 'sweep', not 'framez'; did you "
     "mean 'frames'?"},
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
     word_not_a_name("ease-in")},
    {"frames with A-Z folded as a name", "frames 2\nFrames 1:0", 2, 1,
     word_not_a_name("Frames")},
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
     not_a_key("ease_in", "ease-in")},
    {"a curve word in capitals", "frames 2\nx 1:0 Linear 2:1", 2, 7,
     not_a_key("Linear", "linear")},
    {"a frame below the 32-bit range", "frames 2\nx -2147483649:1", 2, 3,
     not_a_frame("-2147483649")},
    {"a frame above the 32-bit range", "frames 2\nx 1:0 2147483648:1", 2, 7,
     not_a_frame("2147483648")},
    {"a frame of many digits", "frames 2\nx 99999999999999999999999:1", 2, 3,
     not_a_frame("99999999999999999999999")},
    {"no frame", "frames 2\nx :1", 2, 3, not_a_frame("")},
    {"a sign alone", "frames 2\nx -:1", 2, 3, not_a_frame("-")},
    {"a frame with '+'", "frames 2\nx +1:1", 2, 3, not_a_frame("+1")},
    {"a frame with two signs", "frames 2\nx --1:1", 2, 3, not_a_frame("--1")},
    {"a frame with a point", "frames 2\nx 1.0:1", 2, 3, not_a_frame("1.0")},
    {"frames that go back below 1", "frames 5\nx -1:0 -3:1", 2, 8,
     "frame -3 after frame -1: the frames of a track increase from key to "
     "key"},
    {"frames that go back", "frames 5\nx 1:0 3:0 2:1", 2, 11,
     "frame 2 after frame 3: the frames of a track increase from key to key"},
    {"a frame twice", "frames 5\nx 3:0 3:1", 2, 7,
     "frame 3 after frame 3: the frames of a track increase from key to key"},
    {"no value", "frames 2\nx 1:", 2, 5, not_a_value("")},
    {"a comment inside a key cuts it", "frames 2\nx 1:#c#2", 2, 5,
     not_a_value("")},
    {"a value that is no number", "frames 2\nx 1:abc", 2, 5,
     not_a_value("abc")},
    {"an exponent without digits", "frames 2\nx 1:0 2:1e", 2, 9,
     not_a_value("1e")},
    {"two signs", "frames 2\nx 1:--1", 2, 5, not_a_value("--1")},
    {"a point alone", "frames 2\nx 1:.", 2, 5, not_a_value(".")},
    {"text after the number", "frames 2\nx 1:2x", 2, 5, not_a_value("2x")},
    {"a value beyond the float range", "frames 2\nx 1:-3.5e38", 2, 5,
     "'-3.5e38' is beyond the float range"},
    {"a value beyond the double range", "frames 2\nx 1:1e400", 2, 5,
     "'1e400' is beyond the float range"},
    {"a sweep variable without values", "sweep\nr\nh 1", 2, 1,
     "the sweep variable 'r' has no values"},
    {"a list with a word that is no number", "sweep\nr 1 2 to 5 step 1", 2, 7,
     not_a_value("to")},
    {"a sweep value beyond the float range", "sweep\nr 1 4e38", 2, 5,
     "'4e38' is beyond the float range"},
    {"a range without LAST", "sweep\nr 1 to", 2, 7, "expected LAST after 'to'"},
    {"a range without its step, which a comment ends",
     "sweep\nr 1 to 5 # no step #\n", 2, 10, "expected 'step STEP' after LAST"},
    {"a range with another word for step", "sweep\nr 1 to 5 by 1", 2, 10,
     "expected 'step STEP' after LAST, not 'by'"},
    {"a range without STEP", "sweep\nr 1 to 5 step", 2, 14,
     "expected STEP after 'step'"},
    {"a word after STEP", "sweep\nr 1 to 5 step 1 2", 2, 17,
     "expected the end of the line after STEP, not '2'"},
    {"a FIRST that is no number", "sweep\nr a to 5 step 1", 2, 3,
     not_a_value("a")},
    {"a STEP beyond the float range", "sweep\nr 1 to 5 step 1e39", 2, 15,
     "'1e39' is beyond the float range"},
    {"a step of 0", "sweep\nr 1 to 5 step 0", 2, 15, "a step of 0 never ends"},
    // Faults are found in the order of the lines.
    {"a bad frame count before a comment", "frames 0\n# open", 1, 8,
     "the frame count is a whole number from 1 to 2147483647, not '0'"},
    {"a bad key before a comment", "frames 2\nx 1:0 abc # open\n", 2, 7,
     not_a_key("abc", "back")},
    {"a bad first value before a comment", "sweep\nr a # to", 2, 3,
     not_a_value("a")},
    // Words are quoted with their control bytes written out.
    {"control bytes in a word", "frames\x01\x7f 2", 1, 1,
     "a key file begins with 'frames N' or 'sweep', not 'frames\\x01\\x7F'; "
     "did you mean 'frames'?"},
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
    {"too many rows after zipped lines",
     "sweep\na 1 to 50000 step 1\n+ b 1 to 50000 step 1\nc 1 to 50000 step "
     "1",
     4, 1, "the sweep makes more than 2147483647 rows"},
    // The new words are no names, in any case.
    {"then as a name", "frames 2\nthen 1:0", 2, 1, word_not_a_name("then")},
    {"a loop word as a sweep's name", "sweep\nPingPong 1 2", 2, 1,
     word_not_a_name("PingPong")},
    {"a new curve word as a name", "frames 2\nx 1:0\nbounce 1:0", 3, 1,
     word_not_a_name("bounce")},
    // Loops.
    {"then before any key", "frames 2\nx then repeat", 2, 3,
     "'then' without a key before it"},
    {"then without its word", "frames 2\nx 1:0 2:1 then  # x", 2, 17,
     "expected a loop word after 'then' (hold, repeat, pingpong or offset)"},
    {"then with another word", "frames 2\nx 1:0 2:1 then loop", 2, 16,
     "expected a loop word after 'then' (hold, repeat, pingpong or offset), "
     "not 'loop'"},
    {"a loop word in capitals", "frames 2\nx 1:0 2:1 then Repeat", 2, 16,
     "expected a loop word after 'then' (hold, repeat, pingpong or offset), "
     "not 'Repeat'; did you mean 'repeat'?"},
    {"a curve word before then", "frames 2\nx 1:0 2:1 ease then repeat", 2, 11,
     "curve word 'ease' without a key after it"},
    {"a key after the loop", "frames 3\nx 1:0 2:1 then repeat 3:0", 2, 23,
     "expected the end of the line after 'then repeat', not '3:0'"},
    {"a loop word without then", "frames 3\nx 1:0 2:1 repeat", 2, 11,
     not_a_key("repeat")},
    // Constant speed.
    {"constant-speed on a number track", "frames 2\nx 1:0 2:1 constant-speed",
     2, 11, "constant-speed needs a vector track without step"},
    {"constant-speed with a step",
     "frames 2\nx 1:<0,0> step 2:<1,1> constant-speed", 2, 24,
     "constant-speed needs a vector track without step"},
    {"constant-speed on texts",
     "frames 2\nt 1:\"a\" 2:\"b\" then repeat constant-speed", 2, 27,
     "constant-speed needs a vector track without step"},
    {"constant-speed before the keys", "frames 2\nx constant-speed 1:<0,0>", 2,
     3, "'constant-speed' without a key before it"},
    {"a key after constant-speed", "frames 2\nx 1:<0,0> constant-speed 2:<1,1>",
     2, 26,
     "expected 'then LOOP' or the end of the line after 'constant-speed', "
     "not '2:<1,1>'"},
    {"constant-speed twice",
     "frames 2\nx 1:<0,0> 2:<1,1> constant-speed constant-speed", 2, 34,
     "expected 'then LOOP' or the end of the line after 'constant-speed', "
     "not 'constant-speed'"},
    {"a second loop after constant-speed",
     "frames 2\nx 1:<0,0> 2:<1,1> then repeat constant-speed then hold", 2, 46,
     "expected the end of the line after 'constant-speed', not 'then'"},
    {"a key after the loop that follows constant-speed",
     "frames 3\nx 1:<0,0> 2:<1,1> constant-speed then repeat 3:<0,0>", 2, 46,
     "expected the end of the line after 'then repeat', not '3:<0,0>'"},
    {"a curve word before constant-speed",
     "frames 2\nx 1:<0,0> 2:<1,1> ease constant-speed", 2, 19,
     "curve word 'ease' without a key after it"},
    {"constant-speed after frame numbers",
     "frames 2\nimg number %d constant-speed", 2, 15,
     "expected the end of the line after the template, not 'constant-speed'"},
    // Vectors.
    {"a vector not closed on its line", "frames 2\nx 1:<0, 1\n2:<1, 1>", 2, 5,
     "a vector <x, y> or <x, y, z> ends with '>' on its line: '<0, 1'"},
    {"a vector cut by a comment", "frames 2\nx 1:<0, #1>", 2, 5,
     "a vector <x, y> or <x, y, z> ends with '>' on its line: '<0, '"},
    {"a vector with text after it", "frames 2\nx 1:<0,1>,2", 2, 10,
     "expected a blank after the vector's '>', not ',2'"},
    {"a vector of one", "frames 2\nx 1:< 5 >", 2, 5,
     "a vector has 2 or 3 components, not 1: '< 5 >'"},
    {"a vector of four", "frames 2\nx 1:<1, 2, 3, 4>", 2, 5,
     "a vector has 2 or 3 components, not more: '<1, 2, 3, 4>'"},
    {"a component that is no number", "frames 2\nx 1:<0,  ab >", 2, 10,
     not_a_value("ab")},
    {"an empty component", "frames 2\nx 1:<0,,1>", 2, 8, not_a_value("")},
    {"a component beyond the float range", "frames 2\nx 1:<0, 1, 4e38>", 2, 12,
     "'4e38' is beyond the float range"},
    {"a key of another size than the first",
     "frames 3\nx 1:<0,1> 2:<1,1> "
     "3:<0, 0, 1>",
     2, 19,
     "a vector of 3 after a vector of 2: the keys of a track are all of one "
     "size"},
    {"a vector after a number", "frames 3\nx 1:0 3:<1,1>", 2, 7,
     "a vector of 2 after a number: the keys of a track are all of one size"},
    {"a number after a vector", "frames 3\nx 1:<0,0,0> 3:1", 2, 13,
     "a number after a vector of 3: the keys of a track are all of one size"},
    {"a vector track's name of 18 bytes",
     "frames 3\nabcdefghijklmnopqr 1:0\nabcdefghijklmnopqs 1:<0,0>", 3, 1,
     "the name of a vector is at most 17 bytes, for its columns NAME.x, "
     "NAME.y, NAME.z: 'abcdefghijklmnopqs'"},
    {"a sweep vector's name of 18 bytes", "sweep\nabcdefghijklmnopqr <0,0,1>",
     2, 1,
     "the name of a vector is at most 17 bytes, for its columns NAME.x, "
     "NAME.y, NAME.z: 'abcdefghijklmnopqr'"},
    {"a list of vectors of two sizes", "sweep\nv <1,2> <1,2> <1,2,3>", 2, 15,
     "a vector of 3 after a vector of 2: the values of a list are all of one "
     "size"},
    {"a number in a list of vectors", "sweep\nv <1,2> 3", 2, 9,
     "a number after a vector of 2: the values of a list are all of one "
     "size"},
    {"a range from a vector", "sweep\nv <1,2> to 3 step 1", 2, 3,
     "a range runs from number to number, not from '<1,2>'"},
    {"a range to a vector", "sweep\nv 1 to <3,3> step 1", 2, 8,
     not_a_value("<3,3>")},
    // Sampled sweeps.
    {"random without its row count", "sweep random", 1, 13,
     "expected the row count after 'random'"},
    {"a row count of 0", "sweep random 0 seed 1", 1, 14,
     "the row count of 'random' is a whole number from 1 to 2147483647, not "
     "'0'"},
    {"a random row count beyond the rows of a sweep",
     "sweep random 2147483648 seed 1", 1, 14,
     "the row count of 'random' is a whole number from 1 to 2147483647, not "
     "'2147483648'"},
    {"a latin row count beyond 10^7", "sweep latin 10000001 seed 1", 1, 13,
     "the row count of 'latin' is a whole number from 1 to 10000000, not "
     "'10000001'"},
    {"no seed", "sweep random 100", 1, 17,
     "a sampled sweep needs a seed, as in 'sweep random 100 seed 1'"},
    {"no seed before a comment", "sweep latin 5 # seed 3", 1, 15,
     "a sampled sweep needs a seed, as in 'sweep random 100 seed 1'"},
    {"another word for seed", "sweep random 5 by 1", 1, 16,
     "expected 'seed S' after the row count, not 'by'"},
    {"seed without its number", "sweep random 5 seed", 1, 20,
     "expected the seed after 'seed'"},
    {"a negative seed", "sweep random 5 seed -1", 1, 21,
     "the seed is a whole number from 0 to 18446744073709551615, not '-1'"},
    {"a seed beyond 2^64 - 1", "sweep random 5 seed 18446744073709551616", 1,
     21,
     "the seed is a whole number from 0 to 18446744073709551615, not "
     "'18446744073709551616'"},
    {"a word after the seed", "sweep latin 5 seed 1 x", 1, 22,
     "expected the end of the line after the seed, not 'x'"},
    {"a sampled sweep without a variable", "sweep random 5 seed 1\n", 2, 1,
     "no variable after 'sweep'"},
    {"a step in a sampled sweep", "sweep random 5 seed 1\nr 0 to 1 step 0.5", 2,
     10,
     "a sampled sweep draws a range's values: 'FIRST to LAST' takes no step"},
    {"a word after LAST in a sampled sweep", "sweep latin 5 seed 1\nr 0 to 1 2",
     2, 10, "expected the end of the line after LAST, not '2'"},
    {"a list zipped with a range", "sweep random 5 seed 1\nr 0 to 1\n+ k 1 2",
     3, 1,
     "a list zipped with the range 'r': the lines of a dimension of a "
     "sampled sweep are all ranges or all lists"},
    {"a range zipped with a list", "sweep latin 5 seed 1\nk 1 2\n+ r 0 to 1", 3,
     1,
     "a range zipped with the list 'k': the lines of a dimension of a "
     "sampled sweep are all ranges or all lists"},
    {"zipped lists of two lengths", "sweep latin 5 seed 1\nk 1 2\n+ j 1 2 3", 3,
     1, "3 values zipped with the 2 of 'k': zipped lines have as many values"},
    {"a range from a vector in a sampled sweep",
     "sweep random 5 seed 1\nv <1,2> to 3", 2, 3,
     "a range runs from number to number, not from '<1,2>'"},
    // Zipped lines.
    {"+ on the first line", "sweep\n+ a 1 2", 2, 1,
     "'+' zips a line with the one before it, and the first line has none"},
    {"+ without a name", "sweep\na 1 2\n +  # b", 3, 5,
     "expected a sweep variable's name after '+'"},
    {"+ joined to the name", "sweep\na 1 2\n+b 1 2", 3, 1,
     "a name is 1 to 19 letters, digits and '_', not '+b'"},
    {"a zipped list shorter than the line before", "sweep\na 1 2 3\n+ b 1 2\n",
     3, 1,
     "2 values zipped with the 3 of 'a': zipped lines have as many values"},
    {"a zipped range longer than the zipped line before",
     "sweep\na 1 2\n+ b 1 2\n  + c 0 to 1 step 0.25", 4, 3,
     "5 values zipped with the 2 of 'b': zipped lines have as many values"},
    {"a fault in a zipped line before its length", "sweep\na 1 2 3\n+ b 1 x", 3,
     7, not_a_value("x")},
    {"+ in a track file", "frames 2\nx 1:0\n+ y 1:0", 3, 1,
     "'+' zips a line of a sweep with the one before it; tracks stand "
     "alone"},
    // Texts.
    {"a text not closed on its line", "frames 2\nx 1:\"abc\n2:\"d\"", 2, 5,
     "text not closed before the end of the line"},
    {"a text not closed before CR LF", "frames 2\r\nx 1:\"abc\r\n", 2, 5,
     "text not closed before the end of the line"},
    {"a text not closed at the end of the file", "sweep\nm \"a\" \"b #", 2, 7,
     "text not closed before the end of the line"},
    {"a text of more than 4096 bytes",
     "frames 2\nx 1:\"" + std::string(5000, 'a') + "\"", 2, 3,
     "a word of more than 4096 bytes: '1:\"" + std::string(37, 'a') + "...'"},
    {"a text whose last quote is escaped", "frames 2\nx 1:\"ab\\\"", 2, 5,
     "text not closed before the end of the line"},
    {"bytes after the closing quote", "frames 2\nx 1:\"a\"b", 2, 8,
     "expected a blank after the text, not 'b'"},
    {"two texts in one word", "sweep\nm \"a\"\"b\"", 2, 6,
     "expected a blank after the text, not '\"b\"'"},
    {"a text after a number", "frames 3\nx 1:0 3:\"a\"", 2, 7,
     "a text after a number: the keys of a track are all texts or all "
     "numbers"},
    {"a vector after a text", "frames 3\nx 1:\"a\" 3:<1,2>", 2, 9,
     "a vector of 2 after a text: the keys of a track are all texts or all "
     "numbers"},
    {"a number among a sweep's texts", "sweep\nm \"a\" 2", 2, 7,
     "a number after a text: the values of a list are all texts or all "
     "numbers"},
    {"a curve between texts", "frames 3\nx 1:\"a\" ease 3:\"b\"", 2, 9,
     "texts do not move along a curve; write the keys alone"},
    {"a smooth run between texts", "frames 3\nx 1:\"a\" 2:\"b\" smooth 3:\"c\"",
     2, 15, "texts do not move along a curve; write the keys alone"},
    {"texts that would be added", "frames 3\nx 1:\"a\" 2:\"b\" then offset", 2,
     20,
     "texts cannot be added up: a track of texts may 'then hold', 'then "
     "repeat' or 'then pingpong'"},
    {"a range from a text", "sweep\nm \"a\" to 3 step 1", 2, 3,
     "a range runs from number to number, not from '\"a\"'"},
    {"number without its template", "frames 3\nimg number # none", 2, 12,
     "expected a template such as %04d after 'number'"},
    {"a template without a number field", "frames 3\nimg number img.png", 2, 12,
     not_a_template("img.png")},
    {"a template of two fields", "frames 3\nimg number %d-%d", 2, 12,
     not_a_template("%d-%d")},
    {"a template of another width", "frames 3\nimg number %010d", 2, 12,
     not_a_template("%010d")},
    {"a template with another field", "frames 3\nimg number %5d", 2, 12,
     not_a_template("%5d")},
    {"a word after the template", "frames 3\nimg number %d 1:0", 2, 15,
     "expected the end of the line after the template, not '1:0'"},
};

// Checks three things for each entry: that the run ends, that it ends with status 1, and that the
// message is exact.
TEST(KeyFileTest, FaultsEndWithTheirPlace) {
  for (const BadCase& c : kBadFiles) {
    SCOPED_TRACE(c.what);
    // The lambda ignores the stream it is given, since read_key_file() is called for its fault
    // alone and its result is dropped. The directory in the name checks that messages show the
    // name in full as it was passed in.
    const Outcome got =
        capture([&](std::ostream&) { read_key_file(c.text, "dir/t.key"); });
    EXPECT_EQ(1, got.status);
    // The whole output is compared, so a second message or a stray line after the first fault
    // fails as well. The message goes in as a %s argument because several of them contain '%'
    // signs, which would be taken for fields inside the format itself.
    EXPECT_EQ(format("korvel-keys: dir/t.key:%d:%d: %s\n", c.line, c.column,
                     c.message.c_str()),
              got.output);
  }
}

// A word misspelt by at most two edits, where a curve word, a loop word or
// another word of key files may stand, is answered with the nearest of
// them, the first in the manual's list among equals.
struct SlipCase {
  const char* what;
  // Must not end in a line end: the test finds the line of the fault by counting the line ends in
  // this text.
  std::string text;
  int column;  // on the last line
  std::string message;
};

// A std::string and not a char array, so that entries can add to it with '+'. It has to be defined
// above kSlips: both are set up at startup in the order they stand in, and the table would
// otherwise read a string not yet built.
const std::string kLoopWords =
    "expected a loop word after 'then' (hold, repeat, pingpong or offset), "
    "not ";

// Ties are real here. "bake" becomes "ease" by changing b and k, and "back" by changing k and e,
// two edits each, so the order of the words decides. "seen" is likewise two changes from both
// "then" and "step". Swapping two neighbouring letters must count as one edit: kBadFiles expects
// "back" for "abc", which takes a swap to "bac" and an added k, and would be three edits
// otherwise. "smoooth__" has three letters too many and so gets no suggestion.
const SlipCase kSlips[] = {
    {"a letter left out", "frames 2\nx 1:0 smoth 2:1", 7,
     not_a_key("smoth", "smooth")},
    {"a letter too many", "frames 2\nx 1:0 easee 2:1", 7,
     not_a_key("easee", "ease")},
    {"two letters swapped", "frames 2\nx 1:0 2:1 tehn repeat", 11,
     not_a_key("tehn", "then")},
    {"two edits", "frames 2\nx 1:0 splien 2:1", 7,
     not_a_key("splien", "spline")},
    {"ease: nearer than ease-in", "frames 2\nx 1:0 eas 2:1", 7,
     not_a_key("eas", "ease")},
    {"ease-out: nearer than ease", "frames 2\nx 1:0 easeout 2:1", 7,
     not_a_key("easeout", "ease-out")},
    {"ease and back at two edits each: ease comes first in the manual",
     "frames 2\nx 1:0 bake 2:1", 7, not_a_key("bake", "ease")},
    {"then and step at two edits each: then comes first",
     "frames 2\nx 1:0 seen 2:1", 7, not_a_key("seen", "then")},
    {"bounce and back, back at one", "frames 2\nx 1:0 bak 2:1", 7,
     not_a_key("bak", "back")},
    {"constant-speed", "frames 2\nx 1:<0,0> 2:<1,1> constant_speed", 19,
     not_a_key("constant_speed", "constant-speed")},
    {"three edits get no suggestion", "frames 2\nx 1:0 smoooth__ 2:1", 7,
     not_a_key("smoooth__")},
    {"a loop word", "frames 2\nx 1:0 2:1 then repaet", 16,
     kLoopWords + "'repaet'; did you mean 'repeat'?"},
    {"pingpong", "frames 2\nx 1:0 2:1 then ping-pong", 16,
     kLoopWords + "'ping-pong'; did you mean 'pingpong'?"},
    {"no loop word near", "frames 2\nx 1:0 2:1 then loop", 16,
     kLoopWords + "'loop'"},
    {"then after constant-speed",
     "frames 2\nx 1:<0,0> 2:<1,1> constant-speed thne repeat", 34,
     "expected 'then LOOP' or the end of the line after 'constant-speed', "
     "not 'thne'; did you mean 'then'?"},
    {"constant-speed after the loop",
     "frames 2\nx 1:<0,0> 2:<1,1> then hold constant-sped", 29,
     "expected the end of the line after 'then hold', not 'constant-sped'; "
     "did you mean 'constant-speed'?"},
    {"no second loop offered", "frames 2\nx 1:<0,0> 2:<1,1> then hold then", 29,
     "expected the end of the line after 'then hold', not 'then'"},
    {"the first word", "fraems 2", 1,
     "a key file begins with 'frames N' or 'sweep', not 'fraems'; did you "
     "mean 'frames'?"},
    {"sweep in capitals", "Sweep", 1,
     "a key file begins with 'frames N' or 'sweep', not 'Sweep'; did you "
     "mean 'sweep'?"},
    {"a sampled sweep's kind", "sweep randm 5 seed 1", 7,
     "expected the end of the line after 'sweep', not 'randm'; did you mean "
     "'random'?"},
    {"latin", "sweep latn 5 seed 1", 7,
     "expected the end of the line after 'sweep', not 'latn'; did you mean "
     "'latin'?"},
    {"seed", "sweep latin 5 sed 1", 15,
     "expected 'seed S' after the row count, not 'sed'; did you mean "
     "'seed'?"},
    {"step", "sweep\nr 1 to 5 stpe 1", 10,
     "expected 'step STEP' after LAST, not 'stpe'; did you mean 'step'?"},
};

// Works like the test of kBadFiles but derives the line, because the slip is on the last line of
// each text.
TEST(KeyFileTest, SlipsGetTheNearestWord) {
  for (const SlipCase& c : kSlips) {
    SCOPED_TRACE(c.what);
    const Outcome got =
        capture([&](std::ostream&) { read_key_file(c.text, "t.key"); });
    const int line =
        static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n') + 1);
    EXPECT_EQ(1, got.status);
    EXPECT_EQ(format("korvel-keys: t.key:%d:%d: %s\n", line, c.column,
                     c.message.c_str()),
              got.output);
  }
}

// The largest float is about 3.40282347e38, and the halfway point from there to 2^128 is about
// 3.402823568e38. Both values here lie between the two, beyond the largest float but still
// rounding to it, so they are accepted. 3.40282357e38 is past the halfway point and stands among
// the faults. The second value checks that the limit is the same below zero.
TEST(KeyFileTest, ValuesUpToTheHalfwayPointAreFloats) {
  const KeyFile keys = read_key_file(
      "frames 1\nx 1:3.4028235e38\ny 1:-3.40282356e38\n", "t.key");
  // The exact comparison shows that the reader keeps the double it read. Had the value been
  // rounded to a float on the way, it would be about 3.40282347e38 and differ.
  EXPECT_EQ(3.4028235e38, keys.tracks[0].keys[0].value);
  EXPECT_EQ(-3.40282356e38, keys.tracks[1].keys[0].value);
}

// A sweep variable of `count` values that holds none of them.
SweepVariable counted(std::int64_t count, bool zipped = false) {
  // values and texts stay empty on purpose: a row count taken from their sizes would come out as
  // 0, so key_row_count() has to go by `count`.
  SweepVariable v;
  v.zipped = zipped;
  v.count = count;
  return v;
}

// Calls key_row_count() on records built by hand, which allows combinations that the reader itself
// would refuse, such as a sweep with too many rows.
TEST(KeyFileTest, RowCountsNeedNoValues) {
  KeyFile tracks;
  // For tracks, each frame is a row, so the frame count is the answer even though the record holds
  // no track.
  tracks.frame_count = 12;
  EXPECT_EQ(12, key_row_count(tracks));
  KeyFile sweep;
  sweep.is_sweep = true;
  // Two dimensions, each of two zipped lines. Only the lines that aren't zipped multiply, so the
  // rows are 3 * 2 = 6. Counting the zipped lines as well would give 36.
  sweep.sweep = {counted(3), counted(3, true), counted(2), counted(2, true)};
  EXPECT_EQ(6, key_row_count(sweep));
  SweepVariable many;
  many.is_range = true;
  // The 6 rows so far times max_rows are too many. The answer expected is max_rows + 1 and not the
  // product, so any result above max_rows means "too many" and the count needs no room for huge
  // products.
  many.count = max_rows;
  sweep.sweep.push_back(many);
  EXPECT_EQ(max_rows + 1, key_row_count(sweep));
  // Once the sweep is sampled, the rows are sample_count alone. The variables are left as they
  // were, with their product still over the limit, to show that they no longer matter.
  sweep.sampling = Sampling::latin;
  sweep.sample_count = 5;
  EXPECT_EQ(5, key_row_count(sweep));
}

// A key file read as a stream: a pipe whose writer never closes it, and
// /dev/zero, which never ends, are read only up to their first fault.
TEST(KeyFileTest, AStreamIsReadUpToItsFirstFault) {
  // Both ends stay open in this process until the test is over. The reader therefore never sees an
  // end of file, and one that tried to read on past the fault would wait for ever instead of
  // failing.
  int pipe_ends[2];
  ASSERT_EQ(0, ::pipe(pipe_ends));
  // The fault is on the third line, after a complete and good track. These 24 bytes fit in a
  // pipe's buffer, so the write below finishes although nobody is reading yet.
  const std::string head = "frames 2\nx 1:0\nframes 3\n";
  ASSERT_EQ(static_cast<ssize_t>(head.size()),
            ::write(pipe_ends[1], head.data(), head.size()));
  // Names the read end as a path, since load_key_file() takes a file name and not a descriptor.
  const std::string pipe_name = format("/dev/fd/%d", pipe_ends[0]);
  // /dev/zero gives zero bytes without end and without a blank or a line end, so to the reader it
  // is a single word starting at 1:1. It must be given up once it is longer than 4096 bytes, and
  // only its first 40 bytes are quoted.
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
    // Each group of four x stands for one zero byte as messages write it, "\x00", so the 160 x in
    // the table become 40 of them. The loop ends because a replacement holds just one x and so
    // uses up a group each time. The pipe's message has no such group and stays as it is.
    for (std::size_t at; (at = want.find("xxxx")) != std::string::npos;) {
      want.replace(at, 4, "\\x00");
    }
    FileIdentity identity;
    // Uses load_key_file() and not read_key_file(), because the point is how much is taken from an
    // open file. The identity is needed for the call but not checked here.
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
  // The number of values grows with the chunk size, so the text stays longer than a chunk if that
  // constant is changed.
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
  // The same list without a fault, and with no line end after "q 5", so the last word is ended by
  // the end of the file.
  write_file("t.key", "sweep\nr " + values + "\nq 5");
  const KeyFile keys = load_key_file("t.key", identity);
  ASSERT_EQ(2u, keys.sweep.size());
  // Compares each value and not just how many there are. A "12" torn at the end of a chunk would
  // be read as 1 and 2, which gives both wrong values and a wrong length.
  EXPECT_EQ(std::vector<double>(count, 12.0), keys.sweep[0].values);
  EXPECT_EQ(3, keys.sweep[1].place.line);
  struct stat st;
  ASSERT_EQ(0, ::stat("t.key", &st));
  // load_key_file() also reports which file it read. The inode is compared with what stat() says
  // about the same name, so an identity left unset by a successful load is noticed.
  EXPECT_EQ(st.st_ino, identity.inode);
}

// The two names fail at different points. On Linux a directory can be opened for reading and only
// the read fails, while a missing file already fails to open. Both must end the run with status 1
// and the system's own words.
TEST(KeyFileTest, AFileThatCannotBeReadEndsTheRun) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir("d.key", 0700));
  for (const char* name : {"d.key", "none.key"}) {
    SCOPED_TRACE(name);
    FileIdentity identity;
    const Outcome got =
        capture([&](std::ostream&) { load_key_file(name, identity); });
    EXPECT_EQ(1, got.status);
    // The message has no line and column, because the fault lies with the file and not with a
    // place in its text. The first letter of the name tells which of the two errors to expect.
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
  // ASan reserves a huge range of addresses for its shadow memory as the program starts, so under
  // a limit the binary would fail before reading anything. The skip also leaves the test at once,
  // before the FIFO or the child process exists.
  GTEST_SKIP() << "an address-space limit does not hold under ASan";
#endif
  ScopedTempDir dir;
  // A FIFO lets the text be made while it is read, so the large file never takes up disk space. It
  // also can't be mapped into memory or read twice, which leaves the program only one pass from
  // start to end.
  ASSERT_EQ(0, ::mkfifo("k.key", 0600));
  // 256 * 1048576 = 268435456 bytes, twice the limit of 134217728 set below. A reader that
  // collected the comment before dropping it would run out of memory halfway.
  const std::size_t comment_size = 256u << 20;
  // The writer has to be a process of its own. Opening a FIFO waits until the other end is opened
  // as well, so one process writing first and then starting the reader would wait for ever.
  pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  // With SIGPIPE ignored, a reader that stops early makes write() fail, and the child reports that
  // as exit status 1 instead of being killed. The alarm ends the child after 60 seconds if nobody
  // reads, so waitpid() can't hang. _exit() leaves without running the exit handlers or flushing
  // the buffers copied from the parent, which would otherwise act a second time.
  if (writer == 0) {
    ::signal(SIGPIPE, SIG_IGN);
    ::alarm(60);
    // Waits here until the program opens the FIFO for reading.
    int fd = ::open("k.key", O_WRONLY);
    // The '#' opens a comment that the blocks of 'c' continue without a line end, so all of it is
    // one line. It isn't held to the limit of 4096 bytes, which is for words.
    const std::string head = "frames 2\nx 1:0 #";
    const std::string block(1 << 20, 'c');
    bool written = fd >= 0 && ::write(fd, head.data(), head.size()) > 0;
    // 256 rounds of 1048576 bytes. The first failed write stops the loop and is remembered in
    // `written`, which decides the exit status.
    for (std::size_t n = 0; written && n < comment_size; n += block.size()) {
      written = ::write(fd, block.data(), block.size()) > 0;
    }
    // The line end closes the comment; the '#' before it is just one more byte of it. This is the
    // last thing sent, so success here means that the reader was still there after the whole
    // comment.
    if (written) written = ::write(fd, "#\n", 2) == 2;
    ::_exit(written ? 0 : 1);
  }
  KorvelRun run;
  run.program = KORVEL_KEYS_BINARY;
  // "-o -" sends the table to standard output, where run_korvel() can collect it for the
  // comparison below.
  run.args = {"-o", "-", "k.key"};
  run.capture_error = true;
  // High enough for the program itself, but half of what the comment would need if it were held
  // whole.
  run.address_limit = 128L << 20;
  // Must come before the wait for the writer: the child can't finish until this run has emptied
  // the FIFO.
  const KorvelResult got = run_korvel(dir.path(), run);
  // Starts as a value that isn't success, so if waitpid() fails and leaves it alone, the check for
  // 0 fails too. A status of 0 means that the child exited by itself with code 0, after writing
  // everything.
  int written = -1;
  ::waitpid(writer, &written, 0);
  EXPECT_EQ(0, written);
  EXPECT_EQ("", got.error);
  // After the heading come the name with the number of frames, "x, 2", and one value for each
  // frame. The only key is 1:0, and with no loop given its value is held, so frame 2 is 0 as well.
  // Getting both rows shows that the track was kept although its line went on for 256 MiB.
  EXPECT_EQ("# made by korvel-keys from k.key #\nx, 2\n0\n0\n", got.output);
  EXPECT_EQ(0, got.status);
}

}  // namespace

}  // namespace korvel
