// scene_writer: writes scene files 1..scene_count, each the data with every
// variable reference outside comments replaced by that scene's value text
// ("%.3f" of the exact 32-bit value, halves rounded away from zero).
// Files are replaced safely: each goes to a temporary file beside its
// target and is renamed over it only when complete, so no file is ever
// seen half written and an existing one survives any failure.
#ifndef KORVEL_SCENE_WRITER_H_
#define KORVEL_SCENE_WRITER_H_

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "run_context.h"

// The longest value text and more: 39 integer digits of the largest float,
// a sign, the point and three decimals take 44 bytes.
inline constexpr std::size_t max_value_text = 48;

// Writes the value text of `value` at `out`, which has room for
// max_value_text bytes, and returns its length: '-' for a value below zero
// (none for zero, negative zero included), every integer digit exactly, a
// point and three decimals of the exact value rounded to the nearest
// thousandth, a tie away from zero.
std::size_t write_value_text(float value, char* out);

// Appends the value text of `value` to `text`.
void append_value_text(float value, std::string& text);

// The data read once into literal runs and references, from which the text
// of each scene is put together: short runs and the value texts are copied
// into one buffer, long runs stay where they are in the data, so the scene
// goes out with one gathered write.
class SceneAssembler {
 public:
  // Reads the references of `data` (which must outlive the assembler) by
  // the comment rule of `ctx`; every name must be in `variables`.
  SceneAssembler(const RunContext& ctx, std::string_view data,
                 const VariableTable& variables);

  // Puts together the text of scene `scene` (from 1) and returns it as
  // pieces, in order, valid until the next call.
  const std::vector<iovec>& assemble(const ValueTable& values,
                                     std::int64_t scene);

 private:
  // The data bytes [begin, begin + length), then the value text of
  // `variable`.
  struct Piece {
    std::size_t begin;
    std::size_t length;
    std::size_t variable;
  };
  // Copies the values of scenes from `scene` on, up to
  // scenes_per_batch of them, into batch_, scene by scene.
  void load_batch(const ValueTable& values, std::int64_t scene);
  static constexpr std::int64_t scenes_per_batch = 16;
  // The data again, half a page further on modulo a page; made when first
  // needed.
  const char* shifted_data();
  // Makes buffer_ hold at least `size` bytes; what it held is lost.
  void reserve_buffer(std::size_t size);

  std::string_view data_;
  std::vector<Piece> pieces_;
  std::size_t tail_ =
      0;  // where the literal run after the last reference begins
  std::size_t copied_ = 0;         // bytes of the short runs
  std::size_t gathered_runs_ = 0;  // runs long enough to go out from the data
  std::vector<std::size_t> references_;   // per variable, how many
  // This scene's value texts: per variable, its length (a byte, so the
  // lengths stay in the nearest cache) and a slot of text_slot bytes, or
  // for a longer text its place in long_texts_.
  std::vector<unsigned char> text_lengths_;
  std::string slots_;
  std::vector<std::size_t> long_begins_;
  std::string long_texts_;
  std::vector<float> batch_;  // values of batch_count_ scenes, one row each
  std::int64_t batch_first_ = 0;
  std::int64_t batch_count_ = 0;
  std::unique_ptr<char[]> shifted_;
  const char* shifted_start_ = nullptr;
  std::unique_ptr<char[]> storage_;
  char* buffer_ = nullptr;  // the copied bytes; 64-byte aligned in storage_
  std::size_t buffer_size_ = 0;
  std::vector<iovec> parts_;
};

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
  // Same, for a target that is no symbolic link and whose status the caller
  // has just read: whether it exists and, if so, its st_mode.
  bool open(const std::string& target, bool exists, unsigned mode);
  // Writes all of `bytes`. False on any write error.
  bool write(std::string_view bytes);
  // Writes the pieces in order, all of them, with as few system calls as
  // the system allows. False on any write error.
  bool write(const std::vector<iovec>& pieces);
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
