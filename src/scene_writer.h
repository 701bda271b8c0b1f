// scene_writer: writes scene files 1..scene_count, each the data with every
// variable reference outside comments replaced by that scene's value text
// ("%.3f" of the exact 32-bit value, halves rounded away from zero).
// Files are replaced safely: each goes to a temporary file beside its
// target and is renamed over it only when complete, so no file is ever
// seen half written and an existing one survives any failure.
#ifndef KORVEL_SCENE_WRITER_H_
#define KORVEL_SCENE_WRITER_H_

#include <iosfwd>
#include <string>
#include <string_view>

#include "run_context.h"

// Appends the value text of `value`: '-' for a value below zero (none for
// zero, negative zero included), every integer digit exactly, a point and
// three decimals of the exact value rounded to the nearest thousandth, a
// tie away from zero.
void append_value_text(float value, std::string& text);

// Checks every scene file name of the run before anything is written, then
// writes the scene files in order. Returns the number written (0 for a
// scene_count below 1). Ends the run with status 10 when two scenes would
// share a file, when a scene file would replace the data file, or when a
// scene file cannot be opened or written.
long long write_scenes(const RunContext& ctx, const DataBuffer& data,
                       const VariableTable& variables,
                       const ValueTable& values, std::ostream& out);

// A file being replaced: bytes go to a hidden temporary file in the
// target's folder (".korvel-XXXXXX"), which commit() renames over the
// target. A symbolic link is followed; a new file gets the permissions of a
// plain create, a replaced one keeps its own. Destroying an uncommitted
// ReplacementFile removes the temporary file.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Starts replacing `target`. False when the target is not a regular file
  // or its folder cannot take the temporary file.
  bool open(const std::string& target);
  // Writes all of `bytes`. False on any write error.
  bool write(std::string_view bytes);
  // Closes the temporary file and renames it over the target. False on any
  // error; the target is then as it was.
  bool commit();

 private:
  void discard();
  int fd_ = -1;
  std::string temporary_;
  std::string target_;
  bool keep_mode_ = false;
  unsigned mode_ = 0;
};

#endif  // KORVEL_SCENE_WRITER_H_
