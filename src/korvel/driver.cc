/*
 * Carries one run from its arguments to its exit status. The options fill the RunContext, the data
 * file yields the variables, the array file their values, and from these come the scene files, the
 * manifest and, if wanted, the script. The RunFiles passed along collect the files' identities,
 * against which later outputs are checked. A phase that must stop the run throws, and the handlers
 * at the end print the text and set the status.
 */
#include "korvel/driver.h"

#include <atomic>
#include <new>
#include <optional>
#include <ostream>
#include <utility>

#include "common/input_file.h"
#include "common/output_file.h"
#include "korvel/array_reader.h"
#include "korvel/command_line.h"
#include "korvel/data_diagnostics.h"
#include "korvel/manifest.h"
#include "korvel/run_context.h"
#include "korvel/run_files.h"
#include "korvel/scene_list.h"
#include "korvel/scene_writer.h"
#include "korvel/script_generator.h"
#include "korvel/status.h"
#include "korvel/step_ahead.h"
#include "korvel/variables.h"

namespace korvel {

namespace {

// Reads the data file whole. A file that cannot be opened or read ends the
// run with status 10, its name and the reason on `err`.
InputFile load_data_file(const RunContext& ctx, std::ostream& err) {
  int error = 0;
  std::optional<InputFile> data = read_whole_file(ctx.data_name, &error);
  if (!data) {
    // The reason goes to `err` at once, while the message travels in the exception and is printed
    // by run_driver's handler, so the reason comes first.
    err << file_error_line(ctx.data_name, error);
    end_run(Status::failed, format("Cannot open data-file (%s).\n"
                                   "Terminating...\n",
                                   ctx.data_name.c_str()));
  }
  return std::move(*data);
}

// The stream that the text of `end` goes to: standard output unless the
// end says otherwise.
std::ostream& end_stream(const RunEnd& end, Console& console) {
  return end.stream == Stream::standard_error ? console.err : console.out;
}

}  // namespace

int run_driver(const std::vector<std::string>& args, Console& console,
               RunTables* left) {
  std::ostream& out = console.out;
  std::ostream& err = console.err;
  // These stand outside the try block because the handlers use them: a DataEnd is reported with
  // the name and syntax from `ctx` and the bytes in `data`.
  Status status = Status::ok;
  RunContext ctx;
  InputFile data;  // empty when no D option named a data file
  try {
    if (args.empty()) end_run(Status::failed, usage_text());
    parse_command_line(args, ctx, out, err);
    RunFiles files;
    if (ctx.data_given) {
      data = load_data_file(ctx, err);
      files.data = data.identity();
    }
    set_default_array_name(ctx, out);
    const std::size_t references = quick_scan(ctx.syntax, data.bytes, out);
    VariableTable variables =
        collect_variables(ctx.syntax, data.bytes, out, references);
    const StepAhead::Step check_scenes =
        [&](std::size_t, const std::atomic<bool>& stopping) {
          check_frames(ctx.frames, ctx.scene_count);
          check_scene_files(ctx, files, &stopping);
        };
    // Declared after `files`, which its step uses by reference, so that it is destroyed first when
    // an exception unwinds the block.
    std::optional<StepAhead> scene_check;  // made once the array file is open
    ValueTable values = read_array_file(ctx, variables, out, err, files, [&] {
      scene_check.emplace(1, check_scenes, scenes_checked_ahead(ctx));
    });
    // With count_all the number of scenes is known once the values are read. It has to be set
    // before the wait, as the check and the writing go by ctx.scene_count.
    if (ctx.count_all) set_scene_count(ctx, values.fewest_rows);
    // Scene files are not written until the check is done. This relies on read_array_file having
    // called the lambda above; otherwise scene_check would be empty.
    scene_check->wait(0);
    if (ctx.script_wanted) warn_if_old_script_unreadable(ctx, err);
    long long written = write_scenes(ctx, data, variables, values, files, err);
    data = InputFile();  // not needed by the ScriptGenerator
    out << format("%lld datafiles generated.\n", written);
    write_manifest(ctx, variables, values, files, err);
    if (left) {
      left->variables = std::move(variables);
      left->values = std::move(values);
    } else {
      values = ValueTable();
    }
    if (ctx.script_wanted) run_script_generator(ctx, console, files);
  } catch (const DataEnd& end) {
    // A DataEnd also passes for a RunEnd, as the call to end_stream shows, so its handler has to
    // come first or its notes would be lost.
    report_data_end(end, ctx.data_name, data.bytes, ctx.syntax,
                    ctx.long_option_used, err);
    end_stream(end, console) << end.text;
    status = static_cast<Status>(end.status);
  } catch (const RunEnd& end) {
    err << end.error;
    end_stream(end, console) << end.text;
    status = static_cast<Status>(end.status);
  } catch (const std::bad_alloc&) {
    out << "Out of memory! Terminating...\n";
    status = Status::failed;
  }
  out << std::flush;
  return static_cast<int>(status);
}

}  // namespace korvel
