/*
 * Writes an output under a name followed once, and either leaves a file that already has the bytes
 * or renames a finished temporary file over it. open or open_free comes first: it sets the walked
 * name and runs the check. The bytes are then compared ahead by holds, or by write as they go, and
 * commit keeps or replaces the file. These steps share the held folder, the comparison state and
 * the temporary file. write_output drives them for each form of text and turns a failure into the
 * end of the run.
 */
#include "common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <utility>

#include "common/text.h"

namespace korvel {

OutputFile::~OutputFile() {
  if (found_fd_ >= 0) ::close(found_fd_);
}

bool OutputFile::fail(int error) {
  error_ = error;
  return false;
}

bool OutputFile::fail_if_not_regular() {
  struct stat now;
  if (::fstatat(walked_.folder.get(), walked_.name.c_str(), &now, 0) != 0 ||
      S_ISREG(now.st_mode)) {
    return false;
  }
  failed_at_name_ = true;
  return fail(S_ISDIR(now.st_mode) ? EISDIR : ENOTSUP);
}

// Drops what belongs to the previous name, so one object can serve several in turn. The folder
// goes back to the current one, which open_free() relies on, as it walks nothing.
void OutputFile::reset() {
  temporary_.discard();
  if (found_fd_ >= 0) ::close(found_fd_);
  found_fd_ = -1;
  found_opened_ = false;
  compare_on_write_ = true;
  same_ = SameBytes(-1);
  create_error_ = 0;
  kept_ = false;
  walked_.folder.reset(AT_FDCWD);
}

bool OutputFile::open(const std::string& name, OutputCheck check,
                      CurrentFolder* here) {
  reset();
  if (!walk_name(name, walked_)) return fail(errno);
  if (walked_.exists && !S_ISREG(walked_.st.st_mode)) {
    return fail(S_ISDIR(walked_.st.st_mode) ? EISDIR : ENOTSUP);
  }
  return take_target(std::move(check), here);
}

bool OutputFile::open_free(const std::string& name, OutputCheck check,
                           CurrentFolder& here) {
  reset();
  // With exists false, found_fd() gives -1, so nothing is compared, and land() first tries the
  // rename that refuses to replace.
  walked_.exists = false;
  walked_.name = name;
  walked_.path = name;
  return take_target(std::move(check), &here);
}

bool OutputFile::take_target(OutputCheck check, CurrentFolder* here) {
  std::optional<OutputTarget> target = output_target(walked_, here);
  if (!target) return fail(errno);
  location_ = target->location;
  // The check is kept, not just called, because land() calls it again when something else has come
  // to stand at the name.
  check_ = std::move(check);
  check_(*target);
  return true;
}

// The open is tried once for each output: the flag is set before the attempt, so a failure stays
// -1. The `total` of that first call is the one the comparison gets.
int OutputFile::found_fd(std::uint64_t total) {
  if (found_opened_ || !walked_.exists) return found_fd_;
  found_opened_ = true;
  // Only the regular file the walk found is read: opened beside it in the
  // held folder, without following a link, and known by its inode.
  const int fd =
      ::openat(walked_.folder.get(), walked_.name.c_str(),
               O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  // O_NONBLOCK keeps the open from waiting if a FIFO has taken the name since the walk. The status
  // of the descriptor then turns it away, as it does a regular file with another inode.
  struct stat opened;
  if (fd >= 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
      opened.st_dev == walked_.st.st_dev &&
      opened.st_ino == walked_.st.st_ino) {
    found_fd_ = fd;
    found_size_ = static_cast<std::uint64_t>(opened.st_size);
  } else if (fd >= 0) {
    ::close(fd);
  }
  same_ = SameBytes(found_fd_, total);
  return found_fd_;
}

bool OutputFile::holds(std::uint64_t size,
                       const std::function<std::string_view()>& next_piece) {
  // The comparison below uses up same_, so write() must not feed it the same pieces again.
  compare_on_write_ = false;
  // A file of 10 bytes against a size of 12 is told apart here, before any piece is asked for.
  if (found_fd(size) < 0 || found_size_ != size) return false;
  while (!same_.differs()) {
    const std::string_view piece = next_piece();
    if (piece.empty()) break;
    same_.compare(piece);
  }
  return same_.same_to_end();
}

bool OutputFile::holds(std::string_view bytes) {
  // iovec has no const form; the cast changes nothing, as the bytes are just read.
  const iovec whole = {const_cast<char*>(bytes.data()), bytes.size()};
  return holds(std::span<const iovec>(&whole, 1));
}

bool OutputFile::holds(std::span<const iovec> pieces) {
  std::uint64_t size = 0;
  for (const iovec& piece : pieces) size += piece.iov_len;
  std::size_t next = 0;
  // Empty pieces are skipped because an empty view means the end: lengths 3, 0, 4 are handed over
  // as 3, then 4. Without the skip the last 4 bytes would go uncompared.
  return holds(size, [&] {
    while (next < pieces.size() && pieces[next].iov_len == 0) ++next;
    if (next == pieces.size()) return std::string_view();
    const iovec& piece = pieces[next++];
    return std::string_view(static_cast<const char*>(piece.iov_base),
                            piece.iov_len);
  });
}

void OutputFile::adopt_unnamed(int fd) {
  temporary_.adopt_unnamed(walked_.folder.get(), fd);
  // With the comparison off, commit() goes straight to closing and landing the file.
  compare_on_write_ = false;
}

bool OutputFile::prepare() {
  return temporary_.created() || create_temporary() || fail(temporary_.error());
}

bool OutputFile::create_temporary() {
  // Only a file that replaces nothing can be written without a name.
  return temporary_.create(walked_.folder.get(),
                           unnamed_allowed_ && !walked_.exists);
}

bool OutputFile::write(std::string_view piece) {
  const iovec whole = {const_cast<char*>(piece.data()), piece.size()};
  return write(std::span<const iovec>(&whole, 1));
}

bool OutputFile::write(std::span<const iovec> pieces) {
  // A creation that failed is not tried again at each later piece, as create_error_ keeps its
  // errno.
  if (!temporary_.created() && create_error_ == 0 && !create_temporary()) {
    create_error_ = temporary_.error();
  }
  // This runs even after a failed creation, since its result decides whether that failure matters.
  if (compare_on_write_ && found_fd() >= 0) {
    for (const iovec& piece : pieces) {
      same_.compare({static_cast<const char*>(piece.iov_base), piece.iov_len});
    }
  }
  if (create_error_ != 0) {
    // A file that may still turn out to hold the bytes needs no temporary
    // file, so a folder that cannot take one fails only once they differ.
    if (!compare_on_write_ || found_fd() < 0 || same_.differs()) {
      return fail(create_error_);
    }
    // Success here means no difference so far, with nothing written; commit() still fails with the
    // kept error unless the whole file matches.
    return true;
  }
  if (!temporary_.write(pieces)) return fail(temporary_.error());
  return true;
}

bool OutputFile::commit() {
  failed_at_name_ = false;
  // The file must also end where the pieces do: "abc" found against "ab" written is a difference,
  // and the file is replaced.
  if (compare_on_write_ && found_fd() >= 0 && same_.same_to_end()) {
    temporary_.discard();
    kept_ = true;
    return true;
  }
  if (create_error_ != 0) return fail(create_error_);
  // An output that got no piece has no temporary file yet; it is made here, so an empty output
  // still yields a file.
  if (!prepare()) return false;
  if (!temporary_.close(walked_.exists ? &walked_.st : nullptr)) {
    return fail(temporary_.error());
  }
  return land();
}

bool OutputFile::land() {
  const int folder = walked_.folder.get();
  const std::string& name = walked_.name;
  if (!walked_.exists) {
    // Where nothing stood, the rename itself makes sure nothing stands yet.
    if (temporary_.rename_to(name, true)) return true;
    // EEXIST means something has come to stand there, and goes on to the check below; any other
    // error ends the attempt.
    if (temporary_.error() != EEXIST) return fail(temporary_.error());
  } else {
    struct stat now;
    // The entry itself is looked at, so a link put at the name shows its own inode and is checked
    // again, even if it leads to the same file.
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == walked_.st.st_dev && now.st_ino == walked_.st.st_ino) {
      return temporary_.rename_to(name, false) || fail(temporary_.error());
    }
  }
  // Something else stands at the name now: it is followed again from the
  // held folder and checked before the rename replaces it. The rename
  // replaces the entry itself, never what a link there leads to.
  WalkedName again;
  // The walk gets its own hold on the folder, leaving walked_ as it was.
  if (!again.folder.hold_copy(folder) || !walk_name(name, again)) {
    return fail(errno);
  }
  std::optional<OutputTarget> target = output_target(again);
  // With something standing there, the error is the one open() would give, and the flag lets
  // write_output tell it as a failure to open.
  if (!target) {
    failed_at_name_ = again.exists;
    return fail(!again.exists               ? errno
                : S_ISDIR(again.st.st_mode) ? EISDIR
                                            : ENOTSUP);
  }
  // The path is relative to the held folder, so the folder part of the first walk is put before
  // it: with "out/a.txt" walked and name "a.txt", 9 - 5 = 4 characters, "out/", turn "b.txt" into
  // "out/b.txt".
  if (target->path[0] != '/') {
    target->path.insert(0, walked_.path, 0, walked_.path.size() - name.size());
  }
  check_(*target);
  if (temporary_.rename_to(name, false)) return true;
  // What stood there may have changed again since it was followed.
  const int error = temporary_.error();
  return fail_if_not_regular() || fail(error);
}

namespace {

// Ends the run by `failure`, for the output `name` that failed with
// `error`: when it was opened (`opening`) or written.
[[noreturn]] void fail_output(const WriteFailure& failure,
                              const std::string& name, int error,
                              bool opening) {
  std::string line = error == ENOTSUP && failure.not_regular
                         ? std::string(failure.program) + ": " + name + ": " +
                               failure.not_regular + "\n"
                         : file_error_line(name, error, failure.program);
  if (failure.line_stream) {
    *failure.line_stream << line;
    // Already printed on its own stream, the line must not appear again in the end's text.
    line.clear();
  }
  end_run(failure.status.value,
          line + (opening ? failure.cannot_open : failure.cannot_write),
          failure.stream);
}

}  // namespace

FileIdentity write_output(const OutputPlace& place, const OutputText& text,
                          const WriteFailure& failure) {
  // Declared before `file`, which holds a reference to it and may call it again in commit().
  const auto check = [&](const OutputTarget& target) {
    check_output(place.name, target, place.rows, place.number);
  };
  OutputFile file;
  const bool open =
      place.found_free
          ? file.open_free(place.name, std::cref(check), *place.here)
          : file.open(place.name, std::cref(check), place.here);
  // Ends the output, leaving it or putting the new file at its name.
  const auto commit = [&] {
    if (!file.commit()) {
      fail_output(failure, place.name, file.error(), file.failed_at_name());
    }
    return file.location();
  };
  if (text.unnamed_fd_ >= 0) {
    // Without pieces there is nothing to compare, and the unnamed file goes to the name.
    if (open && !text.iovecs_.empty() && file.holds(text.iovecs_)) {
      ::close(text.unnamed_fd_);
      return file.location();
    }
    // Adopted before a failed open is told, so that `file` holds the descriptor on that path too.
    file.adopt_unnamed(text.unnamed_fd_);
    if (!open) fail_output(failure, place.name, file.error(), true);
    return commit();
  }
  if (text.make_) {
    const int open_error = file.error();
    text.make_([&](std::string_view piece) {
      if (!open) fail_output(failure, place.name, open_error, true);
      if (!file.write(piece)) {
        fail_output(failure, place.name, file.error(), false);
      }
    });
    // A maker that handed over no piece has not yet met the failed open.
    if (!open) fail_output(failure, place.name, open_error, true);
    return commit();
  }
  const bool pieces = static_cast<bool>(text.next_);
  const bool held_in_pieces = !text.iovecs_.empty();
  const bool same = open && (pieces ? file.holds(text.size_, text.next_)
                             : held_in_pieces ? file.holds(text.iovecs_)
                                              : file.holds(text.bytes_));
  // Preparing before the first write lets a folder that cannot take the file be told as
  // cannot_open, not cannot_write.
  if (!open || (!same && !file.prepare())) {
    fail_output(failure, place.name, file.error(), true);
  }
  if (!same) {
    const auto write = [&](const auto& piece) {
      if (!file.write(piece)) {
        fail_output(failure, place.name, file.error(), false);
      }
    };
    if (pieces) {
      // holds() may have stopped at any piece, so the pieces start again from the first.
      text.restart_();
      for (std::string_view piece = text.next_(); !piece.empty();
           piece = text.next_()) {
        write(piece);
      }
    } else if (held_in_pieces) {
      write(text.iovecs_);
    } else {
      write(text.bytes_);
    }
    return commit();
  }
  return file.location();
}

}  // namespace korvel
