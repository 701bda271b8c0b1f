// late_links: the check that korvel's outputs make where and when they
// are written, shown by a link made at the output's name after it was
// opened and checked, to each of the run's inputs and earlier outputs.
#ifndef KORVEL_TESTS_KORVEL_LATE_LINKS_H_
#define KORVEL_TESTS_KORVEL_LATE_LINKS_H_

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "common/output_file.h"
#include "korvel/run_files.h"
#include "test_util.h"

namespace korvel {

// The identity of the file `name`, which must be there.
inline FileIdentity identity_of(const std::string& name) {
  struct stat st;
  EXPECT_EQ(0, ::stat(name.c_str(), &st)) << name;
  return {st.st_dev, st.st_ino, {}};
}

// A link made at the output's name after its file was opened, before it is
// renamed into place, and the message that the check at writing gives.
struct LateLinkCase {
  const char* target;
  const char* output;
};

// Writes `name` through an OutputFile checked by `check` and, after the
// open, makes it a link to each case's target: the commit must refuse it.
template <std::size_t N, typename Check>
void check_late_links(const LateLinkCase (&cases)[N], const std::string& name,
                      Check check) {
  for (const LateLinkCase& c : cases) {
    SCOPED_TRACE(c.target);
    ScopedTempDir dir;
    const std::map<std::string, std::string> inputs = {{"a.arr", "array"},
                                                       {"d.dat", "data"},
                                                       {"o1.dat", "scene 1"},
                                                       {"s.bat", "script"}};
    for (const auto& [file, text] : inputs) write_file(file, text);
    RunFiles files;
    files.data = identity_of("d.dat");
    files.array = identity_of("a.arr");
    files.old_script = identity_of("s.bat");
    std::optional<OutputTarget> first = find_output("o1.dat");
    ASSERT_TRUE(first);
    files.scenes.add(first->location, 1);
    Outcome got = capture([&](std::ostream&) {
      OutputFile file;
      ASSERT_TRUE(file.open(
          name, [&](const OutputTarget& target) { check(target, files); }));
      ASSERT_TRUE(file.write("output"));
      ASSERT_EQ(0, ::symlink(c.target, name.c_str()));
      file.commit();
    });
    EXPECT_EQ(10, got.status);
    EXPECT_EQ(c.output, got.output);
    std::map<std::string, std::string> want = inputs;
    want[name] = std::string("(link to ") + c.target + ")";
    EXPECT_EQ(want, folder_contents("."));
  }
}

}  // namespace korvel

#endif  // KORVEL_TESTS_KORVEL_LATE_LINKS_H_
