// safe_replace: an output's bytes go to a hidden temporary file in the
// folder of the file they replace (".korvel-XXXXXX"), which is renamed
// over it only when complete, so that no output is ever seen half written
// and a failure of the run leaves an existing file as it was. A stop
// signal removes the temporary file before the process ends. Nothing is
// synced to disk: after a power loss a file holds what the file system
// kept of it.
#ifndef KORVEL_SAFE_REPLACE_H_
#define KORVEL_SAFE_REPLACE_H_

#include <sys/stat.h>

#include <string>
#include <string_view>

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
  // the current one), which must stay open while this lives. False on
  // failure, with error().
  bool create(int folder);
  bool created() const { return !name_.empty(); }
  // Writes all of `bytes`. False on any write error.
  bool write(std::string_view bytes);
  // Closes the file. With `replaced`, it first takes that file's mode and,
  // where the user may set them (as root, always), its owner and group;
  // where it cannot, it loses its setuid and setgid bits.
  bool close(const struct stat* replaced);
  // Renames the closed file to `name` in its folder. With `no_replace` it
  // fails with EEXIST when anything stands at `name`, and stays for
  // another try.
  bool rename_to(const std::string& name, bool no_replace);
  // Removes the file, when there is one.
  void discard();
  // The errno of the step that last returned false.
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int folder_ = -1;
  std::string name_;
  int slot_ = -1;  // where the signal cleanup knows the file
  int error_ = 0;
};

// Makes SIGINT, SIGTERM and SIGHUP remove every temporary file being
// written and then end the process by the same signal, as an interrupted
// program ends. A signal ignored when this is called stays ignored. Both
// programs call it once, at their start.
void remove_temporary_files_on_signals();

#endif  // KORVEL_SAFE_REPLACE_H_
