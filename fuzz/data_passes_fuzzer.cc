// Fuzzes the passes over the data file: the quick scan, the collection of
// the variables and the scene writer. The first input byte chooses the
// comment rule (none, DKB, VORT, an I value made of the bytes after the
// first three, or POV-Ray's rules, also after VORT marks), the second the
// REPLACE MARK (itself, or '#' for a byte an R option refuses), the third the
// decimals ('0' to '9' give 0 to 9); the rest is the data. Both scans are
// compared with a plain byte-at-a-time reading of the data; two scene files are
// written and compared with the data in which each reference, as the passes
// read it, is replaced by its value text. An end of a pass must point at
// its cause in the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/plain_scene_reader.h"
#include "common/value_text.h"
#include "korvel/data_diagnostics.h"
#include "korvel/scene_syntax.h"
#include "korvel/scene_writer.h"
#include "korvel/status.h"
#include "korvel/variables.h"
#include "scratch_folder.h"

using namespace korvel;

namespace {

constexpr std::int32_t scene_count = 2;

float value_of(std::size_t variable, std::int64_t scene) {
  return static_cast<float>(variable % 97) * 1.375f - 20.0f +
         static_cast<float>(scene) * 0.0625f;
}

// The text of scene `scene`, built the plain way.
std::string expected_scene(const RunContext& ctx, std::string_view data,
                           const VariableTable& variables, std::int64_t scene) {
  std::string text;
  std::size_t literal = 0;
  for_each_reference(
      ctx.syntax, data, [&](std::size_t open, std::size_t close) {
        text.append(data.substr(literal, open - literal));
        std::size_t v =
            variables.find_variable(reference_name(data, open, close)).value();
        append_value_text(value_of(v, scene), ctx.decimals, text);
        literal = close + 1;
      });
  text.append(data.substr(literal));
  return text;
}

// Aborts unless an end of the passes points where its cause stands: a
// REPLACE MARK (status 8) or a comment's opening mark (status 5) within the
// data, and unless the data-file lines that the driver writes for it can be
// written, a POV-Ray directive found being one.
void check_data_end(const DataEnd& end, const SceneSyntax& syntax,
                    std::string_view data) {
  if (end.status == static_cast<int>(Status::bad_reference) ||
      end.status == static_cast<int>(Status::unclosed_comment)) {
    if (end.notes.size() != 1 || !end.notes[0].variable.empty()) std::abort();
    const std::size_t at = end.notes[0].offset;
    if (at >= data.size()) std::abort();
    if (end.status == static_cast<int>(Status::bad_reference) &&
        data[at] != syntax.replace_mark) {
      std::abort();
    }
    if (end.status == static_cast<int>(Status::unclosed_comment) &&
        (syntax.comment_rule == CommentRule::povray
             ? data.compare(at, 2, "/*") != 0
             : data.compare(at, syntax.marks.comment_start.size(),
                            syntax.marks.comment_start) != 0)) {
      std::abort();
    }
  }
  const std::string_view directive = first_povray_directive(data);
  if (!directive.empty() && directive.front() != '#') std::abort();
  std::ostringstream err;
  report_data_end(end, "d.dat", data, syntax, false, err);
}

// Aborts unless both passes read `data` as plain_read does: the same marks
// or references, the same ending.
void check_against_plain_reading(const SceneSyntax& syntax,
                                 std::string_view data) {
  PlainReading scan = plain_read(syntax, data, false);
  long long count = -1;
  try {
    count = count_marks(syntax, data);
    if (count != static_cast<long long>(scan.marks.size()) ||
        scan.status != -1) {
      std::abort();
    }
  } catch (const DataEnd& end) {
    if (static_cast<int>(end.status) != scan.status) std::abort();
    check_data_end(end, syntax, data);
  }
  PlainReading references = plain_read(syntax, data, true);
  std::vector<std::pair<std::size_t, std::size_t>> got;
  int status = -1;
  try {
    for_each_reference(syntax, data, [&](std::size_t open, std::size_t close) {
      got.emplace_back(open, close);
    });
  } catch (const DataEnd& end) {
    status = static_cast<int>(end.status);
    check_data_end(end, syntax, data);
  }
  if (got != references.marks || status != references.status) std::abort();
  // With P the quick scan reads the names as the collection does: where the
  // collection ends well, the scan counts two marks for each reference.
  if (syntax.comment_rule == CommentRule::povray && status == -1 &&
      count != 2 * static_cast<long long>(got.size())) {
    std::abort();
  }
}

std::string file_text(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  if (!file) std::abort();
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  static const ScratchFolder folder;
  if (size < 3) return 0;
  const ScratchFolder::Visit visit(folder);
  std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const unsigned choice = static_cast<unsigned char>(input[0]);
  const char mark = input[1];
  const int decimals = (static_cast<unsigned char>(input[2]) + 2) % 10;
  input.remove_prefix(3);

  RunContext ctx;
  ctx.scene_count = scene_count;
  ctx.naming.output_name = "s";
  ctx.decimals = decimals;
  if (mark != ' ' && mark != '\t' && mark != '\r' && mark != '\n') {
    ctx.syntax.replace_mark = mark;
  }
  std::ostringstream out;
  if (choice % 5 == 4) {
    // Half of these as after /IVORT /P: POV-Ray's rules win over the marks.
    ctx.syntax.comment_rule = CommentRule::povray;
    if (choice / 5 % 2 != 0) ctx.syntax.marks = {"/*", "*/"};
  } else if (choice % 5 != 0) {
    ctx.syntax.comment_rule = CommentRule::marks;
    std::string_view value = choice % 5 == 1 ? "DKB" : "VORT";
    if (choice % 5 == 3) {
      value = input.substr(0, choice / 5 % 7);
      input.remove_prefix(value.size());
    }
    select_comment_marks(value, ctx.syntax.marks, out);
  }
  InputFile data;
  data.bytes = std::string(input);
  check_against_plain_reading(ctx.syntax, data.bytes);

  VariableTable variables;
  try {
    quick_scan(ctx.syntax, data.bytes, out);
    variables = collect_variables(ctx.syntax, data.bytes, out);
  } catch (const RunEnd& end) {
    if (end.status != static_cast<int>(Status::ok) &&
        end.status != static_cast<int>(Status::unclosed_comment) &&
        end.status != static_cast<int>(Status::bad_reference)) {
      std::abort();
    }
    return 0;
  }
  if (variables.var_count() == 0) std::abort();

  // One block holding every variable, a row a scene.
  ValueTable values;
  const std::size_t block = values.add_block(
      variables.var_count(), static_cast<std::size_t>(scene_count));
  for (std::size_t v = 0; v < variables.var_count(); ++v) {
    values.place(v, block, v);
  }
  for (std::int64_t scene = 1; scene <= scene_count; ++scene) {
    float* row = values.add_row();
    for (std::size_t v = 0; v < variables.var_count(); ++v) {
      row[v] = value_of(v, scene);
    }
  }
  // Data of an even size has its scenes put together ahead, on a second
  // thread.
  const AssembleAhead ahead =
      data.bytes.size() % 2 == 0 ? AssembleAhead::always : AssembleAhead::never;
  RunFiles files;
  if (write_scenes(ctx, data, variables, values, files, out, ahead) !=
      scene_count) {
    std::abort();
  }
  for (std::int64_t scene = 1; scene <= scene_count; ++scene) {
    if (file_text("s" + std::to_string(scene) + ".dat") !=
        expected_scene(ctx, data.bytes, variables, scene)) {
      std::abort();
    }
  }
  return 0;
}
