/*
 * Runs check_output over a table of kept files and compares the RunEnd it throws, field by field,
 * with the one expected. Each row pairs something that must not be overwritten with the message,
 * stream and status that refuse it. The first row that matches decides the end, so the order of
 * the rows is part of what is tested.
 */
#include "common/output_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel {

namespace {

// How a check ended: its RunEnd whole, or nothing when it passed.
struct Ended {
  int status;
  std::string text;
  std::optional<Stream> stream;
  bool operator==(const Ended&) const = default;
};

// Made-up identities: no file of these names is looked at, and the second number alone tells them
// apart.
const FileIdentity kInput = {1, 10, ""};
const FileIdentity kEarlier = {1, 20, "out.dat"};
const FileIdentity kScene = {1, 30, "s1.dat"};
const FileIdentity kNumbered = {1, 40, "n.dat"};
const FileIdentity kElsewhere = {1, 50, "x.dat"};

struct CheckCase {
  const char* what;
  FileIdentity file;
  FileIdentity location;
  std::optional<Ended> ended;
};

const CheckCase kChecks[] = {
    {"the input", kInput, kElsewhere,
     Ended{3, "x.dat: the input\n", Stream::standard_error}},
    {"the input and an earlier output: the first row", kInput, kEarlier,
     Ended{3, "x.dat: the input\n", Stream::standard_error}},
    {"an earlier output's location", kElsewhere, kEarlier,
     Ended{4, "x.dat: the earlier output\n", Stream::standard_output}},
    {"a file that stands at an earlier output's location, reached by "
     "another name",
     kEarlier, kElsewhere, std::nullopt},
    {"where an output went", kElsewhere, kScene,
     Ended{5, "x.dat: a scene file\n", Stream::standard_output}},
    {"where a numbered output went: the earliest number", kElsewhere, kNumbered,
     Ended{6, "outputs 2 and 9 both to real/x.dat\n", Stream::standard_error}},
    {"nothing kept", kElsewhere, kElsewhere, std::nullopt},
};

TEST(CheckOutputTest, TheFirstRowBrokenEndsTheRunByItsRefusal) {
  WrittenOutputs scenes;
  scenes.add(kScene, 1);
  WrittenOutputs numbered;
  // Added as 5 and then 2, yet the message must name 2: the smallest number counts, not the first
  // added. The 9 beside it is the number passed to check_output.
  numbered.add(kNumbered, 5);
  numbered.add(kNumbered, 2);
  numbered.add(kScene, 1);  // found by the row before
  // The two rows made from nullopt must match nothing; if one did, the run would end with status
  // 9, which no case expects.
  const KeptFile rows[] = {
      keep_file(kInput, {"%s: the input\n", Stream::standard_error, 3}),
      keep_file(std::nullopt,
                {"%s: no such file\n", Stream::standard_output, 9}),
      keep_location(kEarlier,
                    {"%s: the earlier output\n", Stream::standard_output, 4}),
      keep_location(std::nullopt,
                    {"%s: no such output\n", Stream::standard_output, 9}),
      keep_outputs(scenes, {"%s: a scene file\n", Stream::standard_output, 5}),
      keep_numbered_outputs(numbered, {"outputs %lld and %lld both to %s\n",
                                       Stream::standard_error, 6}),
  };
  for (const CheckCase& c : kChecks) {
    SCOPED_TRACE(c.what);
    const OutputTarget target = {c.file, c.location, "real/x.dat"};
    std::optional<Ended> ended;
    try {
      check_output("x.dat", target, rows, 9);
    } catch (const RunEnd& end) {
      ended = Ended{end.status, end.text, end.stream};
    }
    EXPECT_EQ(c.ended, ended);
  }
}

TEST(CheckOutputTest, AnOutputWrittenLaterIsFoundByARowMadeBefore) {
  WrittenOutputs scenes;
  // The row has to refer to scenes itself, since a copy taken here would miss the output added
  // below. So scenes must outlive the rows.
  const KeptFile rows[] = {
      keep_outputs(scenes, {"%s: a scene file\n", Stream::standard_output, 5})};
  const OutputTarget target = {kScene, kScene, "s1.dat"};
  EXPECT_NO_THROW(check_output("s1.dat", target, rows));
  scenes.add(kScene, 1);
  EXPECT_THROW(check_output("s1.dat", target, rows), RunEnd);
}

}  // namespace

}  // namespace korvel
