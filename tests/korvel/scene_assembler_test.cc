#include "korvel/scene_assembler.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "common/value_text.h"
#include "korvel/array_reader.h"
#include "korvel/scene_syntax.h"
#include "test_util.h"

namespace korvel {

namespace {

// Every reference replaced, one at a time, with `decimals` decimals; no
// comments.
std::string substituted(const std::string& data, const VariableTable& variables,
                        const ValueTable& values, std::int64_t scene,
                        int decimals) {
  std::string text;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '#') {
      text += data[i];
      continue;
    }
    std::size_t close = data.find('#', i + 1);
    std::size_t v =
        variables.find_variable(data.substr(i + 1, close - i - 1)).value();
    const float value = values.value(v, scene);
    if (ValueTable::is_text(value)) {
      text += values.text(value);
    } else {
      append_value_text(value, decimals, text);
    }
    i = close;
  }
  return text;
}

// The bytes of a scene's pieces, one after the other.
std::string joined(std::span<const iovec> pieces) {
  std::string text;
  for (const iovec& piece : pieces) {
    text.append(static_cast<const char*>(piece.iov_base), piece.iov_len);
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

// Value texts of 1 to 50 bytes (no decimals to nine), so the scene's offset
// from the data drifts by up to 46 bytes a reference, and with nine decimals
// most texts are longer than a slot.
const std::vector<float> kColumn = {1.0f,    -2.5f, 1e20f,
                                    FLT_MAX, -0.0f, -FLT_MAX};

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
      {"runs either side of the long run's length",
       letters(SceneAssembler::long_literal, 4) + "#a#" +
           letters(SceneAssembler::long_literal - 1, 5) + "#b#" +
           letters(SceneAssembler::long_literal + 1, 6) + "#b#" +
           letters(SceneAssembler::long_literal - 1, 7)},
  };
}

TEST(SceneAssemblerTest, PiecesMakeTheSubstitutedText) {
  const ValueTable values = value_table(
      {kColumn, std::vector<float>(kColumn.rbegin(), kColumn.rend())});
  for (const AssemblyCase& c : assembly_cases()) {
    std::ostringstream out;
    const VariableTable variables =
        collect_variables(SceneSyntax(), c.data, out);
    for (int decimals : {3, 0, 9}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(decimals) +
                   " decimals");
      SceneAssembler assembler(c.data, variables, decimals);
      SceneText text;
      for (std::int64_t scene = 1; scene <= 6; ++scene) {
        EXPECT_EQ(substituted(c.data, variables, values, scene, decimals),
                  joined(assembler.assemble(values, scene, text)))
            << "scene " << scene;
      }
    }
  }
}

// A literal run of long_literal bytes or more is a piece of its own that
// points into the data; every other byte is in the copied pieces.
TEST(SceneAssemblerTest, LongRunsAreWrittenFromTheData) {
  const std::size_t n = SceneAssembler::long_literal;
  const std::string data = "#a#" + letters(n, 1) + "#b#" + letters(n - 1, 2) +
                           "#a##b#" + letters(2 * n, 3);
  std::ostringstream out;
  const VariableTable variables = collect_variables(SceneSyntax(), data, out);
  const ValueTable values = value_table({kColumn, kColumn});
  SceneAssembler assembler(data, variables);
  SceneText text;
  const std::span<const iovec> pieces = assembler.assemble(values, 2, text);
  std::vector<std::pair<bool, std::size_t>> got;  // in the data, the length
  for (const iovec& piece : pieces) {
    const char* at = static_cast<const char*>(piece.iov_base);
    got.emplace_back(at >= data.data() && at < data.data() + data.size(),
                     piece.iov_len);
  }
  const std::vector<std::pair<bool, std::size_t>> want = {
      {false, 6}, {true, n}, {false, 6 + (n - 1) + 12}, {true, 2 * n}};
  EXPECT_EQ(want, got);
  EXPECT_EQ(substituted(data, variables, values, 2, 3), joined(pieces));
}

// Scenes made a stride apart, as a worker of the scene pool makes them,
// from every start and across batches, and a scene out of the stride.
TEST(SceneAssemblerTest, ScenesAStrideApart) {
  std::vector<float> column;
  for (int n = 1; n <= 70; ++n) column.push_back(static_cast<float>(n) / 4);
  const ValueTable values =
      value_table({column, std::vector<float>(column.rbegin(), column.rend())});
  const std::string data = "#a# and #b#, #a#";
  std::ostringstream out;
  const VariableTable variables = collect_variables(SceneSyntax(), data, out);
  for (const std::int64_t stride : {1, 3, 4}) {
    for (std::int64_t first = 1; first <= stride; ++first) {
      SCOPED_TRACE("stride " + std::to_string(stride) + " from " +
                   std::to_string(first));
      SceneAssembler assembler(data, variables, 3, stride);
      SceneText text;
      for (std::int64_t scene = first; scene <= 70; scene += stride) {
        EXPECT_EQ(substituted(data, variables, values, scene, 3),
                  joined(assembler.assemble(values, scene, text)))
            << "scene " << scene;
      }
      EXPECT_EQ(substituted(data, variables, values, 2, 3),
                joined(assembler.assemble(values, 2, text)));
    }
  }
}

// Texts around the lengths where the writer changes how it keeps them (a
// slot, a long text, a length beyond a byte), beside numbers in one column.
TEST(SceneAssemblerTest, TextsStandAsTheyAreBesideNumbers) {
  ValueTable values;
  std::vector<float> texts;
  for (std::size_t length : {0, 1, 16, 17, 254, 255, 256, 70000}) {
    texts.push_back(values.add_text(letters(length, length)));
    texts.push_back(static_cast<float>(length) / 8);
  }
  texts.push_back(values.add_text(std::string("\0\"\\\xff\r\n", 6)));
  ValueTable table =
      value_table({texts, std::vector<float>(texts.rbegin(), texts.rend())});
  table.text_bytes = values.text_bytes;
  table.text_ends = values.text_ends;
  values = std::move(table);
  for (const AssemblyCase& c : assembly_cases()) {
    SCOPED_TRACE(c.what);
    std::ostringstream out;
    const VariableTable variables =
        collect_variables(SceneSyntax(), c.data, out);
    SceneAssembler assembler(c.data, variables);
    SceneText text;
    for (std::int64_t scene = 1;
         scene <= static_cast<std::int64_t>(texts.size()); ++scene) {
      EXPECT_EQ(substituted(c.data, variables, values, scene, 3),
                joined(assembler.assemble(values, scene, text)))
          << "scene " << scene;
    }
  }
}

// Vectors beside a text and a number, of a slot's length and longer, as
// --vectors reads them: each component's value text, ", " between.
TEST(SceneAssemblerTest, VectorsStandBesideTheirComponents) {
  const std::string data = "#q#|#cam#|#cam.x#|#big#|#cam#\n";
  const std::string array =
      "q/cam.x/cam.y/big.x/big.y/big.z/big.w, 3\n"
      "\"twenty bytes of text\" 10 20 1 2 3 4\n"
      "\"s\" 0 0 -0.0004 0.0625 1e20 -3.4028235e38\n"
      "\"\" 1.5 -2.5 0 0 0 0\n";
  const std::string huge = "-340282346638528859811704183484516925440";
  const struct {
    int decimals;
    std::vector<std::string> scenes;
  } cases[] = {
      {3,
       {"twenty bytes of text|<10.000, 20.000>|10.000|"
        "<1.000, 2.000, 3.000, 4.000>|<10.000, 20.000>\n",
        "s|<0.000, 0.000>|0.000|<-0.000, 0.063, "
        "100000002004087734272.000, " +
            huge + ".000>|<0.000, 0.000>\n",
        "|<1.500, -2.500>|1.500|<0.000, 0.000, 0.000, 0.000>|"
        "<1.500, -2.500>\n"}},
      {0,
       {"twenty bytes of text|<10, 20>|10|<1, 2, 3, 4>|<10, 20>\n",
        "s|<0, 0>|0|<-0, 0, 100000002004087734272, " + huge + ">|<0, 0>\n",
        "|<2, -3>|2|<0, 0, 0, 0>|<2, -3>\n"}},
  };
  std::ostringstream out;
  const VariableTable variables = collect_variables(SceneSyntax(), data, out);
  const ValueTable values =
      read_array_text(array, "v.arr", 3, variables, out, out, true, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decimals);
    SceneAssembler assembler(data, variables, c.decimals);
    SceneText text;
    for (std::int64_t scene = 1; scene <= 3; ++scene) {
      EXPECT_EQ(c.scenes[static_cast<std::size_t>(scene - 1)],
                joined(assembler.assemble(values, scene, text)))
          << "scene " << scene;
    }
  }
}

// A vector's components come batch by batch, as the other values do.
TEST(SceneAssemblerTest, VectorsOfManyScenes) {
  const std::string data = "#n# #cam#";
  std::string array = "cam.y/n/cam.x, 40\n";
  for (int n = 1; n <= 40; ++n) {
    array += format("%d %d %d\n", -n, n, 2 * n);
  }
  std::ostringstream out;
  const VariableTable variables = collect_variables(SceneSyntax(), data, out);
  const ValueTable values =
      read_array_text(array, "v.arr", 40, variables, out, out, false, true);
  SceneAssembler assembler(data, variables);
  SceneText text;
  for (int n = 1; n <= 40; ++n) {
    EXPECT_EQ(format("%d.000 <%d.000, %d.000>", n, 2 * n, -n),
              joined(assembler.assemble(values, n, text)));
  }
}

}  // namespace

}  // namespace korvel
