// Fuzzes whole runs. The input is split at lines "===" into the command
// line (arguments separated by blanks), the data file, the array file, the
// old script and standard input; each file is written under the name that
// the command line (or, for the old script, the name typed at the prompt)
// gives it, when the input has its part. Runs stay inside the fuzzer's
// folder and start no editor (PATH names no folder): option values never
// begin with '/' or hold "..", standard input holds no '/', an S option
// without a value gets one unless standard input is given, and scene counts
// are at most 50. The seeds reach every option, the REPLACE MARK (R), the
// comment rules (I, P), the decimals (F) and --text with texts in the array
// file among them. Every run must end
// with one of Korvel's statuses, leave no temporary file behind and leave
// every file the fuzzer wrote as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korvel/command_line.h"
#include "korvel/driver.h"
#include "korvel/status.h"
#include "scratch_folder.h"

using namespace korvel;

namespace {

constexpr std::size_t max_args = 16;
constexpr long long max_scene_count = 50;

std::vector<std::string_view> split(std::string_view text,
                                    std::string_view separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + separator.size());
  }
}

// The scene count that a C value gives, read by the command line itself;
// 0 for a value that ends the run there.
long long scene_count_of(const std::string& value) {
  RunContext ctx;
  std::ostringstream ignored;
  try {
    parse_command_line({"/C" + value}, ctx, ignored, ignored);
  } catch (const RunEnd&) {
    return 0;
  }
  return ctx.scene_count;
}

// Makes one argument safe to run: see the file comment.
std::string safe_arg(std::string_view text, bool typed_name) {
  std::string arg(text);
  for (char& c : arg) {
    if (c == '\0') c = '_';
  }
  if (arg.size() < 2) return arg;
  std::string value = arg.substr(2);
  if (value.find("..") != std::string::npos) {
    for (char& c : value) {
      if (c == '.') c = '_';
    }
  }
  if (!value.empty() && value[0] == '/') value[0] = '_';
  const char letter = arg[1];
  if ((letter == 'S' || letter == 's') && value.empty() && !typed_name) {
    value = "job";
  }
  if (letter == 'C' || letter == 'c') {
    long long count = scene_count_of(value);
    if (count > max_scene_count || count < -max_scene_count) {
      value = std::to_string(count % (max_scene_count + 1));
    }
  }
  return arg.substr(0, 2) + value;
}

// The files the fuzzer wrote, with their bytes.
using Written = std::vector<std::pair<std::string, std::string>>;

// Writes `contents` to `name`, which then holds them alone: a part written
// under the name of an earlier one (--data and --array naming one file)
// replaces it.
void write_part(const std::string& name, std::string_view contents,
                Written& written) {
  if (name.empty()) return;
  std::erase_if(written, [&](const auto& file) { return file.first == name; });
  std::ofstream file(name, std::ios::binary);
  file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (file.flush()) written.emplace_back(name, contents);
}

// The name the prompt reads from `typed`: up to a line end or a NUL byte,
// at most eight bytes, "script" when empty.
std::string typed_script_name(std::string_view typed) {
  typed =
      typed.substr(0, std::min(typed.find_first_of(std::string_view("\n\0", 2)),
                               std::size_t{8}));
  return typed.empty() ? "script" : std::string(typed);
}

std::string contents_of(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Whether a temporary file, ".korvel-" and six letters or digits, is left.
// Every file that the run and the fuzzer name ends in an extension.
bool temporary_left(const std::string& folder) {
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 14 && name.rfind(".korvel-", 0) == 0 &&
        name.find('.', 1) == std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  static const ScratchFolder folder;
  static const bool no_editor = ::setenv("PATH", "/nonexistent", 1) == 0;
  if (!no_editor) std::abort();
  const ScratchFolder::Visit visit(folder);

  const std::vector<std::string_view> parts = split(
      std::string_view(reinterpret_cast<const char*>(bytes), size), "\n===\n");
  const bool typed_name = parts.size() > 4;
  std::string typed = typed_name ? std::string(parts[4]) : "";
  for (char& c : typed) {
    if (c == '/') c = '_';
  }
  std::vector<std::string> args;
  for (std::string_view text : split(parts[0], " ")) {
    if (args.size() == max_args) break;
    args.push_back(safe_arg(text, typed_name));
  }

  // The names the files get: the command line read on its own first.
  RunContext ctx;
  std::ostringstream ignored;
  try {
    parse_command_line(args, ctx, ignored, ignored);
  } catch (const RunEnd&) {
  }
  Written written;
  if (parts.size() > 1) write_part(ctx.data_name, parts[1], written);
  if (parts.size() > 2) {
    write_part(ctx.array_name.empty() ? "array.arr" : ctx.array_name, parts[2],
               written);
  }
  if (parts.size() > 3 && ctx.script_wanted) {
    const std::string script =
        ctx.script_name.empty() ? typed_script_name(typed) : ctx.script_name;
    write_part(script + ".bat", parts[3], written);
  }

  std::ostringstream out;
  StringByteReader in(typed);
  std::ostringstream err;
  Console console{out, err, in};
  const int status = run_driver(args, console);
  if (status != 0 && status != 1 && status != 5 && status != 8 &&
      status != 10 && status != -3) {
    std::abort();
  }
  if (temporary_left(folder.path())) std::abort();
  for (const auto& [name, contents] : written) {
    if (contents_of(name) != contents) std::abort();
  }
  return 0;
}
