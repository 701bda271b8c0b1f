// End-to-end cases of korvel --vectors: the real binary runs in a fresh
// temporary folder holding the case's files; standard output, standard
// error, the exit status and every file of the folder afterwards are
// compared byte for byte. Vectors of two, three and four components in the
// scene files and the manifest, with the decimals, beside a lone NAME.x;
// the line that an unread reference gets without --vectors; which column
// wins; and the columns that give no vector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_texts.h"
#include "folder_case.h"
#include "korvel_process.h"
#include "test_util.h"

namespace korvel {

namespace {

// A camera's location and aim, a lone cam.x and a colour: vectors of three,
// two and four components, each in the order of the header or another.
const Files kInputs = {
    {"v.dat",
     "camera { location #cam# look_at #aim# }\n"
     "sphere { <#cam.x#, 0, 0>, 1 pigment { rgbt #col# } }\n"},
    {"v.arr",
     "cam.z/cam.x/cam.y/aim.y/aim.x, 2\n"
     "-5 1 2 0.0625 3\n"
     "-4.5 1.5 2.5 1 0.25\n"
     "col.x/col.y/col.z/col.w, 2\n"
     "1 0.5 0 0.75\n"
     "0 1 0.5 0.125\n"},
};

// What a run of v.dat prints up to the array file, with `more` (the
// messages of the options after /C2).
std::string v_start(const std::string& more) {
  return "Data-name:v.dat\nArrayfile:v.arr\nNumber of scenes requested:2\n" +
         more + scans(4, 4) + "\n";
}

// The two scenes of v.dat from the values of `scene1` and `scene2`: cam,
// aim, cam.x and col.
Files v_scenes(const std::vector<std::string>& scene1,
               const std::vector<std::string>& scene2) {
  Files files;
  int n = 1;
  for (const std::vector<std::string>* values : {&scene1, &scene2}) {
    const std::vector<std::string>& v = *values;
    files.push_back({std::string("v").append(std::to_string(n++)) + ".dat",
                     "camera { location " + v[0] + " look_at " + v[1] +
                         " }\nsphere { <" + v[2] +
                         ", 0, 0>, 1 pigment { rgbt " + v[3] + " } }\n"});
  }
  return files;
}

const std::vector<std::string> kScene1 = {"<1.000, 2.000, -5.000>",
                                          "<3.000, 0.063>", "1.000",
                                          "<1.000, 0.500, 0.000, 0.750>"};
const std::vector<std::string> kScene2 = {"<1.500, 2.500, -4.500>",
                                          "<0.250, 1.000>", "1.500",
                                          "<0.000, 1.000, 0.500, 0.125>"};

// The run's end at the end of the array file with `count` variables unread
// (`names`, one a line), after the scans.
std::string unread(const std::string& names, int count) {
  return std::to_string(count) + " variables still unread:\n" + names +
         "Unexpected end of file\n";
}

// Every case runs korvel in a folder holding kInputs and its own files.
const Harness kHarness = {KORVEL_BINARY, "/nonexistent", kInputs};

const FolderCase kVectorCases[] = {
    {"vectors of three, two and four components, a lone NAME.x, the "
     "manifest",
     {"/Dv", "/Av", "/C2", "--vectors", "--manifest=m.tsv"},
     {},
     v_start("Manifest:m.tsv\n") + "2 datafiles generated.\n",
     "",
     0,
     v_scenes(kScene1, kScene2) +
         Files{{"m.tsv", "frame\tscene\tcam\taim\tcam.x\tcol\n1\tv1.dat\t" +
                             kScene1[0] + "\t" + kScene1[1] + "\t" +
                             kScene1[2] + "\t" + kScene1[3] + "\n2\tv2.dat\t" +
                             kScene2[0] + "\t" + kScene2[1] + "\t" +
                             kScene2[2] + "\t" + kScene2[3] + "\n"}}},
    {"each component by the decimals rule",
     {"--vectors", "/Dv", "/Av", "/C2", "--decimals=1"},
     {},
     v_start("Decimals:1\n") + "2 datafiles generated.\n",
     "",
     0,
     v_scenes(
         {"<1.0, 2.0, -5.0>", "<3.0, 0.1>", "1.0", "<1.0, 0.5, 0.0, 0.8>"},
         {"<1.5, 2.5, -4.5>", "<0.3, 1.0>", "1.5", "<0.0, 1.0, 0.5, 0.1>"})},
    {"without --vectors: the line of each unread reference names the vector",
     {"/Dv", "/Av", "/C2"},
     {},
     v_start("") + unread("\t cam\n\t aim\n\t col\n", 3),
     "korvel: v.arr:7:1: end of file with 3 variables still unread: 'cam', "
     "'aim', 'col'\n"
     "korvel: v.dat:1:19: 'cam' is referenced here; did you mean 'cam.z'?; "
     "--vectors reads it as <cam.x, cam.y, cam.z>\n"
     "korvel: v.dat:1:33: 'aim' is referenced here; did you mean 'aim.y'?; "
     "--vectors reads it as <aim.x, aim.y>\n"
     "korvel: v.dat:2:44: 'col' is referenced here; did you mean 'col.x'?; "
     "--vectors reads it as <col.x, col.y, col.z, col.w>\n",
     10,
     {}},
    {"a name in the same group wins, a later group that names NAME takes "
     "it, NAME.w without NAME.z is no component",
     {"/Dn", "/An", "/C1", "--vectors"},
     {{"n.dat", "#p# #q# #r#\n"},
      {"n.arr",
       "p.x/p.y/q/q.x/q.y, 1\n1 2 3 4 5\np, 1\n8\nr.x/r.y/r.w, 1\n6 7 9\n"}},
     "Data-name:n.dat\nArrayfile:n.arr\nNumber of scenes requested:1\n" +
         scans(3, 3) + "\n1 datafiles generated.\n",
     "",
     0,
     {{"n1.dat", "8.000 3.000 <6.000, 7.000>\n"}}},
    {"a name in an earlier group wins",
     {"/Dn", "/An", "/C1", "--vectors"},
     {{"n.dat", "#p# #q# #r#\n"},
      {"n.arr", "p, 1\n8\np.x/p.y/q, 1\n1 2 3\nr.x/r.y, 1\n6 7\n"}},
     "Data-name:n.dat\nArrayfile:n.arr\nNumber of scenes requested:1\n" +
         scans(3, 3) + "\n1 datafiles generated.\n",
     "",
     0,
     {{"n1.dat", "8.000 3.000 <6.000, 7.000>\n"}}},
    {"without --vectors: the components present, x and y before a w",
     {"/Dn", "/An", "/C1"},
     {{"n.dat", "#p# #q# #r#\n"},
      {"n.arr",
       "p.x/p.y/q/q.x/q.y, 1\n1 2 3 4 5\np, 1\n8\nr.x/r.y/r.w, 1\n6 7 9\n"}},
     "Data-name:n.dat\nArrayfile:n.arr\nNumber of scenes requested:1\n" +
         scans(3, 3) + "\n" + unread("\t r\n", 1),
     "korvel: n.arr:7:1: end of file with 1 variable still unread: 'r'\n"
     "korvel: n.dat:1:9: 'r' is referenced here; did you mean 'q'?; "
     "--vectors reads it as <r.x, r.y>\n",
     10,
     {}},
    {"a text in a component is a value that cannot be read",
     {"/Dt", "/At", "/C2", "--text", "--vectors"},
     {{"t.dat", "#c#\n"}, {"t.arr", "c.x/c.y, 2\n1 2\n\"T\" 3\n"}},
     "Data-name:t.dat\nArrayfile:t.arr\nNumber of scenes requested:2\n" +
         scans(1, 1) + "\nc.x[1]\nCouldn't read value!\n",
     "korvel: t.arr:3:1: a text where a number should start (frame 2, 'c.x', "
     "a component of the vector 'c')\n",
     10,
     {}},
    {"components in two groups are no vector",
     {"/Dd", "/Ad", "/C1", "--vectors"},
     {{"d.dat", "#c#\n"}, {"d.arr", "c.x, 1\n1\nc.y, 1\n2\n"}},
     "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:1\n" +
         scans(1, 1) + "\n" + unread("\t c\n", 1),
     "korvel: d.arr:5:1: end of file with 1 variable still unread: 'c'\n"
     "korvel: d.dat:1:1: 'c' is referenced here; did you mean 'c.x'?\n",
     10,
     {}},
    {"without --vectors, components in two groups get no note",
     {"/Dd", "/Ad", "/C1"},
     {{"d.dat", "#c#\n"}, {"d.arr", "c.x, 1\n1\nc.y, 1\n2\n"}},
     "Data-name:d.dat\nArrayfile:d.arr\nNumber of scenes requested:1\n" +
         scans(1, 1) + "\n" + unread("\t c\n", 1),
     "korvel: d.arr:5:1: end of file with 1 variable still unread: 'c'\n"
     "korvel: d.dat:1:1: 'c' is referenced here; did you mean 'c.x'?\n",
     10,
     {}},
    {"a name of 17 characters is a vector, one of 18 is not",
     {"/Dl", "/Al", "/C1", "--vectors"},
     {{"l.dat", "#abcdefghijklmnopq# #abcdefghijklmnopqr#\n"},
      {"l.arr",
       "abcdefghijklmnopq.x/abcdefghijklmnopq.y/abcdefghijklmnopqr.x/"
       "abcdefghijklmnopqr.y, 1\n1 2 3 4\n"}},
     "Data-name:l.dat\nArrayfile:l.arr\nNumber of scenes requested:1\n" +
         scans(2, 2) + "\n" + unread("\t abcdefghijklmnopqr\n", 1),
     "korvel: l.arr:3:1: end of file with 1 variable still unread: "
     "'abcdefghijklmnopqr'\n"
     "korvel: l.dat:1:21: 'abcdefghijklmnopqr' is referenced here; did you "
     "mean 'abcdefghijklmnopq.x'?\n",
     10,
     {}},
    {"without --vectors, only the name of 17 characters gets the note",
     {"/Dl", "/Al", "/C1"},
     {{"l.dat", "#abcdefghijklmnopq# #abcdefghijklmnopqr#\n"},
      {"l.arr",
       "abcdefghijklmnopq.x/abcdefghijklmnopq.y/abcdefghijklmnopqr.x/"
       "abcdefghijklmnopqr.y, 1\n1 2 3 4\n"}},
     "Data-name:l.dat\nArrayfile:l.arr\nNumber of scenes requested:1\n" +
         scans(2, 2) + "\n" +
         unread("\t abcdefghijklmnopq\n\t abcdefghijklmnopqr\n", 2),
     "korvel: l.arr:3:1: end of file with 2 variables still unread: "
     "'abcdefghijklmnopq', 'abcdefghijklmnopqr'\n"
     "korvel: l.dat:1:1: 'abcdefghijklmnopq' is referenced here; did you "
     "mean 'abcdefghijklmnopq.x'?; --vectors reads it as "
     "<abcdefghijklmnopq.x, abcdefghijklmnopq.y>\n"
     "korvel: l.dat:1:21: 'abcdefghijklmnopqr' is referenced here; did you "
     "mean 'abcdefghijklmnopq.x'?\n",
     10,
     {}},
    {"--count=all counts a vector's group",
     {"/Dc", "/Ac", "--count=all", "--vectors"},
     {{"c.dat", "#c# #q#\n"},
      {"c.arr", "c.x/c.y, 3\n1 2\n3 4\n5 6\nq, 4\n0\n0\n0\n0\n"}},
     "Data-name:c.dat\nArrayfile:c.arr\nNumber of scenes requested:all\n" +
         scans(2, 2) + "\n3 datafiles generated.\n",
     "",
     0,
     {{"c1.dat", "<1.000, 2.000> 0.000\n"},
      {"c2.dat", "<3.000, 4.000> 0.000\n"},
      {"c3.dat", "<5.000, 6.000> 0.000\n"}}},
};

TEST(VectorsEndToEndTest, ColumnsOfOneGroupAreOneVector) {
  for (const FolderCase& c : kVectorCases) check_case(c, kHarness);
}

}  // namespace

}  // namespace korvel
