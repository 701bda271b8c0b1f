// files: how Korvel reads its inputs and writes its outputs, and which file
// a name stands for. An input is read whole. An output that already holds
// exactly the bytes it would get is left as it is, so that its time stamps
// tell what changed. Any other output is replaced safely: its bytes go to a
// temporary file beside it, which is renamed over it only when complete, so
// that no output is ever seen half written and a failure of the run leaves
// an existing file as it was. Nothing is synced to disk: after a power loss
// a file holds what the file system kept of it.
//
// Symbolic links in the name of an output are followed one at a time, as
// the kernel follows them: a target of any length, at most 40 links in
// all (more, or a loop, and the name cannot be opened). A link that stands
// in a sticky folder writable by others is followed only when it belongs
// to the user running Korvel or to the folder's owner, whatever the
// kernel's own setting for such links.
#ifndef KORVEL_FILES_H_
#define KORVEL_FILES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Which file a name stands for: an existing file by its device and inode
// (`name` empty), a file not there yet by the device and inode of its
// folder and its name in that folder.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string name;
  bool operator==(const FileIdentity&) const = default;
};

// Hashes a FileIdentity, for the tables of the checks.
struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const;
};

// An input read whole, with the identity of the file it came from.
struct InputFile {
  std::string bytes;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  FileIdentity identity() const { return {device, inode, {}}; }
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

// Returns the identity of the file open as `fd`.
FileIdentity open_file_identity(int fd);

// Where writing a name would write, its links followed as above.
struct OutputTarget {
  FileIdentity file;      // the file it would replace, or `location`
  FileIdentity location;  // its folder and its name there
  std::string path;       // the name with its links resolved, for messages
};

// Returns where writing `name` would write, or nothing when it cannot be
// opened for writing: a link loop or more than 40 links, a link that the
// sticky-folder rule refuses, a missing folder, or a name that is there but
// is no regular file.
std::optional<OutputTarget> find_output(const std::string& name);

// Scene numbers under a 64-bit hash of a key (a name, an identity), about
// 40 bytes a scene. A hash found names candidates only: their keys are
// made again to compare.
using SceneIndex = std::unordered_multimap<std::uint64_t, std::int64_t>;

// The files of one run that no output may replace, by identity. run_driver
// owns it; the scene check fills scene_locations, under the hash of each
// scene file's location, when a new script follows.
struct RunFiles {
  std::optional<FileIdentity> data;   // when a data file was read
  std::optional<FileIdentity> array;  // once the array file was read
  SceneIndex scene_locations;
  // Per scene from 1, whether its file was there when the scene check
  // looked. Only such a file can already hold its scene's text, so the
  // writer compares no other, which spares a new file a lookup in its
  // folder (bench/run: W1 fresh 1.17 without, see the README's table).
  std::vector<bool> scene_files_found;
};

// Returns true when `name`, reached as the safe replace reaches it (links
// followed as above), is a regular file that holds exactly `bytes`; a
// writer then leaves it untouched. The size decides first: the file is read, and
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

// The same comparison for bytes that a writer hands over piece by piece:
// made with the size of all of them, it compares each piece as it comes.
// Any doubt counts as a difference, as above.
class SameBytes {
 public:
  SameBytes(const std::string& name, std::uint64_t size);
  ~SameBytes();
  SameBytes(const SameBytes&) = delete;
  SameBytes& operator=(const SameBytes&) = delete;

  // Compares the next piece; nothing more is read after a difference.
  void compare(std::string_view piece);
  // Whether a difference has been found, the size's included.
  bool differs() const { return differs_; }
  // Whether the file holds exactly the pieces compared, all of its size.
  bool same() const { return !differs_ && compared_ == size_; }

 private:
  int fd_ = -1;
  std::uint64_t size_;
  std::uint64_t compared_ = 0;
  bool differs_ = true;
  std::unique_ptr<char[]> buffer_;
};

// An output being replaced: bytes go to a hidden temporary file in the
// target's folder (".korvel-XXXXXX"), which commit() renames over the
// target. Links are followed as above, and the folder found is held, so
// that the rename lands where the name led when it was opened. A new file
// gets the permissions of a plain create; a replaced one keeps its mode
// and, where the user may set them (as root, always), its owner and group;
// where it cannot, it loses its setuid and setgid bits. Destroying an
// uncommitted ReplacementFile removes the temporary file.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Starts replacing `target`. False when find_output would find nothing
  // for it or its folder cannot take the temporary file.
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
  void close_folder();
  int fd_ = -1;
  int folder_ = -1;  // an O_PATH descriptor, or AT_FDCWD
  std::string target_name_;
  std::string temporary_;
  int slot_ = -1;  // where the signal cleanup knows the temporary file
  bool keep_owner_ = false;
  unsigned mode_ = 0;
  unsigned owner_ = 0;
  unsigned group_ = 0;
  int error_ = 0;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file of every
// ReplacementFile being written and then end the process by the same
// signal, as an interrupted program ends. A signal ignored when this is
// called stays ignored. The korvel binary calls it once, at its start.
void remove_temporary_files_on_signals();

#endif  // KORVEL_FILES_H_
