#include "keys/driver.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <ostream>

#include "common/input_file.h"
#include "common/output_file.h"
#include "keys/command_line.h"
#include "keys/key_file.h"
#include "keys/key_rows.h"
#include "keys/status.h"

namespace korvel {

namespace {

[[noreturn]] void file_fault(const std::string& name, int error) {
  end_run(KeysStatus::file_failed,
          error == ENOTSUP ? "korvel-keys: " + name + ": not a regular file\n"
                           : file_error_line(name, error, "korvel-keys"));
}

// The line for a failure to write standard output, EIO when the stream
// left no errno.
std::string standard_output_line(int error) {
  return file_error_line("standard output", error ? error : EIO, "korvel-keys");
}

[[noreturn]] void standard_output_fault(int error) {
  end_run(KeysStatus::file_failed, standard_output_line(error));
}

// Ends the run with status 1 when `output` (the array file or the
// manifest, as `what` says), found at `target`, would replace the key file
// or, for the manifest, the array file at `array_file`.
void check_keys_output(const std::string& output, const char* what,
                       const OutputTarget& target, const FileIdentity& key_file,
                       const std::optional<FileIdentity>& array_file = {}) {
  if (target.file == key_file) {
    end_run(KeysStatus::file_failed,
            format("korvel-keys: %s: is the key file itself, which the %s "
                   "cannot replace\n",
                   output.c_str(), what));
  }
  if (target.file == array_file) {
    end_run(KeysStatus::file_failed,
            format("korvel-keys: %s: is the array file, which the manifest "
                   "cannot replace\n",
                   output.c_str()));
  }
}

// Writes the array text to `output` through an OutputFile, which follows
// the name once at the start and checks, then and at the rename, that it
// is not the key file. A failure to open it is told at the first piece,
// so that a fault in the values found before it comes first; the
// temporary file is made at that piece too, so that such a fault leaves
// nothing behind.
void write_array_file(const ArrayText& text, const std::string& output,
                      const FileIdentity& key_file) {
  OutputFile file;
  const bool open = file.open(output, [&](const OutputTarget& target) {
    check_keys_output(output, "array file", target, key_file);
  });
  const int open_error = file.error();
  text([&](std::string_view piece) {
    if (!open) file_fault(output, open_error);
    if (!file.write(piece)) file_fault(output, file.error());
  });
  if (!open) file_fault(output, open_error);
  if (!file.commit()) file_fault(output, file.error());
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
  check_keys_output(name, "manifest", *target, key_file,
                    array_file_identity(output));
}

// Writes the manifest of `rows` to `name` through an OutputFile, unless it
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
  OutputFile file;
  const bool open = file.open(name, [&](const OutputTarget& target) {
    check_keys_output(name, "manifest", target, key_file, array_file);
  });
  if (!open) file_fault(name, file.error());
  if (!file.holds(bytes) && (!file.write(bytes) || !file.commit())) {
    file_fault(name, file.error());
  }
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
    if (end.status != static_cast<int>(KeysStatus::ok)) {
      err << end.text << std::flush;
      return end.status;
    }
    // --help and --version: their text must reach standard output.
    errno = 0;
    if (!(out << end.text << std::flush)) {
      err << standard_output_line(errno) << std::flush;
      return static_cast<int>(KeysStatus::file_failed);
    }
    return 0;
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
