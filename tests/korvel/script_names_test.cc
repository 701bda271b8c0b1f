/*
 * Checks the names of the old and new script against a table, for a plain name, which gets .bat
 * and .new added, and for a whole file name, which is itself the old script.
 */
#include "korvel/script_names.h"

#include <gtest/gtest.h>

namespace korvel {

namespace {

struct ScriptNameCase {
  const char* script_name;  // the S value, or the --script FILE
  bool whole;               // given by --script
  const char* old_script;
  const char* new_script;
};

// A whole name swaps its last extension for .new, so a.tar.gz gives a.tar.new. A dot in a folder's
// name or at the start of the file's name begins no extension, and .new is then added.
const ScriptNameCase kScriptNames[] = {
    {"render", false, "render.bat", "render.new"},
    {"a.b", false, "a.b.bat", "a.b.new"},
    {"render.sh", true, "render.sh", "render.new"},
    {"job", true, "job", "job.new"},
    {"a.tar.gz", true, "a.tar.gz", "a.tar.new"},
    {"dir.v2/job", true, "dir.v2/job", "dir.v2/job.new"},
    {"dir/.profile", true, "dir/.profile", "dir/.profile.new"},
};

TEST(ScriptNamesTest, OldAndNewScriptAsTheOptionGivesThem) {
  for (const ScriptNameCase& c : kScriptNames) {
    SCOPED_TRACE(c.script_name);
    RunContext ctx;
    ctx.script_name = c.script_name;
    ctx.script_name_whole = c.whole;
    EXPECT_EQ(c.old_script, old_script_name(ctx));
    EXPECT_EQ(c.new_script, new_script_name(ctx));
  }
}

}  // namespace

}  // namespace korvel
