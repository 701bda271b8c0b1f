/*
 * Runs the program from its arguments to its exit status. The data file is scanned, its variables
 * collected, their values read and the scenes written, each step using what earlier ones left; the
 * script generator comes last, if wanted. A RunEnd thrown on the way skips the remaining steps,
 * and its text and status become the outcome of the run.
 */
#include "driver.h"

#include <new>
#include <optional>
#include <ostream>

#include "array_reader.h"
#include "command_line.h"
#include "files.h"
#include "run_context.h"
#include "run_end.h"
#include "scene_writer.h"
#include "script_generator.h"
#include "variables.h"

namespace {

// Reads the data file whole. A file that cannot be opened or read ends the
// run with status 10.
InputFile load_data_file(const RunContext& ctx) {
  std::optional<InputFile> data = read_whole_file(ctx.data_name);
  if (!data) {
    end_run(Status::failed, format("Cannot open data-file (%s).\n"
                                   "Terminating...\n",
                                   ctx.data_name.c_str()));
  }
  // `*data` is an lvalue, so without the move the file's bytes would be copied.
  return std::move(*data);
}

}  // namespace

int run_driver(const std::vector<std::string>& args, Console& console) {
  std::ostream& out = console.out;
  Status status = Status::ok;
  try {
    if (args.empty()) end_run(Status::failed, usage_text());
    RunContext ctx;
    parse_command_line(args, ctx, out);
    InputFile data;  // empty when no D option named a data file
    if (!ctx.data_name.empty()) data = load_data_file(ctx);
    set_default_array_name(ctx, out);
    quick_scan(ctx.syntax, data.bytes, out);
    VariableTable variables = collect_variables(ctx.syntax, data.bytes, out);
    ValueTable values = read_array_file(ctx, variables, out);
    long long written = write_scenes(ctx, data, variables, values);
    data = InputFile();  // not needed by the ScriptGenerator
    values = ValueTable();
    out << format("%lld datafiles generated.\n", written);
    if (ctx.script_wanted) run_script_generator(ctx, console);
  } catch (const RunEnd& end) {
    // This text follows whatever the finished steps have already printed.
    out << end.text;
    status = end.status;
  } catch (const std::bad_alloc&) {
    out << "Out of memory! Terminating...\n";
    status = Status::failed;
  }
  // Normal and caught endings both come through here, so their text is flushed before the status
  // is returned.
  out << std::flush;
  return static_cast<int>(status);
}
