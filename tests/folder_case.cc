#include "folder_case.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_util.h"

namespace korvel {

Files operator+(Files a, const Files& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

File link_file(const char* name, const char* target) {
  return {name, target, true};
}

KorvelResult run_in_folder(const Files& inputs, const KorvelRun& run,
                           const Files& written) {
  ScopedTempDir dir;
  Folder expected;
  for (const File& file : inputs) {
    const std::string path = dir.path() + "/" + file.name;
    if (file.link) {
      std::filesystem::create_symlink(file.contents, path);
      expected[file.name] = "(link to " + file.contents + ")";
      continue;
    }
    if (!file.name.empty() && file.name.back() == '/') {
      std::filesystem::create_directories(path);
    } else {
      write_file(path, file.contents);
    }
    expected[file.name] = file.contents;
  }
  for (const File& file : written) expected[file.name] = file.contents;
  const KorvelResult got = run_korvel(dir.path(), run);
  expect_files(expected, dir.path());
  return got;
}

KorvelRun harness_run(const Harness& harness,
                      const std::vector<std::string>& args,
                      const std::string& stdin_bytes) {
  KorvelRun run;
  run.program = harness.program;
  run.path = harness.path;
  run.args = args;
  run.stdin_bytes = stdin_bytes;
  run.capture_error = true;
  return run;
}

void check_case(const FolderCase& c, const Harness& harness) {
  SCOPED_TRACE(c.what);
  const KorvelResult got =
      run_in_folder(harness.inputs + c.inputs,
                    harness_run(harness, c.args, c.stdin_bytes), c.written);
  EXPECT_EQ(c.output, got.output);
  EXPECT_EQ(c.error, got.error);
  EXPECT_EQ(c.status, got.status);
}

}  // namespace korvel
