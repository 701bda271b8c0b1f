// Helpers shared by the tests: running one phase and seeing how it ended,
// building small tables and syntaxes, a fresh temporary folder per test,
// and reading what stands in it.
#ifndef KORVEL_TEST_UTIL_H_
#define KORVEL_TEST_UTIL_H_

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "common/name_walk.h"
#include "korvel/array_reader.h"
#include "korvel/scene_syntax.h"
#include "korvel/status.h"
#include "korvel/variables.h"

namespace korvel {

// KORVEL_ASAN is defined in a build with AddressSanitizer, where an
// address-space limit does not hold.
#if defined(__SANITIZE_ADDRESS__)
#define KORVEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEL_ASAN 1
#endif
#endif

// How a phase ended: its status (-1 if it returned normally) and all that
// it printed, the text of its RunEnd included.
struct Outcome {
  int status;
  std::string output;
};

// Runs `phase` with an output stream and catches the end of the run.
Outcome capture(const std::function<void(std::ostream&)>& phase);

// A VariableTable holding `names` in this order.
VariableTable variable_table(std::initializer_list<const char*> names);

// A ValueTable holding `columns`, one per variable, all of one length.
ValueTable value_table(const std::vector<std::vector<float>>& columns);

// Each variable's kept values of `values`, scene by scene.
std::vector<std::vector<float>> value_columns(const ValueTable& values);

// The array file of the one variable `name` for `scenes` scenes, scene n
// valued n, one value a line.
std::string counting_array(const std::string& name, int scenes);

// The syntax of a run with the REPLACE MARK `mark` and no comment rule.
SceneSyntax plain_syntax(char mark = '#');

// The same with POV-Ray's comments (the P option).
SceneSyntax povray_syntax(char mark = '#');

// The same with the comment marks `start` and `end` (the I option).
SceneSyntax with_marks(const char* start, const char* end, char mark = '#');

// The arguments of `a`, then those of `b`.
std::vector<std::string> operator+(std::vector<std::string> a,
                                   const std::vector<std::string>& b);

// Makes a fresh temporary folder and makes it the current folder; on
// destruction goes back and removes it with everything in it.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Writes `contents` to `name` in the current folder.
void write_file(const std::string& name, const std::string& contents);

// The whole of file `name`, or "" when it cannot be read.
std::string read_file(const std::string& name);

// `prefix` followed by `number`.
std::string numbered(const char* prefix, int number);

// The device and inode of the file that `name` leads to (stat), with no
// name; expects it to be there.
FileIdentity identity_of(const std::string& name);

// The inode of `name` itself, a link not followed (lstat); expects it to be
// there.
ino_t inode_of(const std::string& name);

// Whether `folder` holds a temporary file of an output (".korvel-...").
bool temporary_file_in(const std::string& folder);

// Every regular file below `folder` (names relative to it) with its bytes;
// folders are listed with a trailing '/' and no contents, a symbolic link
// as "(link to TARGET)", never followed.
std::map<std::string, std::string> folder_contents(const std::string& folder);

// Folders named `part` below `folder` (an open folder, or AT_FDCWD), until
// the path is longer than `length`; returns the path below `folder`. Made
// one step at a time, as no name that long can be given whole.
std::string make_deep_folders(int folder, const std::string& part,
                              std::size_t length);

// The bytes of examples/`name` in the source tree.
std::string example(const std::string& name);

// The scene file that examples/ball.dat gives for a height and a radius,
// as their value texts.
std::string ball_scene(const char* height, const char* radius);

}  // namespace korvel

#endif  // KORVEL_TEST_UTIL_H_
