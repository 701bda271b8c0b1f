#include "main.h"

#include <cstdint>
#include <limits>
#include <new>
#include <ostream>

#include "array_reader.h"
#include "data_buffer.h"
#include "scene_writer.h"
#include "script_generator.h"
#include "variables.h"

namespace {

// Reads the C value as a decimal integer: blanks and tabs, an optional sign,
// then digits up to the first other character; no digits read as 0.
std::int32_t read_scene_count(const std::string& value) {
  std::size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    negative = value[i] == '-';
    ++i;
  }
  std::int64_t magnitude = 0;
  const std::int64_t limit =
      negative ? -static_cast<std::int64_t>(std::numeric_limits<int32_t>::min())
               : std::numeric_limits<int32_t>::max();
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (value[i] - '0');
    if (magnitude > limit) {
      end_run(1, "Number of scenes out of range ! Terminating...\n");
    }
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

std::string usage_text() {
  return "\n                 Korvel, v1.3 1990\n\n"
         "Usage: Korvel (+-/) /Aname /Dname /Ccount /Oname [/Sname /I]\n\n"
         "    /Aname  = Filename for Array file, without extension\n"
         "    /Dname  = Filename for Data file, without extension\n"
         "    /Ccount = Required scene count\n"
         "    /Oname  = Filename for output file, without extension\n"
         "    /Sname  = Old script file, for ScriptGenerator\n"
         "    /NA     = Output-name:name001.dat\n"
         "    /NN     = Output-name:name1.dat\n"
         "    /I{}    = Do not replace inside comments,{=start letter,}=end "
         "letter\n"
         "              You can also define raytracer, for example "
         "/IDKB,/IVORT,/IQRT\n";
}

void parse_command_line(const std::vector<std::string>& args, RunContext& ctx,
                        std::ostream& out) {
  bool output_name_set = false;
  for (const std::string& arg : args) {
    if (arg.size() < 2) continue;
    const std::string value = arg.substr(2);
    switch (arg[1]) {
      case 'D':
      case 'd':
        ctx.data_name = value + ".dat";
        if (!output_name_set) ctx.output_name = value;
        output_name_set = true;
        out << format("Data-name:%s\n", ctx.data_name.c_str());
        break;
      case 'A':
      case 'a':
        if (value.empty()) break;
        ctx.array_name = value + ".arr";
        out << format("Arrayfile:%s\n", ctx.array_name.c_str());
        break;
      case 'C':
      case 'c':
        ctx.scene_count = read_scene_count(value);
        if (ctx.scene_count == 0) {
          end_run(1, "Number of scenes cannot be 0 ! Terminating...\n");
        }
        ctx.digit_width = static_cast<int>(std::to_string(ctx.scene_count).size());
        out << format("Number of scenes requested:%d\n", ctx.scene_count);
        break;
      case 'O':
      case 'o':
        ctx.output_name = value;
        output_name_set = true;
        out << format("Output-name:%s\n", ctx.output_name.c_str());
        break;
      case 'S':
      case 's':
        ctx.script_name = value;
        ctx.script_wanted = true;
        if (value.empty()) {
          out << "No script-name, using STDIN...\n";
        } else {
          out << format("Script-name:%s.%s\n", ctx.script_name.c_str(), "bat");
        }
        break;
      case 'I':
      case 'i':
        ctx.skip_comments = true;
        select_comment_marks(value, ctx.marks, out);
        break;
      case 'N':
      case 'n':
        ctx.add_null = !value.empty() && (value[0] == 'a' || value[0] == 'A') ? 2 : 1;
        if (ctx.add_null == 2) out << "add_null = 2\n";
        break;
      default:
        break;
    }
  }
}

void set_default_array_name(RunContext& ctx, std::ostream& out) {
  if (!ctx.array_name.empty()) return;
  ctx.array_name = "array.arr";
  out << format("Using default array-name:%s\n", ctx.array_name.c_str());
}

int run_driver(const std::vector<std::string>& args, Console& console) {
  std::ostream& out = console.out;
  int status = 0;
  try {
    if (args.empty()) end_run(10, usage_text());
    RunContext ctx;
    parse_command_line(args, ctx, out);
    DataBuffer data;  // empty when no D option named a data file
    if (!ctx.data_name.empty()) data = load_data_file(ctx);
    set_default_array_name(ctx, out);
    quick_scan(ctx, data.bytes, out);
    VariableTable variables;
    collect_variables(ctx, data.bytes, variables, out);
    ValueTable values = read_array_file(ctx, variables, out);
    long long written = write_scenes(ctx, data, variables, values, out);
    data = DataBuffer();  // not needed by the ScriptGenerator
    values = ValueTable();
    out << format("%lld datafiles generated.\n", written);
    if (ctx.script_wanted) run_script_generator(ctx, console);
  } catch (const RunEnd& end) {
    out << end.text;
    status = end.status;
  } catch (const std::bad_alloc&) {
    out << "Out of memory! Terminating...\n";
    status = 10;
  }
  out << std::flush;
  return status;
}
