// The line of a log that says why a render left no image.
#include "status/log_reason.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/source_position.h"

namespace korvel {
namespace {

// Runs one table of logs through two routes that must agree: log_reason on the whole text, and a
// LogReason fed piece by piece. The first gives the reason already quoted and cut; the second
// gives the bare line, which the test passes through quoted with reason_bytes before it compares.
// A log without a line to show gives no value in both.
struct LogCase {
  const char* what;
  std::string log;
  std::optional<std::string> reason;
};

// Holds no "error" in any case, so it can't be taken for an error line. It is set up before kLogs,
// which copies it.
const std::string kBanner =
    "Persistence of Vision(tm) Ray Tracer Version 3.7.0.10.unofficial\n"
    "  Copyright 1991-2013 Persistence of Vision Raytracer Pty. Ltd.\n";

// The choice falls in three steps: the first line with "Parse Error" in just that case, else the
// last line with "error" in any case, else the last line that is not blank. CR and LF both end a
// line, and the last line needs no end. The limit of 200 counts the line's bytes without the
// quotes: "error " and 194 of the x make 200, then "..." follows. The word is searched for in the
// whole line, even 100000 bytes in, though only the start is shown.
const LogCase kLogs[] = {
    {"a parse error, then the fatal error",
     kBanner +
         "File 'f.pov' line 3: Parse Error: Expected 'numeric expression', "
         "undeclared identifier 'Lfit' found instead\n"
         "Fatal error in parser: Cannot parse input.\n"
         "Render failed\n",
     "'File 'f.pov' line 3: Parse Error: Expected 'numeric expression', "
     "undeclared identifier 'Lfit' found instead'"},
    {"the first Parse Error line, not a later one",
     "Parse Error: one\nParse Error: two\n", "'Parse Error: one'"},
    {"'parse error' in lower case is an error line",
     "a\nparse error here\nlast\n", "'parse error here'"},
    {"the last error line, in any case",
     kBanner + "Fatal error in parser: Cannot parse input.\nRender failed\n",
     "'Fatal error in parser: Cannot parse input.'"},
    {"ERROR in capitals", "one Error\nERRORS: 2\nend\n", "'ERRORS: 2'"},
    {"no error: the last line that is not blank",
     kBanner + "Rendering line 40 of 120\n  \t \n\n",
     "'Rendering line 40 of 120'"},
    {"a stopped render's last line, cut without a line end",
     "Render Options\nRendering line 7", "'Rendering line 7'"},
    {"CR ends a line", "Rendered 10%\rRendered 20%\r", "'Rendered 20%'"},
    {"CR LF", "Parse Error: x\r\nmore\r\n", "'Parse Error: x'"},
    {"control bytes quoted",
     "a\x01"
     "b\tc\n",
     "'a\\x01b\\tc'"},
    {"an empty log", "", std::nullopt},
    {"only blank lines", " \n\t\n\r\n", std::nullopt},
    {"a line of 200 bytes whole", std::string(200, 'x') + "\n",
     "'" + std::string(200, 'x') + "'"},
    {"a longer line cut after 200 bytes",
     "error " + std::string(300, 'x') + "\n",
     "'error " + std::string(194, 'x') + "...'"},
    {"a word found far into a long line",
     std::string(100000, 'x') + "Parse Error\nerror\n",
     "'" + std::string(200, 'x') + "...'"},
};

TEST(StatusLogReasonTest, FindsTheLineThatSaysWhy) {
  for (const LogCase& c : kLogs) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.reason, log_reason(c.log));
  }
}

TEST(StatusLogReasonTest, PiecesOfAnySizeFindTheSameLine) {
  for (const LogCase& c : kLogs) {
    SCOPED_TRACE(c.what);
    // "Parse Error" has 11 bytes, so these sizes lie below, at and above its length and split it
    // at many places.
    for (std::size_t piece : {1, 3, 10, 11, 12}) {
      SCOPED_TRACE(piece);
      LogReason reason;
      // Feeding stops once the reason is settled, so the answer must not depend on the rest of the
      // log.
      for (std::size_t i = 0; i < c.log.size() && !reason.settled();
           i += piece) {
        reason.feed(std::string_view(c.log).substr(i, piece));
      }
      // No call marks the end of the log, so line() itself must count a last line that has no line
      // end.
      const std::optional<std::string> line = reason.line();
      // An ASSERT, as the line below reads *c.reason, which must not happen when no reason is
      // expected.
      ASSERT_EQ(c.reason.has_value(), line.has_value());
      if (line) {
        EXPECT_EQ(*c.reason, quoted(*line, reason_bytes));
      }
    }
  }
}

}  // namespace
}  // namespace korvel
