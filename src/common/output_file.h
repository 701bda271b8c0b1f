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
// file system allows it, and linked to its name when complete. Every
// output of the programs is written by write_output, at the end of this
// header, which tells a failure as the writer says.
#ifndef KORVEL_COMMON_OUTPUT_FILE_H_
#define KORVEL_COMMON_OUTPUT_FILE_H_

#include <sys/uio.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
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
  // Takes the unnamed file `fd`, made in the current folder and written
  // whole (TemporaryFile::create_unnamed), as the output's file, for an
  // output opened by open_free(): commit() links it to the name.
  void adopt_unnamed(int fd);
  // Whether the file found holds exactly the `size` bytes that next_piece
  // hands over (an empty piece after the last), read to its end. Its size
  // decides first; nothing more is read after a difference. Any doubt (no
  // file, a read error, a file that changes while it is read) gives false.
  // Once it has been asked, write() no longer compares.
  bool holds(std::uint64_t size,
             const std::function<std::string_view()>& next_piece);
  // Same as above for bytes held whole, or in pieces one after the other.
  bool holds(std::string_view bytes);
  bool holds(std::span<const iovec> pieces);
  // Makes the temporary file, for a writer that tells a failure to open
  // from one to write. False, with error(), when the folder cannot take it.
  bool prepare();
  // Writes the next piece to the temporary file, made at the first piece.
  // Unless holds() was asked, each piece is also compared with the file
  // found, so that commit() can leave that file as it is; a folder that
  // cannot take the temporary file then fails only at the first piece
  // that differs, or at commit(). False on any error, with error().
  bool write(std::string_view piece);
  // Same as above for the pieces in turn, written by one writev.
  bool write(std::span<const iovec> pieces);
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
  // Whether the last commit() failed because a folder, a FIFO or another
  // file that is no regular file had come to stand at the name: the same
  // fault as open() finds there, with the same errno.
  bool failed_at_name() const { return failed_at_name_; }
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
  // Fails for what stands at the name now when it is no regular file,
  // as open() would for it (EISDIR or ENOTSUP); false when it is one.
  bool fail_if_not_regular();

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
  bool failed_at_name_ = false;
  bool unnamed_allowed_ = true;
};

struct OutputPlace;
struct WriteFailure;

// A file made unnamed in the current folder and written whole
// (TemporaryFile::create_unnamed), for write_output to link to its name.
struct UnnamedFile {
  int fd;
};

// The bytes an output is to hold, in one of five forms.
class OutputText {
 public:
  // Hands the pieces, in order, to the function it is given.
  using Maker =
      std::function<void(const std::function<void(std::string_view)>&)>;

  // Bytes held whole. They must outlive the text.
  explicit OutputText(std::string_view bytes) : bytes_(bytes) {}
  // Bytes held in pieces, one after the other, compared piece by piece
  // and written by writev without being copied together. They must
  // outlive the text.
  explicit OutputText(std::span<const iovec> pieces) : iovecs_(pieces) {}
  // The bytes of an unnamed file written before in the current folder, for
  // a name there: write_output compares the file found with `pieces`, the
  // same bytes (none for a name at which an earlier look found nothing,
  // OutputPlace::found_free), leaves it when it holds them, and otherwise
  // takes the unnamed file and puts it at the name; the unnamed file is
  // closed when it is not needed or the run ends first.
  OutputText(UnnamedFile file, std::span<const iovec> pieces)
      : iovecs_(pieces), unnamed_fd_(file.fd) {}
  // `size` bytes in pieces, which `next` returns in turn (empty after the
  // last) and `restart` starts again from the first: the file found is
  // compared with them before anything is written, and they are made again
  // to be written only when it differs.
  OutputText(std::uint64_t size, std::function<std::string_view()> next,
             std::function<void()> restart)
      : size_(size), next_(std::move(next)), restart_(std::move(restart)) {}
  // Pieces that can be made only once, which `make` hands in turn to the
  // function it is given: each is compared with the file found as it is
  // written (OutputFile::write), so that a file that holds them all is
  // left as it is.
  explicit OutputText(Maker make) : make_(std::move(make)) {}

 private:
  friend FileIdentity write_output(const OutputPlace& place,
                                   const OutputText& text,
                                   const WriteFailure& failure);
  std::string_view bytes_;
  std::span<const iovec> iovecs_;
  int unnamed_fd_ = -1;
  std::uint64_t size_ = 0;
  std::function<std::string_view()> next_;
  std::function<void()> restart_;
  Maker make_;
};

// Where write_output writes, and what it checks there.
struct OutputPlace {
  const std::string& name;
  // What the output may not replace (check_output), checked where and when
  // it is written, and the output's own number, for a numbered row.
  std::span<const KeptFile> rows;
  std::int64_t number = 0;
  // The current folder's identity, when the writer keeps it.
  CurrentFolder* here = nullptr;
  // Whether `name` is a name in the current folder at which an earlier look
  // found nothing (OutputFile::open_free); needs `here`.
  bool found_free = false;
};

// How write_output ends the run when its output cannot be opened or
// written: the file-error line (file_error_line) of `program` for the
// output's name and the errno, then `cannot_open` or `cannot_write`, make
// the text of the run's end, printed on `stream`, with the exit status
// `status`. With `line_stream`, the line is printed there at once instead,
// ahead of the end, for a program that tells file errors on a stream of
// their own.
struct WriteFailure {
  std::string_view program;
  // The reason that the line gives for a name that is no regular file
  // (ENOTSUP), in place of the system's, or nullptr for the system's.
  const char* not_regular = nullptr;
  std::ostream* line_stream = nullptr;
  const char* cannot_open = "";
  const char* cannot_write = "";
  Stream stream;
  ExitStatus status;
};

// Writes the output `place.name` to hold `text`: follows the name and
// checks where it leads against `place.rows`, leaves a file that holds the
// text already as it is, and otherwise writes the text to a temporary file
// renamed over the name when complete (OutputFile). For a text in pieces
// made once, a failure to open is told at the first piece, so that what
// making the text finds before it comes first, and the temporary file is
// made at that piece too. Returns where the name led. Ends the run by the
// row that the output breaks, and by `failure` when it cannot be opened or
// written.
FileIdentity write_output(const OutputPlace& place, const OutputText& text,
                          const WriteFailure& failure);

}  // namespace korvel

#endif  // KORVEL_COMMON_OUTPUT_FILE_H_
