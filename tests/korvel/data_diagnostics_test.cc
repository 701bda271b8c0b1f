// The lines on standard error that point into the data file when a run
// ends there: the line of the fault and the hint at a REPLACE MARK that
// POV-Ray's rules read as inside a comment.
#include "korvel/data_diagnostics.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "korvel/scene_syntax.h"

namespace korvel {

namespace {

// Reads the references of `data` with `syntax` and returns what the end of
// the run writes on standard error, or "no end" when the reading ends
// well.
std::string data_end_lines(const SceneSyntax& syntax, const std::string& data,
                           bool long_options) {
  try {
    for_each_reference(syntax, data, [](std::size_t, std::size_t) {});
  } catch (const DataEnd& end) {
    std::ostringstream err;
    report_data_end(end, "m.pov", data, syntax, long_options, err);
    return err.str();
  }
  return "no end";
}

TEST(DataDiagnosticsTest, AMarkInsideAPovRayCommentIsNamed) {
  const SceneSyntax at_mark{CommentRule::none, {}, '@'};
  const SceneSyntax vort{CommentRule::marks, {"VO", "RT"}, '@'};
  const SceneSyntax povray{CommentRule::povray, {}, '@'};
  const std::string mail = "// mail me@example.com\nsphere { <0, @r@, 0> }\n";
  struct Case {
    const char* what;
    SceneSyntax syntax;
    std::string data;
    bool long_options;
    std::string lines;
  };
  const Case cases[] = {
      {"a mark in a line comment, with a long option read", at_mark, mail, true,
       "korvel: m.pov:2:16: REPLACE MARK without a partner\n"
       "korvel: m.pov:1:11: this REPLACE MARK is inside a comment; "
       "--comments=povray leaves comments alone\n"},
      {"the same with letter options only", at_mark, mail, false,
       "korvel: m.pov:2:16: REPLACE MARK without a partner\n"
       "korvel: m.pov:1:11: this REPLACE MARK is inside a comment; /P "
       "leaves comments alone\n"},
      {"a mark in a block comment, read with other comment marks", vort,
       "/* a@b */ @x@ @@\n", false,
       "korvel: m.pov:1:16: REPLACE MARK without a partner\n"
       "korvel: m.pov:1:5: this REPLACE MARK is inside a comment; /P "
       "leaves comments alone\n"},
      {"the failing mark itself inside a comment", at_mark, "@r@ // one @\n",
       false,
       "korvel: m.pov:1:12: REPLACE MARK without a partner\n"
       "korvel: m.pov:1:12: this REPLACE MARK is inside a comment; /P "
       "leaves comments alone\n"},
      {"no mark in a comment: no hint", at_mark, "@r@ @s\n", false,
       "korvel: m.pov:1:5: REPLACE MARK without a partner\n"},
      {"POV-Ray's rules already: no hint", povray, "@r@ // @\n@s\n", true,
       "korvel: m.pov:2:1: REPLACE MARK without a partner\n"},
      {"a name without a byte after a mark in a comment", at_mark, "// @\n@@\n",
       false,
       "korvel: m.pov:2:2: REPLACE MARK without a partner\n"
       "korvel: m.pov:1:4: this REPLACE MARK is inside a comment; /P "
       "leaves comments alone\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.lines, data_end_lines(c.syntax, c.data, c.long_options));
  }
}

}  // namespace

}  // namespace korvel
