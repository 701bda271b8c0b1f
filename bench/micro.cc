// Microbenchmarks of the hot pieces of a run: the value text, reading the
// array file's values (in memory, and from a file in parts on helper
// threads), putting one scene together, find_variable.
//
//   build/bench/korvel_micro [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/value_text.h"
#include "korvel/array_reader.h"
#include "korvel/scene_assembler.h"
#include "korvel/variables.h"

using namespace korvel;

namespace {

// Numbers as the array files of the bench hold them: -1000 to 1000 with
// four decimals.
std::vector<std::string> value_texts(std::size_t count) {
  std::vector<std::string> texts;
  // The fixed start value makes each call give the same texts, so runs are comparable and a
  // shorter list is the beginning of a longer one.
  std::uint64_t state = 7;
  for (std::size_t k = 0; k < count; ++k) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 31 bits, and the remainder less 10000000 gives ten-thousandths from
    // -10000000 to 10000000, that is -1000.0000 to 1000.0000.
    long long n = static_cast<long long>(state >> 33) % 20000001 - 10000000;
    // The sign is written apart from the digits: for n = -5000 the whole part is 0, which would
    // lose the minus of "-0.5000".
    std::string text = n < 0 ? "-" : "";
    long long m = n < 0 ? -n : n;
    std::string fraction = std::to_string(m % 10000);
    // The fraction is padded to four digits: n = -1230045 gives 123 and "45", so two zeros go
    // between and the text is "-123.0045".
    text += std::to_string(m / 10000) + "." +
            std::string(4 - fraction.size(), '0') + fraction;
    texts.push_back(text);
  }
  return texts;
}

std::string name_of(std::size_t k) {
  std::string name = "v";
  name += std::to_string(k);
  return name;
}

VariableTable names(std::size_t count) {
  VariableTable variables;
  for (std::size_t k = 0; k < count; ++k) variables.add_variable(name_of(k));
  return variables;
}

void BM_ValueText(benchmark::State& state) {
  std::vector<float> values;
  for (const std::string& text : value_texts(4096)) {
    values.push_back(std::stof(text));
  }
  char out[max_value_text];
  std::size_t k = 0;
  for (auto _ : state) {
    // The mask wraps k round the 4096 values, which works because that count is a power of two.
    // The values were parsed before the loop, so only the writing is timed.
    benchmark::DoNotOptimize(write_value_text(values[k++ & 4095], out));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueText);

// One group of 50 columns and 4,000 rows: 200,000 values.
void BM_ArrayValues(benchmark::State& state) {
  const std::size_t columns = 50;
  const std::size_t rows = 4000;
  VariableTable variables = names(columns);
  std::string text;
  // Builds the group's header, "v0/v1/.../v49, 4000": names parted by slashes, a comma after the
  // last, then the row count.
  for (std::size_t v = 0; v < columns; ++v) {
    text += name_of(v);
    text += v + 1 < columns ? '/' : ',';
  }
  text += ' ';
  text += std::to_string(rows);
  text += '\n';
  std::vector<std::string> values = value_texts(columns * rows);
  for (std::size_t k = 0; k < values.size(); ++k) {
    text += values[k];
    text += k % columns == columns - 1 ? '\n' : ' ';
  }
  RunContext ctx;
  ctx.scene_count = static_cast<std::int32_t>(rows);
  for (auto _ : state) {
    // The stream and the table are made and freed within each iteration, so their cost is part of
    // the time.
    std::ostringstream out;
    ValueTable table = read_array_text(text, "array.arr", ctx.scene_count,
                                       variables, out, out);
    benchmark::DoNotOptimize(table.blocks.data());
  }
  state.SetItemsProcessed(state.iterations() * columns * rows);
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ArrayValues);

// An array file as W3's: groups of 50 columns and 50 rows, range(1) groups
// (400 in W3, 8.5 MB; 24 make 512 KB), read from a file with range(0)
// helper threads that parse it in parts, whatever its size.
void BM_ArrayFileInParts(benchmark::State& state) {
  const std::size_t columns = 50;
  const std::size_t rows = 50;
  const std::size_t groups = static_cast<std::size_t>(state.range(1));
  VariableTable variables = names(columns * groups);
  std::vector<std::string> values = value_texts(columns * rows * groups);
  std::string text = "# W3 #\n";
  for (std::size_t g = 0; g < groups; ++g) {
    for (std::size_t v = 0; v < columns; ++v) {
      // Each group has columns of its own: group 2 starts at v100, and its values start at index
      // 5000 of the list.
      text += name_of(g * columns + v);
      text += v + 1 < columns ? '/' : ',';
    }
    text += " 50\n";
    for (std::size_t k = 0; k < columns * rows; ++k) {
      text += values[g * columns * rows + k];
      text += k % columns == columns - 1 ? '\n' : ' ';
    }
  }
  // A writable array, since mkstemp puts the name it chose in place of the X's.
  char name[] = "/tmp/korvel_micro_XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0 || ::write(fd, text.data(), text.size()) !=
                    static_cast<ssize_t>(text.size())) {
    state.SkipWithError("cannot write the array file");
    return;
  }
  ::close(fd);
  RunContext ctx;
  ctx.array_name = name;
  ctx.scene_count = static_cast<std::int32_t>(rows);
  ctx.threads = static_cast<int>(state.range(0));
  PartLayout layout;
  layout.fewest_bytes = 0;
  for (auto _ : state) {
    std::ostringstream out;
    RunFiles files;
    ValueTable table =
        read_array_file(ctx, variables, out, out, files, {}, layout);
    benchmark::DoNotOptimize(table.blocks.data());
  }
  ::unlink(name);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.size()));
}
// Gives 14 runs, each thread count with each group count. Real time is measured because the CPU
// time taken by default is the main thread's and would miss the helpers' work.
BENCHMARK(BM_ArrayFileInParts)
    ->ArgsProduct({{0, 4}, {16, 20, 24, 28, 32, 64, 400}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// One scene of `references` references to `variables` variables, each
// between short literal runs, as in W3 (20,000 and 100,000) and W4 (200
// and 200).
void BM_SceneAssembly(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const std::size_t references = static_cast<std::size_t>(state.range(1));
  VariableTable variables = names(count);
  std::string data = "points\n";
  for (std::size_t k = 0; k < references; ++k) {
    // The step 7919 shares no factor with 200 or 20000, so every variable is referenced once
    // before one comes again: with 200 the order is v0, v119, v38, v157. Every fourth reference
    // ends its line.
    data += "  <#" + name_of(k * 7919 % count) + (k % 4 == 3 ? "#>\n" : "#,");
  }
  ValueTable values;
  std::vector<std::string> texts = value_texts(count * 16);
  const std::size_t block = values.add_block(count, 16);
  // Variable v takes column v of one block, so a scene's values lie side by side in a row. The
  // texts are grouped by variable instead, 16 each: variable 2 in the row for s = 3 takes text 35.
  for (std::size_t v = 0; v < count; ++v) values.place(v, block, v);
  for (std::size_t s = 0; s < 16; ++s) {
    float* row = values.add_row();
    for (std::size_t v = 0; v < count; ++v) {
      row[v] = std::stof(texts[v * 16 + s]);
    }
  }
  std::ostringstream out;
  // The assembler gets the table collected from the scene text. Both argument pairs have at least
  // as many references as variables, so every name occurs and the indexes still fit the placed
  // columns.
  variables = collect_variables(SceneSyntax(), data, out);
  SceneAssembler assembler(data, variables);
  std::int64_t scene = 0;
  std::size_t bytes = 0;
  SceneText buffer;
  for (auto _ : state) {
    // Scenes count from 1, so the iterations go through 1 to 16 and start again.
    const std::span<const iovec> text =
        assembler.assemble(values, scene % 16 + 1, buffer);
    ++scene;
    for (const iovec& piece : text) bytes += piece.iov_len;
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(references));
  // Already the sum over all iterations, as the scenes' texts may differ in length; it must not be
  // multiplied by the iterations.
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_SceneAssembly)->Args({20000, 100000})->Args({200, 200});

void BM_FindVariable(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  VariableTable variables = names(count);
  std::vector<std::string> lookups;
  for (std::size_t k = 0; k < 4096; ++k) {
    // The same stride makes successive lookups jump about the table instead of following the order
    // in which the names were added.
    lookups.push_back(name_of(k * 7919 % count));
    lookups.back()[0] = 'V';  // folded to match
  }
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(variables.find_variable(lookups[k++ & 4095]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindVariable)->Arg(200)->Arg(20000);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
