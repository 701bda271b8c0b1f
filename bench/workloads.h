// workloads: the bench's inputs, made from a fixed seed so that every run of
// the bench writes the same bytes. Each workload lives in a folder of its
// own: a data file, an array file and, for W5, an old script.
#ifndef KORVEL_BENCH_WORKLOADS_H_
#define KORVEL_BENCH_WORKLOADS_H_

#include <cstdint>
#include <string>
#include <vector>

struct Workload {
  std::string label;              // "W1", shown in the table
  std::string description;        // one line for the table's legend
  std::string folder;             // its folder below the bench folder
  std::vector<std::string> args;  // Korvel's arguments

  std::string data_name;  // "w1.dat"
  std::string data;
  std::string array_name;  // "w1.arr"
  std::string array;
  std::string script_name;  // "w5.bat", empty without the S option
  std::string script;
  // The array file with every value changed and, for W5, the old script
  // with one letter changed, so that runs that take the two versions by
  // turns replace every output with new content each time. A changed value
  // keeps the length of its text where rounding allows.
  std::string other_array;
  std::string other_script;

  std::string output_name;    // as the O option gives it
  std::string comment_start;  // both empty when comments are not skipped
  std::string comment_end;
  bool povray_comments = false;  // the P option: POV-Ray's comments, strings
  std::int64_t scene_count = 0;
  // The distinct names, and values[v * scene_count + s - 1], the value of
  // variable v for scene s read from the text the array file holds.
  std::vector<std::string> variables;
  std::vector<float> values;
};

// W1 typical: a 4 KB scene, 6 references to 3 variables, `scenes` scenes;
// with `script`, W5: the same with the S option and a 3-line old script.
Workload typical_workload(std::int64_t scenes, bool script);
// W2 big: a mesh-like scene of about `megabytes` MB with "/* */" comments,
// one reference per 20 KB to 20 variables, 100 scenes. With `povray`,
// W2P: the same read with POV-Ray's rules (the P option in place of
// /IVORT), its comments nested and "//" ones, and strings.
Workload big_workload(int megabytes, bool povray = false);
// W3: 20,000 variables, each referenced 5 times, in a 1.5 MB scene; 50
// scenes.
Workload many_variables_workload();
// W4: 200 variables over 20,000 scenes, a 1 KB scene that uses all of them.
Workload long_array_workload();

// W6: `count` variables (10^6 for the row, 10^5 for its scaling row),
// each referenced once, 10 to a line; 2 scenes.
Workload many_names_workload(std::size_t count);
// W7: 10 variables over 100,000 scenes, a 150-byte scene using each twice.
Workload many_scenes_workload();

#endif  // KORVEL_BENCH_WORKLOADS_H_
