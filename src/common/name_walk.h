// name_walk: which file a name stands for, found by following the name one
// component at a time, as the kernel follows it. Symbolic links are read
// and their targets put in their place: a target of any length, at most 40
// links in all (more, or a loop, and the name cannot be opened). A link
// that stands in a sticky folder writable by others is followed only when
// it belongs to the user running Korvel or to the folder's owner, whatever
// the kernel's own setting for such links. No step looks up more than one
// component, so a name of any length can be followed.
#ifndef KORVEL_COMMON_NAME_WALK_H_
#define KORVEL_COMMON_NAME_WALK_H_

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace korvel {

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

// Returns the identity of the file open as `fd`.
FileIdentity open_file_identity(int fd);

// A folder held open (O_PATH), or the current folder, which needs no
// descriptor (AT_FDCWD). Closed when it goes.
class FolderFd {
 public:
  FolderFd() = default;
  ~FolderFd() { reset(AT_FDCWD); }
  FolderFd(const FolderFd&) = delete;
  FolderFd& operator=(const FolderFd&) = delete;
  int get() const { return fd_; }
  // Holds `fd` in place of the folder held so far.
  void reset(int fd);
  // Holds a descriptor of its own for the folder `fd` (AT_FDCWD: the
  // current folder). False when it cannot be made.
  bool hold_copy(int fd);

 private:
  int fd_ = AT_FDCWD;
};

// A name followed to the file that writing it would write: the folder that
// holds it, its name there and, when it is there, its status.
struct WalkedName {
  FolderFd folder;
  std::string name;
  std::string path;  // the folders' names joined, then `name`, for messages
  bool exists = false;
  struct stat st {};
};

// Follows `name` from the folder that `w.folder` holds (the current folder
// unless set). Returns false, with errno set, when the name cannot be
// opened for writing: a link loop or more than 40 links, a link that the
// sticky-folder rule refuses, a missing folder, a name that ends in '/' or
// stands for a folder (EISDIR).
bool walk_name(const std::string& name, WalkedName& w);

// Where writing a name would write, its links followed as above.
struct OutputTarget {
  FileIdentity file;      // the file it would replace, or `location`
  FileIdentity location;  // its folder and its name there
  std::string path;       // the name with its links resolved, for messages
};

// The device and inode of the current folder, looked up once and then
// kept. A speed trick (its gain is in the README's Performance section):
// the scene files of a run mostly lie in the current folder, and this
// spares one status call a file at the check and one at the write. It
// holds because Korvel never changes its working folder, and the folder a
// process works in keeps its identity even when it is renamed or removed.
// A holder lasts one run: a caller that changes the working folder makes a
// new one.
class CurrentFolder {
 public:
  // False, with errno set, when the current folder cannot be looked at.
  bool identity(std::uint64_t& device, std::uint64_t& inode);

 private:
  bool known_ = false;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

// Returns where a walked name leads; nothing when it is there but is no
// regular file or its folder cannot be looked at. The current folder's
// identity comes from `here` when given.
std::optional<OutputTarget> output_target(const WalkedName& w,
                                          CurrentFolder* here = nullptr);

// Returns where writing `name` would write, or nothing when it cannot be
// opened for writing (walk_name and output_target above).
std::optional<OutputTarget> find_output(const std::string& name,
                                        CurrentFolder* here = nullptr);

}  // namespace korvel

#endif  // KORVEL_COMMON_NAME_WALK_H_
