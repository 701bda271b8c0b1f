/*
 * Gives the tests their inputs and reads back their results: printed text and end states, small
 * tables, and files on disk. ScopedTempDir moves the whole process into its folder, so the
 * relative names given to the file helpers resolve there for as long as the object lives. File
 * trees and value tables are turned into plain maps and vectors, which a test can compare in one
 * step.
 */
#include "test_util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "korvel/variables.h"

namespace korvel {

namespace fs = std::filesystem;

Outcome capture(const std::function<void(std::ostream&)>& phase) {
  std::ostringstream out;
  try {
    phase(out);
  } catch (const RunEnd& end) {
    // The text goes after whatever the phase had printed before it was left; exceptions of other
    // types pass through to the caller.
    out << end.text;
    return {static_cast<int>(end.status), out.str()};
  }
  return {-1, out.str()};
}

VariableTable variable_table(std::initializer_list<const char*> names) {
  VariableTable variables;
  for (const char* name : names) variables.add_variable(name);
  return variables;
}

ValueTable value_table(const std::vector<std::vector<float>>& columns) {
  ValueTable values;
  const std::size_t block =
      values.add_block(columns.size(), columns.empty() ? 0 : columns[0].size());
  for (std::size_t v = 0; v < columns.size(); ++v) values.place(v, block, v);
  // Turns columns into rows: {{1, 2}, {3, 4}} is stored as rows 1 3 and 2 4. The first column's
  // length bounds the index into each of them, so none may be shorter.
  for (std::size_t r = 0; !columns.empty() && r < columns[0].size(); ++r) {
    float* row = values.add_row();
    for (std::size_t v = 0; v < columns.size(); ++v) row[v] = columns[v][r];
  }
  return values;
}

std::vector<std::vector<float>> value_columns(const ValueTable& values) {
  std::vector<std::vector<float>> columns(values.places.size());
  for (std::size_t v = 0; v < columns.size(); ++v) {
    // Scene numbers start at 1, so the bound is included.
    for (std::size_t s = 1; s <= values.row_count(v); ++s) {
      columns[v].push_back(values.value(v, static_cast<std::int64_t>(s)));
    }
  }
  return columns;
}

std::string counting_array(const std::string& name, int scenes) {
  std::string text = name + ", " + std::to_string(scenes) + "\n";
  for (int n = 1; n <= scenes; ++n) text += std::to_string(n) + "\n";
  return text;
}

SceneSyntax plain_syntax(char mark) {
  SceneSyntax syntax;
  syntax.replace_mark = mark;
  return syntax;
}

SceneSyntax povray_syntax(char mark) {
  SceneSyntax syntax = plain_syntax(mark);
  syntax.comment_rule = CommentRule::povray;
  return syntax;
}

SceneSyntax with_marks(const char* start, const char* end, char mark) {
  SceneSyntax syntax = plain_syntax(mark);
  syntax.comment_rule = CommentRule::marks;
  syntax.marks = {start, end};
  return syntax;
}

std::vector<std::string> operator+(std::vector<std::string> a,
                                   const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

ScopedTempDir::ScopedTempDir() {
  std::string pattern = (fs::temp_directory_path() / "korvel-test-XXXXXX");
  // mkdtemp writes the chosen name over the X's in place, so the pattern is the folder's path
  // afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  previous_ = fs::current_path();
  fs::current_path(path_);
}

ScopedTempDir::~ScopedTempDir() {
  // The overloads taking an error code do not throw for file-system errors, which in a destructor
  // would end the program. The folder is left before it is removed.
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

void write_file(const std::string& name, const std::string& contents) {
  std::ofstream file(name, std::ios::binary);
  file << contents;
  if (!file) throw std::runtime_error("cannot write " + name);
}

std::string read_file(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string numbered(const char* prefix, int number) {
  std::string text = prefix;
  text += std::to_string(number);
  return text;
}

FileIdentity identity_of(const std::string& name) {
  struct stat st;
  EXPECT_EQ(0, ::stat(name.c_str(), &st)) << name;
  return {st.st_dev, st.st_ino, {}};
}

ino_t inode_of(const std::string& name) {
  struct stat st;
  EXPECT_EQ(0, ::lstat(name.c_str(), &st)) << name;
  return st.st_ino;
}

bool temporary_file_in(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    if (entry.path().filename().string().rfind(".korvel-", 0) == 0) {
      return true;
    }
  }
  return false;
}

std::map<std::string, std::string> folder_contents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = entry.path().lexically_relative(folder).string();
    std::error_code ignored;
    // Links are tested first, since is_directory and is_regular_file follow them and would report
    // the target's kind.
    if (entry.is_symlink()) {
      contents[name] =
          "(link to " + fs::read_symlink(entry.path()).string() + ")";
    } else if (entry.is_directory(ignored)) {
      contents[name + "/"] = "";
    } else if (entry.is_regular_file(ignored)) {
      // Opening a fifo to read waits for a writer, so only regular files are read.
      contents[name] = read_file(entry.path().string());
    } else {
      contents[name] = "(not a regular file)";
    }
  }
  return contents;
}

std::string make_deep_folders(int folder, const std::string& part,
                              std::size_t length) {
  std::string path;
  // Works on a descriptor of its own, as the loop closes each one it leaves and the caller's
  // folder must stay open.
  int at = folder == AT_FDCWD ? ::open(".", O_PATH | O_DIRECTORY)
                              : ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  // With part "abcd" and length 10 the path grows to 4, 9 and then 14 characters, and stops there.
  while (path.size() <= length) {
    EXPECT_EQ(0, ::mkdirat(at, part.c_str(), 0755));
    const int next = ::openat(at, part.c_str(), O_PATH | O_DIRECTORY);
    ::close(at);
    at = next;
    path += (path.empty() ? "" : "/") + part;
  }
  ::close(at);
  return path;
}

std::string example(const std::string& name) {
  return read_file(std::string(KORVEL_SOURCE_DIR) + "/examples/" + name);
}

std::string ball_scene(const char* height, const char* radius) {
  return std::string(
             "{ ball.dat: a ball that rises and grows; in comments #height# "
             "stays }\nOBJECT\n  SPHERE <0.0 ") +
         height + " 0.0> " + radius +
         " END_SPHERE\n  TEXTURE COLOUR Red END_TEXTURE\nEND_OBJECT\n"
         "VIEW_POINT LOCATION <0.0 " +
         height + " -5.0> END_VIEW_POINT\n";
}

}  // namespace korvel
