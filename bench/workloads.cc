/*
 * Builds each workload in memory: the scene data, two versions of the array file, the arguments
 * that go with them and the values a checker needs. A builder sets names and scene count first,
 * then writes the data, and calls make_array last, because that reads the variables, label and
 * description. Data and array draw from one Random in turn, so an added, dropped or reordered draw
 * changes all the numbers after it. The seed is fixed within each builder, which makes equal
 * arguments give equal bytes.
 */
#include "workloads.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

// splitmix64: the same numbers on every machine and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // Unsigned arithmetic wraps around on overflow, and the sequence depends on that.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number from lo to hi.
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    // Needs hi >= lo, and takes exactly one number from the stream even when both are equal.
    return lo + static_cast<std::int64_t>(
                    next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  // A number from lo to hi written with `decimals` decimals.
  std::string number(int lo, int hi, int decimals) {
    std::int64_t scale = 1;
    for (int k = 0; k < decimals; ++k) scale *= 10;
    std::int64_t n = between(lo * scale, hi * scale);
    std::string text = n < 0 ? "-" : "";
    // The sign is written apart from the digits, because dividing -500 by 10000 gives 0 and would
    // lose it: with 4 decimals, -500 becomes "-0.0500".
    std::uint64_t magnitude = static_cast<std::uint64_t>(n < 0 ? -n : n);
    text += std::to_string(magnitude / static_cast<std::uint64_t>(scale));
    if (decimals > 0) {
      std::string fraction =
          std::to_string(magnitude % static_cast<std::uint64_t>(scale));
      text += '.';
      // Restores the zeros that to_string drops: a remainder of 500 with 4 decimals needs one,
      // giving "0500".
      text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
      text += fraction;
    }
    return text;
  }

 private:
  std::uint64_t state_;
};

// Value texts that the bench checks in the first scenes of W1 and W5:
// halves, tiny negatives, negative zero, integer digits.
const char* const edge_values[2][3] = {{"0.0625", "-0.0004", "-0"},
                                       {"2.0005", "1000000", "-0.0625"}};

// The value of `text` with its first decimal, or without a point its last
// digit, moved on by 5: a value that differs by at least 0.5, written with
// as many characters.
std::string other_value(std::string text) {
  std::size_t digit = text.find('.');
  digit = digit == std::string::npos ? text.size() - 1 : digit + 1;
  // The digit wraps without a carry, which keeps the length: "12.7000" becomes "12.2000",
  // "-0.0004" becomes "-0.5004" and "-0" becomes "-5".
  text[digit] = static_cast<char>('0' + (text[digit] - '0' + 5) % 10);
  return text;
}

// Fills w.array, w.other_array and w.values: groups of at most 50 of
// w.variables, each with w.scene_count rows of values from lo to hi.
void make_array(Workload& w, Random& random, int lo, int hi, bool edges) {
  const std::size_t n = static_cast<std::size_t>(w.scene_count);
  // Values are stored variable by variable, though the rows below are written scene by scene. With
  // 1000 scenes, variable 1 in the second row goes to index 1001.
  w.values.assign(w.variables.size() * n, 0.0f);
  std::string& a = w.array;
  std::string& b = w.other_array;
  a = "# " + w.label + ": " + w.description + " #\n";
  b = a;
  // Each group is a header and its own full set of rows, so 20,000 variables make 400 groups. For
  // W1 the header reads "height/radius/spin, 1000".
  for (std::size_t first = 0; first < w.variables.size(); first += 50) {
    std::size_t last = std::min(first + 50, w.variables.size());
    std::string header;
    for (std::size_t v = first; v < last; ++v) {
      header += w.variables[v];
      header += v + 1 < last ? '/' : ',';
    }
    header += ' ' + std::to_string(n) + '\n';
    a += header;
    b += header;
    for (std::size_t s = 0; s < n; ++s) {
      // Rows count from 0 here, so the first of these comments, "# row 999 #", stands before the
      // thousandth row. Arrays with fewer than 1000 rows get none.
      if (s % 1000 == 999) {
        a += "# row " + std::to_string(s) + " #\n";
        b += "# row " + std::to_string(s) + " #\n";
      }
      for (std::size_t v = first; v < last; ++v) {
        // An edge value takes no number from the stream. The test on v uses the index over all
        // groups, so only the first three variables get edge values.
        std::string text = edges && s < 2 && v < 3 ? edge_values[s][v]
                                                   : random.number(lo, hi, 4);
        // Parsing the written text, not the number behind it, keeps w.values equal to what a
        // reader of w.array gets. These values do not describe w.other_array.
        w.values[v * n + s] = std::strtof(text.c_str(), nullptr);
        a += text;
        b += other_value(text);
        a += v + 1 < last ? ' ' : '\n';
        b += v + 1 < last ? ' ' : '\n';
      }
    }
  }
}

// Counts in base 26: 0 is "aa", 27 is "bb" and 199 is "hr". Holds for k below 676, after which the
// first letter runs past 'z'.
std::string two_letter_name(std::size_t k) {
  return {static_cast<char>('a' + k / 26), static_cast<char>('a' + k % 26)};
}

}  // namespace

Workload typical_workload(std::int64_t scenes, bool script) {
  Workload w;
  w.label = script ? "W5" : "W1";
  w.description = script ? "W1 with the S option and a 3-line old script"
                         : "a 4 KB scene, 6 references to 3 variables";
  // Without the script, every count other than 1000 shares the folder w1x2.
  w.folder = script ? "w5" : scenes == 1000 ? "w1" : "w1x2";
  w.data_name = w.folder + ".dat";
  w.array_name = w.folder + ".arr";
  w.output_name = "frame";
  w.comment_start = "{";
  w.comment_end = "}";
  w.scene_count = scenes;
  w.variables = {"height", "radius", "spin"};
  w.args = {"/D" + w.folder, "/A" + w.folder, "/C" + std::to_string(scenes),
            "/O" + w.output_name, "/IDKB"};
  if (script) {
    w.script_name = w.folder + ".bat";
    w.script = "echo frame #\ndkb -i#.dat -o#.tga\ndel #.dat\n";
    w.other_script = "echo Frame #\ndkb -i#.dat -o#.tga\ndel #.dat\n";
    w.args.push_back("/S" + w.folder);
  }
  // Neither the seed nor the draws depend on `script` or `scenes`, so W5 has the scene data of W1,
  // and a larger scene count only adds rows behind the same first ones.
  Random random(1);
  std::string& d = w.data;
  // The three names in this opening comment are not references and must come out unchanged. The
  // six real ones are two of height in this head, two of radius and two of spin, some spelled in
  // another case.
  d = "{ A typical frame: a camera that rises with #height#, a ball of\n"
      "  #radius# and a ring that turns by #spin#. }\n"
      "VIEW_POINT\n"
      "  LOCATION <0.0 #height# -12.0>\n"
      "  DIRECTION <0.0 0.0 1.0>\n"
      "  UP <0.0 1.0 0.0>\n"
      "  RIGHT <1.333 0.0 0.0>\n"
      "  LOOK_AT <0.0 #Height# 0.0>\n"
      "END_VIEW_POINT\n\n"
      "OBJECT SPHERE <0.0 1.0 0.0> #radius# END_SPHERE\n"
      "  TEXTURE COLOR RED 0.9 GREEN 0.3 BLUE 0.1 PHONG 1.0 END_TEXTURE\n"
      "END_OBJECT\n\n";
  const std::size_t head = d.size();
  // Stops 300 bytes short of 4096 to leave room for the last block and the closing lines.
  while (d.size() < 4096 - 300) {
    // Adds the first spin reference once, more than 1500 bytes behind the head. The search has to
    // start at `head`, since the opening comment already holds "#spin#".
    if (d.size() - head > 1500 && d.find("#spin#", head) == std::string::npos) {
      d += "OBJECT TORUS 2.0 0.2 ROTATE <0.0 #spin# 0.0> END_TORUS\n";
      d += "  TEXTURE COLOR RED 0.2 GREEN 0.8 BLUE 0.2 END_TEXTURE\n";
      d += "END_OBJECT\n";
    }
    d += "{ block " + std::to_string(d.size()) + " }\n";
    // One number per statement: the order of the numbers is fixed.
    d += "OBJECT QUADRIC SPHERE SCALE <";
    d += random.number(0, 3, 3) + " ";
    d += random.number(0, 3, 3) + " ";
    d += random.number(0, 3, 3) + ">\n  TRANSLATE <";
    d += random.number(-20, 20, 3) + " ";
    d += random.number(0, 5, 3) + " ";
    d += random.number(-20, 20, 3) + ">\n  TEXTURE COLOR RED ";
    d += random.number(0, 1, 2) + " GREEN ";
    d += random.number(0, 1, 2) + " BLUE ";
    d += random.number(0, 1, 2) + " END_TEXTURE\nEND_OBJECT\n";
  }
  d += "OBJECT SPHERE <3.0 1.0 0.0> #RADIUS# END_SPHERE END_OBJECT\n";
  d += "OBJECT TORUS 3.0 0.1 ROTATE <#spin# 0.0 0.0> END_TORUS END_OBJECT\n";
  d += "{ end of frame }\n";
  make_array(w, random, -50, 50, true);
  return w;
}

Workload big_workload(int megabytes, bool povray) {
  Workload w;
  w.label = povray ? "W2P" : "W2";
  w.description = "a " + std::to_string(megabytes) +
                  " MB mesh with /* */ comments, one reference per 20 KB to "
                  "20 variables, 100 scenes";
  if (povray) {
    w.description = "W2 read with /P: nested and // comments, strings";
  }
  w.folder = megabytes == 4 ? "w2" : "w2_" + std::to_string(megabytes) + "mb";
  if (povray) w.folder += "p";
  w.data_name = w.folder + ".dat";
  w.array_name = w.folder + ".arr";
  w.output_name = "mesh";
  // With POV-Ray's rules the marks stay empty, and reference_scene_text then goes by
  // povray_comments alone.
  if (povray) {
    w.povray_comments = true;
  } else {
    w.comment_start = "/*";
    w.comment_end = "*/";
  }
  w.scene_count = 100;
  for (int v = 0; v < 20; ++v) {
    w.variables.push_back({'m', static_cast<char>('0' + v / 10),
                           static_cast<char>('0' + v % 10)});
  }
  w.args = {"/D" + w.folder, "/A" + w.folder, "/C100", "/O" + w.output_name,
            povray ? "/P" : "/IVORT"};
  Random random(2);
  const std::size_t size = static_cast<std::size_t>(megabytes) << 20;
  std::string& d = w.data;
  d.reserve(size + 200);
  d = povray
          ? "/* A mesh for the bench, /* nested, #m00# */ still inside */\n"
          : "/* A mesh for the bench, /* not nested, #m00# inside stays */\n";
  std::size_t references = 0;
  std::size_t lines = 0;
  while (d.size() < size - 100) {
    // References fall due at 10240 bytes and every 20480 after that, which makes 205 in a 4 MB
    // scene. Names go round in twenties: reference 37 is m17.
    if (d.size() >= references * 20480 + 10240) {
      d += "  offset <#m" + std::to_string(references % 20 / 10) +
           std::to_string(references % 10) + "#, 0.0, 0.0>\n";
      ++references;
    }
    // Every hundredth line is preceded by a strip comment, and every thousandth puts #m01# in it,
    // which must not be replaced.
    if (++lines % 100 == 0) {
      const std::string strip = std::to_string(lines / 100);
      if (!povray) {
        d += "/* strip " + strip +
             (lines % 1000 == 0 ? ", not #m01# */\n" : " */\n");
      } else if (lines % 1000 == 0) {
        d += "// strip " + strip + ", not #m01#\n";
      } else {
        // The "//" between the quotes belongs to a string and opens no comment.
        d += "/* strip " + strip + " */ name \"strip // " + strip + "\"\n";
      }
    }
    d += "  triangle { ";
    for (int corner = 0; corner < 3; ++corner) {
      d += '<';
      d += random.number(-9, 9, 4) + ", ";
      d += random.number(-9, 9, 4) + ", ";
      d += random.number(-9, 9, 4);
      d += corner < 2 ? ">, " : "> }\n";
    }
  }
  // The data ends on the comment's closing mark, with no line break behind it.
  d += "/* end of mesh */";
  make_array(w, random, -10, 10, false);
  return w;
}

Workload many_variables_workload() {
  Workload w;
  w.label = "W3";
  w.description =
      "20,000 variables, each referenced 5 times, in a 1.5 MB scene, 50 "
      "scenes";
  w.folder = "w3";
  w.data_name = "w3.dat";
  w.array_name = "w3.arr";
  w.output_name = "many";
  w.scene_count = 50;
  const std::size_t count = 20000;
  for (std::size_t v = 0; v < count; ++v) {
    // The added 100000 gives every number six digits and a leading 1, which the 'v' replaces:
    // v00000 to v19999.
    std::string name = std::to_string(v + 100000);
    name[0] = 'v';
    w.variables.push_back(name);
  }
  w.args = {"/Dw3", "/Aw3", "/C50", "/O" + w.output_name};
  Random random(3);
  std::string& d = w.data;
  d = "particles\n";
  // Reference k names variable k * 7919 mod 20000: over 5 * 20000
  // references each variable comes up exactly 5 times, in a scattered order.
  const char* const separators[4] = {", ", ", ", "> size ", " tag "};
  // 7919 shares no factor with 20000, so each run of 20000 references visits every variable once.
  // Four references make one point: three coordinates, then the size, then a random tag.
  for (std::size_t k = 0; k < 5 * count; ++k) {
    if (k % 4 == 0) d += "  point <";
    d += '#';
    d += w.variables[k * 7919 % count];
    d += '#';
    d += separators[k % 4];
    if (k % 4 == 3) d += std::to_string(random.between(10000, 99999)) + "\n";
  }
  make_array(w, random, -100, 100, false);
  return w;
}

Workload long_array_workload() {
  Workload w;
  w.label = "W4";
  w.description = "200 variables over 20,000 scenes, a 1 KB scene using all";
  w.folder = "w4";
  w.data_name = "w4.dat";
  w.array_name = "w4.arr";
  // Scene 20000 has five digits, which cuts the base name to "lon20000".
  w.output_name = "long";
  w.scene_count = 20000;
  for (std::size_t v = 0; v < 200; ++v)
    w.variables.push_back(two_letter_name(v));
  w.args = {"/Dw4", "/Aw4", "/C20000", "/O" + w.output_name};
  Random random(4);
  std::string& d = w.data;
  d = "points\n";
  for (std::size_t v = 0; v < 200; ++v) {
    d += '#';
    // Every seventh name, from the fourth on, is written with a capital, as "Ad" for "ad", and
    // still has to find its variable. 32 is the distance between the cases in ASCII.
    d += v % 7 == 3 ? std::string{static_cast<char>(w.variables[v][0] - 32),
                                  w.variables[v][1]}
                    : w.variables[v];
    d += v % 10 == 9 ? "#\n" : "# ";
  }
  make_array(w, random, -1000, 1000, false);
  return w;
}

Workload many_names_workload(std::size_t count) {
  Workload w;
  w.label = count == 1000000 ? "W6" : "W6/10";
  w.description = std::to_string(count) +
                  " variables, each referenced once, 10 to a line, 2 scenes";
  w.folder = count == 1000000 ? "w6" : "w6_10";
  w.data_name = w.folder + ".dat";
  w.array_name = w.folder + ".arr";
  w.output_name = "names";
  w.scene_count = 2;
  for (std::size_t v = 0; v < count; ++v) {
    // Names stay distinct and eight characters long up to a count of 10,000,000; beyond that the
    // leading digit is no longer 1 and replacing it would repeat names.
    std::string name = std::to_string(v + 10000000);
    name[0] = 'n';
    w.variables.push_back(name);
  }
  w.args = {"/D" + w.folder, "/A" + w.folder, "/C2", "/O" + w.output_name};
  Random random(6);
  std::string& d = w.data;
  d = "names\n";
  for (std::size_t v = 0; v < count; ++v) {
    d += '#';
    d += w.variables[v];
    d += v % 10 == 9 ? "#\n" : "# ";
  }
  make_array(w, random, -100, 100, false);
  return w;
}

Workload many_scenes_workload() {
  Workload w;
  w.label = "W7";
  w.description = "10 variables over 100,000 scenes, a 150-byte scene";
  w.folder = "w7";
  w.data_name = "w7.dat";
  w.array_name = "w7.arr";
  // One letter leaves room for the six digits of scene 100000, so no base name is cut.
  w.output_name = "s";
  w.scene_count = 100000;
  for (std::size_t v = 0; v < 10; ++v) {
    w.variables.push_back(two_letter_name(v));
  }
  w.args = {"/Dw7", "/Aw7", "/C100000", "/O" + w.output_name};
  Random random(7);
  std::string& d = w.data;
  d = "sphere\n";
  // Pairing v with 9 - v uses each variable twice, once in each column: the first line holds aa
  // and aj, the last aj and aa.
  for (std::size_t v = 0; v < 10; ++v) {
    d += "<#" + w.variables[v] + "#, #" + w.variables[9 - v] + "#>\n";
  }
  make_array(w, random, -1000, 1000, false);
  return w;
}
