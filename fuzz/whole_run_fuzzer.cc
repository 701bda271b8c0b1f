// Fuzzes whole runs. The input is split at lines "===" into the command
// line (arguments separated by blanks), the data file, the array file and
// the old script; each file is written under the name that the command line
// gives it, when the input has its part. Runs stay inside the fuzzer's
// folder, ask nothing at a prompt and start no editor: option values never
// begin with '/' or hold "..", every S option has a value, and scene counts
// are at most 50. Every run must end with one of Korvel's statuses and
// leave no temporary file behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "driver.h"
#include "run_end.h"
#include "scratch_folder.h"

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
std::string safe_arg(std::string_view text) {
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
  if ((letter == 'S' || letter == 's') && value.empty()) value = "job";
  if (letter == 'C' || letter == 'c') {
    long long count = scene_count_of(value);
    if (count > max_scene_count || count < -max_scene_count) {
      value = std::to_string(count % (max_scene_count + 1));
    }
  }
  return arg.substr(0, 2) + value;
}

void write_part(const std::string& name, std::string_view contents) {
  if (name.empty()) return;
  std::ofstream file(name, std::ios::binary);
  file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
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
  std::vector<std::string> args;
  for (std::string_view text : split(parts[0], " ")) {
    if (args.size() == max_args) break;
    args.push_back(safe_arg(text));
  }

  // The names the files get: the command line read on its own first.
  RunContext ctx;
  std::ostringstream ignored;
  try {
    parse_command_line(args, ctx, ignored, ignored);
  } catch (const RunEnd&) {
  }
  if (parts.size() > 1) write_part(ctx.data_name, parts[1]);
  if (parts.size() > 2) {
    write_part(ctx.array_name.empty() ? "array.arr" : ctx.array_name, parts[2]);
  }
  if (parts.size() > 3 && ctx.script_wanted) {
    write_part(ctx.script_name + ".bat", parts[3]);
  }

  std::ostringstream out;
  StringByteReader in("");
  std::ostringstream err;
  Console console{out, err, in};
  const int status = run_driver(args, console);
  if (status != 0 && status != 1 && status != 5 && status != 8 &&
      status != 10 && status != -3) {
    std::abort();
  }
  if (temporary_left(folder.path())) std::abort();
  return 0;
}
