// The manifest reader: the rows of good manifests, and the line and place
// of each fault of a file that is not one.
#include "status/frame_manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace korvel {
namespace {

// Two tables drive two tests of parse_frame_manifest: texts it must accept, with the rows it must
// give, and texts it must refuse, with the exact message. Each text is passed as a string, and
// m.tsv is just the name that the messages show. The parse runs inside capture, which hands back a
// status and the output: -1 and nothing for a good manifest, 2 and one line for a bad one. The
// checks are EXPECTs under a SCOPED_TRACE, so one failing case is named and the later ones still
// run.
struct GoodManifest {
  const char* what;
  std::string text;
  // In the order of the file's lines, not sorted by frame.
  std::vector<ManifestRow> rows;
};

// Turns rows into standard pairs, which EXPECT_EQ can compare element by element. Only the frame
// and the scene take part, so another field of a row would go unchecked until it is added here.
std::vector<std::pair<std::int64_t, std::string>> pairs(
    const std::vector<ManifestRow>& rows) {
  std::vector<std::pair<std::int64_t, std::string>> pairs;
  for (const ManifestRow& row : rows) pairs.emplace_back(row.frame, row.scene);
  return pairs;
}

// A doubled backslash in these literals is one byte of the manifest. The scene written
// a\tb\\c\nd.pov there must come back as a, TAB, b, one backslash, c, LF, d.pov. Columns after the
// second may have any name and are not returned, yet their fields follow the same escape rules.
// Blanks around a scene are kept, and a header without rows gives an empty list, not a fault.
const GoodManifest kGoodManifests[] = {
    {"korvel's manifest of two frames",
     "frame\tscene\theight\n1\tball1.pov\t1.000\n2\tball2.pov\t2.000\n",
     {{1, "ball1.pov"}, {2, "ball2.pov"}}},
    {"no value column", "frame\tscene\n7\tf/7.pov\n", {{7, "f/7.pov"}}},
    {"a header alone", "frame\tscene\tx\n", {}},
    {"rows in any order, the last without a line end",
     "frame\tscene\n12\tb.pov\n3\ta.pov",
     {{12, "b.pov"}, {3, "a.pov"}}},
    {"escaped fields unescaped",
     "frame\tscene\tt\\tx\n1\ta\\tb\\\\c\\nd.pov\tx\\\\\n",
     {{1, "a\tb\\c\nd.pov"}}},
    {"the largest frame",
     "frame\tscene\n2147483647\tz.pov\n",
     {{2147483647, "z.pov"}}},
    {"blanks are a name's",
     "frame\tscene\n1\t my scene.pov \n",
     {{1, " my scene.pov "}}},
};

TEST(StatusManifestTest, ReadsTheRowsOfAManifest) {
  for (const GoodManifest& c : kGoodManifests) {
    SCOPED_TRACE(c.what);
    // Declared anew for each case, so that a parse that faults leaves no rows of the case before
    // to be compared.
    std::vector<ManifestRow> rows;
    const Outcome got = capture(
        [&](std::ostream&) { rows = parse_frame_manifest(c.text, "m.tsv"); });
    EXPECT_EQ(-1, got.status);
    EXPECT_EQ("", got.output);
    // The order counts: frame 12 must come before frame 3 when the file has them so.
    EXPECT_EQ(pairs(c.rows), pairs(rows));
  }
}

struct BadManifest {
  const char* what;
  // A std::string built with a length, since the binary case holds NUL bytes that would end a C
  // string early.
  std::string text;
  const char* error;  // the whole line
};

const BadManifest kBadManifests[] = {
    {"empty", "",
     "korvel-status: m.tsv:1:1: the file is empty: a manifest begins with a "
     "header 'frame', 'scene', ...\n"},
    {"another header", "frame\tname\n1\ta\n",
     "korvel-status: m.tsv:1:1: not a manifest: its header begins with "
     "'frame\\tscene', not 'frame\\tname'\n"},
    {"no header: a row first", "1\ta.pov\n",
     "korvel-status: m.tsv:1:1: not a manifest: its header begins with "
     "'frame\\tscene', not '1\\ta.pov'\n"},
    {"a header of one field", "frame\n",
     "korvel-status: m.tsv:1:1: not a manifest: its header begins with "
     "'frame\\tscene', not 'frame'\n"},
    {"a header with CR LF", "frame\tscene\r\n1\ta\r\n",
     "korvel-status: m.tsv:1:1: not a manifest: its header begins with "
     "'frame\\tscene', not 'frame\\tscene\\r'\n"},
    {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
     "korvel-status: m.tsv:3:1: a NUL byte: a manifest is text\n"},
    {"a long first line cut after 40 bytes", std::string(50, 'x') + "\n",
     "korvel-status: m.tsv:1:1: not a manifest: its header begins with "
     "'frame\\tscene', not 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'\n"},
    {"a row with fewer fields", "frame\tscene\tx\n1\ta.pov\t1\n2\tb.pov\n",
     "korvel-status: m.tsv:3:8: the row holds 2 fields, the header 3\n"},
    {"a row with more fields", "frame\tscene\n1\ta.pov\t1\n",
     "korvel-status: m.tsv:2:9: the row holds 3 fields, the header 2\n"},
    {"an empty line", "frame\tscene\n1\ta.pov\n\n2\tb.pov\n",
     "korvel-status: m.tsv:3:1: the row holds 1 field, the header 2\n"},
    {"a frame that is not a number", "frame\tscene\n1\ta\nx\tb\n",
     "korvel-status: m.tsv:3:1: 'x' is not a frame number\n"},
    {"frame 0", "frame\tscene\n0\ta\n",
     "korvel-status: m.tsv:2:1: '0' is not a frame number\n"},
    {"a sign", "frame\tscene\n+1\ta\n",
     "korvel-status: m.tsv:2:1: '+1' is not a frame number\n"},
    {"beyond the largest frame", "frame\tscene\n2147483648\ta\n",
     "korvel-status: m.tsv:2:1: '2147483648' is not a frame number\n"},
    {"an empty frame", "frame\tscene\n\ta\n",
     "korvel-status: m.tsv:2:1: '' is not a frame number\n"},
    {"a repeated frame", "frame\tscene\n1\ta\n2\tb\n1\tc\n",
     "korvel-status: m.tsv:4:1: frame 1 again, first on line 2\n"},
    {"an empty scene", "frame\tscene\n1\t\n",
     "korvel-status: m.tsv:2:3: the scene field is empty\n"},
    {"an unknown escape in the scene", "frame\tscene\n1\tC:\\frames\n",
     "korvel-status: m.tsv:2:5: '\\f' is no escape of a manifest (\\t, \\n "
     "or \\\\)\n"},
    {"a backslash at a field's end", "frame\tscene\tv\n1\ta\tx\\\n",
     "korvel-status: m.tsv:2:6: '\\' is no escape of a manifest (\\t, \\n "
     "or \\\\)\n"},
    {"an unknown escape in the header", "frame\tscene\ta\\b\n",
     "korvel-status: m.tsv:1:14: '\\b' is no escape of a manifest (\\t, \\n "
     "or \\\\)\n"},
};

TEST(StatusManifestTest, AFileThatIsNoManifestIsAFaultAtItsPlace) {
  for (const BadManifest& c : kBadManifests) {
    SCOPED_TRACE(c.what);
    const Outcome got =
        capture([&](std::ostream&) { parse_frame_manifest(c.text, "m.tsv"); });
    EXPECT_EQ(2, got.status);
    // Compares the whole output, so a second message or a missing line end fails too.
    EXPECT_EQ(c.error, got.output);
  }
}

}  // namespace
}  // namespace korvel
