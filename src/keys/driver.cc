#include "keys/driver.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <ostream>

#include "common/input_file.h"
#include "common/output_check.h"
#include "common/output_file.h"
#include "keys/command_line.h"
#include "keys/key_file.h"
#include "keys/key_rows.h"
#include "keys/status.h"

namespace korvel {

namespace {

// How an output that cannot be opened or written ends the run: its
// file-error line, or that it is no regular file, alone.
constexpr WriteFailure output_failure = {.program = "korvel-keys",
                                         .not_regular = "not a regular file",
                                         .stream = Stream::standard_error,
                                         .status = KeysStatus::file_failed};

[[noreturn]] void standard_output_fault(int error) {
  end_run(KeysStatus::file_failed, standard_output_line(error, "korvel-keys"));
}

// What the array file may not replace: the key file at `key_file`.
std::array<KeptFile, 1> array_file_rows(const FileIdentity& key_file) {
  return {
      keep_file(key_file, {"korvel-keys: %s: is the key file itself, "
                           "which the array file cannot replace\n",
                           Stream::standard_error, KeysStatus::file_failed})};
}

// What the manifest may not replace: the key file at `key_file`, and the
// array file at `array_file` (nothing for "-").
std::array<KeptFile, 2> manifest_rows(
    const FileIdentity& key_file,
    const std::optional<FileIdentity>& array_file) {
  return {
      keep_file(key_file, {"korvel-keys: %s: is the key file itself, "
                           "which the manifest cannot replace\n",
                           Stream::standard_error, KeysStatus::file_failed}),
      keep_file(array_file, {"korvel-keys: %s: is the array file, which "
                             "the manifest cannot replace\n",
                             Stream::standard_error, KeysStatus::file_failed})};
}

// Writes the array text to `output` through write_output, which follows
// the name once at the start and checks, then and at the rename, that it
// is not the key file. The text is made once, in pieces: a failure to open
// is told at the first piece, so that a fault in the values found before
// it comes first; the temporary file is made at that piece too, so that
// such a fault leaves nothing behind.
void write_array_file(const ArrayText& text, const std::string& output,
                      const FileIdentity& key_file) {
  const std::array<KeptFile, 1> rows = array_file_rows(key_file);
  write_output({output, rows}, OutputText(text), output_failure);
}

void write_standard_output(const ArrayText& text, std::ostream& out) {
  errno = 0;
  text([&](std::string_view piece) {
    if (!out.write(piece.data(), static_cast<std::streamsize>(piece.size()))) {
      standard_output_fault(errno);
    }
  });
  if (!out.flush()) standard_output_fault(errno);
}

// The file that the array file `output` stands for, or nothing for "-" or
// a name that cannot be opened.
std::optional<FileIdentity> array_file_identity(const std::string& output) {
  if (output == "-") return std::nullopt;
  const std::optional<OutputTarget> array = find_output(output);
  if (!array) return std::nullopt;
  return array->file;
}

// Ends the run, before anything is written, when the manifest `name` would
// replace the key file or the array file `output` ("-": none).
void check_keys_manifest(const std::string& name, const std::string& output,
                         const FileIdentity& key_file) {
  const std::optional<OutputTarget> target = find_output(name);
  if (!target) return;  // told when it is written
  check_output(name, *target,
               manifest_rows(key_file, array_file_identity(output)));
}

// Writes the manifest of `rows` to `name` through write_output, unless it
// holds it already, checked at its write against the key file and the
// array file written (at `array_file`, or nothing for "-").
void write_keys_manifest(const KeyRows& rows, const std::string& name,
                         const FileIdentity& key_file,
                         const std::optional<FileIdentity>& array_file) {
  std::vector<std::string> columns;
  for (std::size_t c = 0; c < rows.column_count(); ++c) {
    columns.push_back(rows.name(c));
  }
  const std::string bytes = keys_manifest(
      columns, rows.row_count(), [&](std::int64_t row, std::size_t column) {
        return array_value_text(rows, row, column);
      });
  const std::array<KeptFile, 2> checked = manifest_rows(key_file, array_file);
  write_output({name, checked}, OutputText(bytes), output_failure);
}

}  // namespace

int run_korvel_keys(const std::vector<std::string>& args, std::ostream& out,
                    std::ostream& err) {
  try {
    const KeysOptions options = parse_keys_command_line(args);
    FileIdentity key_file;
    const KeyFile keys = load_key_file(options.key_file, key_file);
    if (options.rows_only) {
      // Only the count, so a value beyond the float range is not met here.
      errno = 0;
      out << format("%lld\n", static_cast<long long>(key_row_count(keys)));
      if (!out.flush()) standard_output_fault(errno);
      return 0;
    }
    if (!options.manifest.empty()) {
      check_keys_manifest(options.manifest, options.output, key_file);
    }
    const KeyRows rows(keys);
    write_array_output(
        [&](const std::function<void(std::string_view)>& write) {
          write_array_text(rows, options.key_file, write);
        },
        options.output, key_file, out);
    if (!options.manifest.empty()) {
      write_keys_manifest(rows, options.manifest, key_file,
                          array_file_identity(options.output));
    }
    return 0;
  } catch (const RunEnd& end) {
    err << end.error;
    // Unless the end says otherwise, a failure is told on standard error;
    // --help and --version print on standard output.
    const Stream stream =
        end.stream.value_or(end.status == static_cast<int>(KeysStatus::ok)
                                ? Stream::standard_output
                                : Stream::standard_error);
    if (stream == Stream::standard_error) {
      err << end.text << std::flush;
      return end.status;
    }
    // The text must reach standard output.
    const std::string failed =
        print_on_standard_output(out, end.text, "korvel-keys");
    if (!failed.empty()) {
      err << failed << std::flush;
      return static_cast<int>(KeysStatus::file_failed);
    }
    return end.status;
  } catch (const std::bad_alloc&) {
    err << "korvel-keys: out of memory\n" << std::flush;
    return 1;
  }
}

void write_array_output(const ArrayText& text, const std::string& output,
                        const FileIdentity& key_file, std::ostream& out) {
  if (output == "-") {
    write_standard_output(text, out);
  } else {
    write_array_file(text, output, key_file);
  }
}

}  // namespace korvel
