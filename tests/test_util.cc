#include "test_util.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "variables.h"

namespace fs = std::filesystem;

Outcome capture(const std::function<void(std::ostream&)>& phase) {
  std::ostringstream out;
  try {
    phase(out);
  } catch (const RunEnd& end) {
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

ScopedTempDir::ScopedTempDir() {
  std::string pattern = (fs::temp_directory_path() / "korvel-test-XXXXXX");
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  previous_ = fs::current_path();
  fs::current_path(path_);
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

void write_file(const std::string& name, const std::string& contents) {
  std::ofstream file(name, std::ios::binary);
  file << contents;
  if (!file) throw std::runtime_error("cannot write " + name);
}

std::map<std::string, std::string> folder_contents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = entry.path().lexically_relative(folder).string();
    std::error_code ignored;
    if (entry.is_symlink()) {
      contents[name] =
          "(link to " + fs::read_symlink(entry.path()).string() + ")";
    } else if (entry.is_directory(ignored)) {
      contents[name + "/"] = "";
    } else if (entry.is_regular_file(ignored)) {
      std::ifstream file(entry.path(), std::ios::binary);
      contents[name] = std::string(std::istreambuf_iterator<char>(file), {});
    } else {
      contents[name] = "(not a regular file)";
    }
  }
  return contents;
}
