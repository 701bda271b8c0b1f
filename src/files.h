// files: how Korvel reads its inputs and writes its outputs. An input is
// read whole. An output that already holds exactly the bytes it would get
// is left as it is, so that its time stamps tell what changed. Any other
// output is replaced safely: its bytes go to a temporary file beside it,
// which is renamed over it only when complete, so that no output is ever
// seen half written and a failure of the run leaves an existing file as it
// was. Nothing is synced to disk: after a power loss a file holds what the
// file system kept of it.
#ifndef KORVEL_FILES_H_
#define KORVEL_FILES_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// An input read whole, with the identity of the file it came from.
struct InputFile {
  std::string bytes;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// Reads `name` to its end, never relying on its size, so that a FIFO works
// too. Returns nothing when it cannot be opened or read; errno then tells
// why, and so does `*error`, when given.
std::optional<InputFile> read_whole_file(const std::string& name,
                                         int* error = nullptr);

// Returns 0 when `name` can be opened for reading as read_whole_file opens
// it, otherwise the errno that reading it would meet (EISDIR for a folder).
// Only a regular file is opened, and closed unread; a FIFO or a device is
// not opened, so that nothing it holds is taken from it.
int input_error(const std::string& name);

// Returns true when `name`, reached as opening it reaches it (symbolic links
// followed), is a regular file that holds exactly `bytes`; a writer then
// leaves it untouched. The size decides first: the file is read, and
// compared, only when its size matches. Any doubt (no such file, another
// kind of file, a read error, a file that shrinks while it is read) gives
// false, so that the file is replaced. Nothing is written; reading may
// change the file's access time.
bool holds_bytes(const std::string& name, std::string_view bytes);

// Same as above for `size` bytes that come in pieces, for an output too
// large to hold whole: next_piece() returns the next piece, and an empty
// one after the last. It is called only once the size matches, and no more
// after a difference.
bool holds_bytes(const std::string& name, std::uint64_t size,
                 const std::function<std::string_view()>& next_piece);

// An output being replaced: bytes go to a hidden temporary file in the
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
  // The errno of the step that last returned false: EISDIR for a target
  // that is a folder, ENOTSUP for another file that is not regular (a FIFO,
  // a device).
  int error() const { return error_; }

 private:
  void discard();
  int fd_ = -1;
  std::string temporary_;
  std::string target_;
  bool keep_mode_ = false;
  unsigned mode_ = 0;
  int error_ = 0;
};

#endif  // KORVEL_FILES_H_
