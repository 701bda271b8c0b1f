#include "command_line.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "decimal_count.h"
#include "run_end.h"

namespace {

// Reads the C value as a decimal integer: blanks and tabs, an optional sign,
// then digits up to the first other character; no digits read as 0.
std::int32_t read_scene_count(const std::string& value) {
  std::size_t i = value.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  const bool negative = value[i] == '-';
  if (value[i] == '+' || value[i] == '-') ++i;
  const std::size_t end = std::min(value.find_first_not_of("0123456789", i),
                                   value.size());
  std::optional<std::int32_t> count =
      decimal_count(std::string_view(value).substr(i, end - i), negative);
  if (!count) {
    end_run(Status::bad_scene_count,
            "Number of scenes out of range ! Terminating...\n");
  }
  return *count;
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
        if (!output_name_set) ctx.naming.output_name = value;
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
          end_run(Status::bad_scene_count,
                  "Number of scenes cannot be 0 ! Terminating...\n");
        }
        ctx.naming.digit_width = static_cast<int>(std::to_string(ctx.scene_count).size());
        out << format("Number of scenes requested:%d\n", ctx.scene_count);
        break;
      case 'O':
      case 'o':
        ctx.naming.output_name = value;
        output_name_set = true;
        out << format("Output-name:%s\n", ctx.naming.output_name.c_str());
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
        ctx.syntax.skip_comments = true;
        select_comment_marks(value, ctx.syntax.marks, out);
        break;
      case 'N':
      case 'n':
        ctx.naming.add_null = !value.empty() && (value[0] == 'a' || value[0] == 'A') ? 2 : 1;
        if (ctx.naming.add_null == 2) out << "add_null = 2\n";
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
