// safe_replace: an output's bytes go to a hidden temporary file in the
// folder of the file they replace (".korvel-XXXXXX"), which is renamed
// over it only when complete, so that no output is ever seen half written
// and a failure of the run leaves an existing file as it was. A stop
// signal removes the temporary file before the process ends. A file that
// does not exist yet is written, where the file system allows it, as an
// unnamed file in its folder (O_TMPFILE) that gets its name by a link once
// complete: a run stopped at any point, even by SIGKILL, then leaves
// nothing behind, and the kernel's work of a create and a rename becomes
// that of one link. Nothing is synced to disk: after a power loss a file
// holds what the file system kept of it.
#ifndef KORVEL_COMMON_SAFE_REPLACE_H_
#define KORVEL_COMMON_SAFE_REPLACE_H_

#include <sys/stat.h>
#include <sys/uio.h>

#include <span>
#include <string>
#include <string_view>

namespace korvel {

// A temporary file in a held folder. A new file gets the permissions of a
// plain create; close() can give it those of the file it replaces.
// Destroying one that was not renamed removes it.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() { discard(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates the temporary file in the folder open as `folder` (AT_FDCWD:
  // the current one), which must stay open while this lives. With
  // `unnamed`, for a file that will replace nothing, it is first tried as
  // an unnamed file, and a named one is made where the file system refuses
  // that. False on failure, with error().
  bool create(int folder, bool unnamed = false);
  // Creates the file unnamed only: false, with error(), where the file
  // system refuses that.
  bool create_unnamed(int folder);
  // Gives up the unnamed file written so far, to be taken by
  // adopt_unnamed(), perhaps on another thread: its descriptor, or -1 when
  // there is none.
  int release_unnamed();
  // Takes the unnamed file `fd` in the folder `folder`, as made by
  // create_unnamed() and written there.
  void adopt_unnamed(int folder, int fd);
  bool created() const { return unnamed_ || !name_.empty(); }
  // Whether the file has no name yet (O_TMPFILE). Tests use it.
  bool unnamed() const { return unnamed_; }
  // Writes all of `pieces`, one after the other. False on any write error.
  bool write(std::span<const iovec> pieces);
  // Closes the file (an unnamed one once it is linked). With `replaced`,
  // it first takes that file's mode and, where the user may set them (as
  // root, always), its owner and group; where it cannot, it loses its
  // setuid and setgid bits.
  bool close(const struct stat* replaced);
  // Renames the closed file to `name` in its folder, or links an unnamed
  // one there. With `no_replace` it fails with EEXIST when anything stands
  // at `name`, and stays for another try; without, an unnamed file first
  // gets a temporary name to be renamed from.
  bool rename_to(const std::string& name, bool no_replace);
  // Removes the file, when there is one.
  void discard();
  // The errno of the step that last returned false.
  int error() const { return error_; }

 private:
  // Creates the file under a new random name.
  bool create_named();
  // Links the unnamed file to `name` in its folder and closes it.
  bool link_unnamed(const std::string& name);

  int fd_ = -1;
  int folder_ = -1;
  bool unnamed_ = false;
  std::string name_;
  int slot_ = -1;  // where the signal cleanup knows the file
  int error_ = 0;
};

// Makes SIGINT, SIGTERM and SIGHUP remove every temporary file being
// written and then end the process by the same signal, as an interrupted
// program ends. A signal ignored when this is called stays ignored. Both
// programs call it once, at their start.
void remove_temporary_files_on_signals();

// The signals of every program's start: a reader of standard output that
// went away and a file-size limit are write errors (SIGPIPE and SIGXFSZ
// ignored), told with their message and status, and a stop signal removes
// the temporary files (remove_temporary_files_on_signals).
void set_up_signals();

}  // namespace korvel

#endif  // KORVEL_COMMON_SAFE_REPLACE_H_
