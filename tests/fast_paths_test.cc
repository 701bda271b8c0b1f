// The paths that Korvel takes for speed, each checked against a plain way
// to the same result: scene texts put together from copied and gathered
// pieces, gathered writes, the name index, and plain array values.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "array_reader.h"
#include "scene_writer.h"
#include "test_util.h"
#include "variables.h"

namespace {

std::string joined(const std::vector<iovec>& parts) {
  std::string text;
  for (const iovec& part : parts) {
    text.append(static_cast<const char*>(part.iov_base), part.iov_len);
  }
  return text;
}

// Every reference replaced, one at a time; no comments.
std::string substituted(const std::string& data, const VariableTable& variables,
                        const ValueTable& values, std::int64_t scene) {
  std::string text;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '#') {
      text += data[i];
      continue;
    }
    std::size_t close = data.find('#', i + 1);
    std::size_t v =
        find_variable(variables, data.substr(i + 1, close - i - 1)).value();
    append_value_text(values.value(v, scene), text);
    i = close;
  }
  return text;
}

std::string letters(std::size_t length, std::size_t seed) {
  std::string text(length, ' ');
  for (std::size_t k = 0; k < length; ++k) {
    text[k] = static_cast<char>('a' + (k * 7 + seed) % 26);
  }
  return text;
}

struct AssemblyCase {
  const char* what;
  std::string data;
};

// Value texts of 5 to 44 bytes, so the scene's offset from the data
// drifts by up to 40 bytes a reference.
const std::vector<float> kColumn = {1.0f, -2.5f, 1e20f, FLT_MAX, -0.0f};

std::vector<AssemblyCase> assembly_cases() {
  std::string long_runs;
  for (int k = 0; k < 300; ++k) long_runs += letters(2048 + k % 7, k) + "#a#";
  std::string mixed = "#b#";
  for (int k = 0; k < 60; ++k) {
    mixed += letters(k % 3 == 0 ? 5000 : k % 40, k) + (k % 2 ? "#a#" : "#b#");
  }
  return {
      {"runs that stay in the data", long_runs},
      {"short and long runs, references back to back",
       mixed + "#a##b#" + letters(2047, 1) + "#a#" + letters(2048, 2)},
      {"a data shorter than one short copy", "x#a#y"},
      {"references only", "#a##b##a#"},
      {"a long run last", "#b#" + letters(9000, 3)},
  };
}

TEST(SceneAssemblerTest, PiecesMakeTheSubstitutedText) {
  VariableTable variables = variable_table({"a", "b"});
  ValueTable values;
  values.columns = {kColumn,
                    std::vector<float>(kColumn.rbegin(), kColumn.rend())};
  for (const AssemblyCase& c : assembly_cases()) {
    SCOPED_TRACE(c.what);
    SceneAssembler assembler(RunContext(), c.data, variables);
    for (std::int64_t scene = 1; scene <= 5; ++scene) {
      EXPECT_EQ(substituted(c.data, variables, values, scene),
                joined(assembler.assemble(values, scene)))
          << "scene " << scene;
    }
  }
}

TEST(SceneAssemblerTest, RunsThatWouldAliasGoOutFromTheShiftedCopy) {
  // 1e20 adds 22 bytes a reference: over 300 runs the scene's offset from
  // the data passes every place in a page, so some run must come from the
  // copy of the data rather than from the data.
  const std::string data = assembly_cases()[0].data;
  VariableTable variables = variable_table({"a"});
  ValueTable values;
  values.columns = {{1e20f}};
  SceneAssembler assembler(RunContext(), data, variables);
  const std::vector<iovec>& parts = assembler.assemble(values, 1);
  int from_copy = 0;
  for (const iovec& part : parts) {
    const char* p = static_cast<const char*>(part.iov_base);
    if (part.iov_len >= 2048 &&
        (p < data.data() || p >= data.data() + data.size())) {
      ++from_copy;
    }
  }
  EXPECT_GT(from_copy, 0);
  EXPECT_EQ(substituted(data, variables, values, 1), joined(parts));
}

std::string read_file(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// More pieces than one writev takes, empty ones among them.
std::vector<iovec> many_pieces(const std::string& text) {
  std::vector<iovec> pieces;
  for (std::size_t at = 0; at < text.size(); at += 3) {
    pieces.push_back({const_cast<char*>(text.data() + at),
                      std::min<std::size_t>(3, text.size() - at)});
    pieces.push_back({nullptr, 0});
  }
  return pieces;
}

TEST(ReplacementFileTest, WritesPiecesInOrder) {
  ScopedTempDir dir;
  const std::string text = letters(9000, 5);
  ReplacementFile file;
  ASSERT_TRUE(file.open("scene.dat"));
  ASSERT_TRUE(file.write(many_pieces(text)));
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(text, read_file("scene.dat"));
}

TEST(ReplacementFileTest, PiecesBeyondTheFileSizeLimitFail) {
  ScopedTempDir dir;
  write_file("scene.dat", "old");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {5000, 5000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    bool failed;
    {
      const std::string text = letters(9000, 6);
      ReplacementFile file;
      failed = file.open("scene.dat") && !file.write(many_pieces(text));
    }  // the temporary file is removed
    std::_Exit(failed ? 0 : 1);
  }
  int status;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::map<std::string, std::string> want = {{"scene.dat", "old"}};
  EXPECT_EQ(want, folder_contents("."));
}

TEST(FindVariableTest, FoldsOnlyAToZInEveryByte) {
  VariableTable variables =
      variable_table({"radius", "a_long_name_19bytes", "a_long_name_19bytEs",
                      "\xC4ngle", "x@[`{"});
  struct Lookup {
    const char* name;
    int found;  // the index, or -1
  };
  const Lookup lookups[] = {
      {"RADIUS", 0},
      {"radiu", -1},
      {"radiuss", -1},
      {"A_LONG_NAME_19BYTES", 1},  // the first stored of two equal names
      {"a_long_name_19bytex", -1},
      {"\xC4NGLE", 2},
      {"\xE4ngle", -1},  // no folding beyond A-Z
      {"X@[`{", 3},
      {"x`{@[", -1},  // the neighbours of A-Z stay as they are
      {"", -1},
  };
  EXPECT_EQ(4u, variables.var_count());  // the two long names are equal
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(l.name);
    std::optional<std::size_t> hit = find_variable(variables, l.name);
    if (l.found < 0) {
      EXPECT_FALSE(hit);
    } else {
      ASSERT_TRUE(hit);
      EXPECT_EQ(static_cast<std::size_t>(l.found), *hit);
    }
  }
}

std::string numbered(char letter, int k) {
  std::string name(1, letter);
  name += std::to_string(k);
  return name;
}

TEST(FindVariableTest, ManyNamesAllFound) {
  VariableTable variables;
  for (int k = 0; k < 5000; ++k) {
    ASSERT_TRUE(add_variable(variables, numbered('v', k)));
  }
  for (int k = 0; k < 5000; ++k) {
    EXPECT_FALSE(add_variable(variables, numbered('V', k)));
    std::optional<std::size_t> hit = find_variable(variables, numbered('V', k));
    ASSERT_TRUE(hit);
    EXPECT_EQ(static_cast<std::size_t>(k), *hit);
  }
  EXPECT_FALSE(find_variable(variables, "v5000"));
}

TEST(ArrayValuesTest, PlainAndOtherValuesGiveTheNearestFloat) {
  const char* const texts[] = {
      "16777216",
      "16777217",
      "-0",
      "+2.5",
      ".5",
      "5.",
      "0.1",
      "0.0000000001",
      "0.00000000001",
      "1.5e3",
      "2e",
      "123456.7",
      "9999999.9",
      "0.333333333",
      "-1000.0005",
      "00000000000000000001.5",
      "3.4028235e38",
      "1.17549435e-38",
      "1234567.1234567",
      "12345678",
      "0.12345678",
      "-7654321",
      "16777216.0",
      "1.0000000",
      "-.0000001",
  };
  VariableTable variables = variable_table({"x"});
  RunContext ctx;
  const std::size_t count = std::size(texts);
  ctx.scene_count = static_cast<std::int32_t>(count);
  // Every value twice: with room after it to be read eight digits at a
  // time, and last, where it reaches the end of the text.
  for (bool last : {false, true}) {
    for (std::size_t k = 0; k < count; ++k) {
      SCOPED_TRACE(texts[k]);
      std::string text = "x, " + std::to_string(count) + "\n";
      for (std::size_t j = 0; j < count; ++j) {
        std::size_t shown = last ? (k + 1 + j) % count : j;
        text += texts[shown];
        if (j + 1 < count || !last) text += "\n";
      }
      if (!last) text += std::string(40, ' ');  // never read
      std::ostringstream out;
      ValueTable values = read_array_text(text, ctx, variables, out);
      std::size_t row = last ? count - 1 : k;
      float want = std::strtof(texts[k], nullptr);
      float got = values.value(0, static_cast<std::int64_t>(row) + 1);
      EXPECT_EQ(0, std::memcmp(&want, &got, sizeof want));
    }
  }
}

}  // namespace

namespace {

TEST(ArrayValuesTest, ARowCountTheFileDoesNotHoldReservesLittle) {
  // Room for two billion values would not fit in memory: the reader must
  // get to the end of the file and say so.
  VariableTable variables = variable_table({"x", "y"});
  RunContext ctx;
  ctx.scene_count = 2000000000;
  for (const char* text : {"x/y, 2000000000\n1 2\n3 4\n", "x, 2000000000\n"}) {
    SCOPED_TRACE(text);
    Outcome outcome = capture(
        [&](std::ostream& out) { read_array_text(text, ctx, variables, out); });
    EXPECT_EQ(10, outcome.status);
    EXPECT_NE(std::string::npos, outcome.output.find("Unexpected end of file"))
        << outcome.output;
  }
}

}  // namespace
