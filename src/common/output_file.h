// output_file: the one way a program writes a file. The name is followed
// once, by the walk of name_walk.h, and the folder it leads to is held, so
// that every later step acts on that folder and the name in it, never on
// the whole name again. What is found there is checked against the run's
// inputs and earlier outputs at that moment, and again when the rename
// finds that something else has come to stand at the name. A file that
// already holds exactly the bytes the output would get, read to its end, is
// left as it is, so that its time stamps tell what changed; any other is
// replaced safely (safe_replace.h): a temporary file in the same folder,
// renamed there when complete. A new file is written unnamed where the
// file system allows it, and linked to its name when complete.
#ifndef KORVEL_COMMON_OUTPUT_FILE_H_
#define KORVEL_COMMON_OUTPUT_FILE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/name_walk.h"
#include "common/output_check.h"
#include "common/safe_replace.h"
#include "common/same_bytes.h"

namespace korvel {

// An output being written.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Follows `name`, holds the folder it leads to and calls `check` with the
  // target found. False, with error(), when the name cannot be opened for
  // writing (see walk_name); EISDIR for a folder, ENOTSUP for another file
  // that is not regular (a FIFO, a device). Can end the run through
  // `check`. The current folder's identity comes from `here` when given.
  bool open(const std::string& name, OutputCheck check,
            CurrentFolder* here = nullptr);
  // Opens `name`, a name in the current folder (no '/') at which an
  // earlier look found nothing standing, as open() would find it now, but
  // without looking again: a speed trick (its gain is in the README's
  // Performance section) that spares one status call for each new scene
  // file. Whatever has come to stand at the name since is found by the
  // link of commit(), and is then followed and checked before it is
  // replaced, as commit() does for anything that comes to stand at a name
  // after open().
  bool open_free(const std::string& name, OutputCheck check,
                 CurrentFolder& here);
  // Whether the file found holds exactly the `size` bytes that next_piece
  // hands over (an empty piece after the last), read to its end. Its size
  // decides first; nothing more is read after a difference. Any doubt (no
  // file, a read error, a file that changes while it is read) gives false.
  // Once it has been asked, write() no longer compares.
  bool holds(std::uint64_t size,
             const std::function<std::string_view()>& next_piece);
  // Same as above for bytes held whole.
  bool holds(std::string_view bytes);
  // Makes the temporary file, for a writer that tells a failure to open
  // from one to write. False, with error(), when the folder cannot take it.
  bool prepare();
  // Writes the next piece to the temporary file, made at the first piece.
  // Unless holds() was asked, each piece is also compared with the file
  // found, so that commit() can leave that file as it is; a folder that
  // cannot take the temporary file then fails only at the first piece
  // that differs, or at commit(). False on any error, with error().
  bool write(std::string_view piece);
  // Ends the output: leaves the file found when the comparison of write()
  // found it holding exactly the pieces, otherwise renames the temporary
  // file over the name in the held folder. When something else has come
  // to stand at the name since open(), it is followed again from the held
  // folder and checked before the rename replaces it. False, with error(),
  // on any error; the file at the name is then as it was. Can end the run
  // through the check.
  bool commit();
  // With false, a new file too is written under a temporary name, as
  // where the file system refuses unnamed files. Tests use it.
  void allow_unnamed(bool allowed) { unnamed_allowed_ = allowed; }
  // Whether the output is being written as an unnamed file. Tests use it.
  bool unnamed() const { return temporary_.unnamed(); }
  // Whether commit() left the file found as it was.
  bool kept() const { return kept_; }
  // The errno of the step that last returned false.
  int error() const { return error_; }
  // Where the name led: the folder's identity and the name there.
  const FileIdentity& location() const { return location_; }

 private:
  // Opens the file found for reading, once, to be compared with `total`
  // bytes when known; -1 when there is none.
  int found_fd(std::uint64_t total = SameBytes::unknown);
  // Clears what an earlier open() left.
  void reset();
  // Takes the target of the walked name and calls the check.
  bool take_target(OutputCheck check, CurrentFolder* here);
  // Renames the closed temporary file to the name, checking again what
  // stands there when it is not the file found at open().
  bool land();
  // Makes the temporary file, unnamed where it replaces nothing.
  bool create_temporary();
  bool fail(int error);

  WalkedName walked_;
  OutputCheck check_;
  FileIdentity location_;
  int found_fd_ = -1;
  std::uint64_t found_size_ = 0;
  bool found_opened_ = false;
  bool compare_on_write_ = true;
  SameBytes same_{-1};
  int create_error_ = 0;  // of a temporary file write() could not make
  TemporaryFile temporary_;
  bool kept_ = false;
  int error_ = 0;
  bool unnamed_allowed_ = true;
};

}  // namespace korvel

#endif  // KORVEL_COMMON_OUTPUT_FILE_H_
