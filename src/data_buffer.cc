/*
 * Reads the data file into memory and finds the comments in it. The bytes are loaded once; after
 * that the functions work on a view of them and a position, and keep no state of their own.
 * select_comment_marks() fills the pair of marks that the two search functions read through the
 * RunContext. next_mark_or_comment() gives only candidate positions, and comment_length_at()
 * decides whether a comment really begins there.
 */
#include "data_buffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <ostream>

namespace {

// Only `value` is folded to upper case, so `preset` must be given in capitals and have at least
// three characters.
bool begins_with_preset(std::string_view value, const char* preset) {
  if (value.size() < 3) return false;
  for (int k = 0; k < 3; ++k) {
    char c = value[k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != preset[k]) return false;
  }
  return true;
}

[[noreturn]] void cannot_open(const RunContext& ctx) {
  end_run(10, format("Cannot open data-file (%s).\nTerminating...\n",
                     ctx.data_name.c_str()));
}

bool comments_active(const RunContext& ctx) {
  return ctx.skip_comments && !ctx.marks.comment_start.empty() &&
         !ctx.marks.comment_end.empty();
}

}  // namespace

DataBuffer load_data_file(const RunContext& ctx) {
  int fd = ::open(ctx.data_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) cannot_open(ctx);
  DataBuffer data;
  data.loaded = true;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    data.device = st.st_dev;
    data.inode = st.st_ino;
  }
  try {
    // The size is only a hint: a FIFO or a growing file is read to its end.
    std::size_t hint = S_ISREG(st.st_mode) && st.st_size > 0
                           ? static_cast<std::size_t>(st.st_size)
                           : 0;
    // The extra byte leaves room for the read that reports the end: a 100-byte file fills 100 of
    // 101 bytes, and the next read returns 0 without the buffer growing. Without a hint the buffer
    // starts at 1 byte and grows to 1 * 2 + 65536 = 65538.
    data.bytes.resize(hint + 1);
    std::size_t used = 0;
    for (;;) {
      if (used == data.bytes.size()) data.bytes.resize(used * 2 + 65536);
      ssize_t got = ::read(fd, data.bytes.data() + used,
                           data.bytes.size() - used);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        ::close(fd);
        cannot_open(ctx);
      }
      if (got == 0) break;
      used += static_cast<std::size_t>(got);
    }
    data.bytes.resize(used);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    end_run(10, "Out of memory! Terminating...\n");
  }
  ::close(fd);
  return data;
}

void select_comment_marks(std::string_view value, CommentMarks& marks,
                          std::ostream& out) {
  // The presets are tried before the value is split, so "dkbx" selects the braces, not "dk" and
  // "bx".
  if (begins_with_preset(value, "DKB") || begins_with_preset(value, "QRT")) {
    marks = {"{", "}"};
    out << "Using DKB comment marks...\n";
  } else if (begins_with_preset(value, "VOR")) {
    marks = {"/*", "*/"};
    out << "Using VORT comment marks...\n";
  } else if (value.empty()) {
    marks = {"{", "}"};
    out << "Using default comment marks...\n";
  } else if (value.size() >= 2) {
    // An odd last character is dropped: "<<>>!" has half = 2 and gives "<<" and ">>".
    std::size_t half = value.size() / 2;
    marks = {std::string(value.substr(0, half)),
             std::string(value.substr(half, half))};
  }
}

std::size_t comment_length_at(const RunContext& ctx, std::string_view data,
                              std::size_t p) {
  if (!comments_active(ctx)) return 0;
  const std::string& start = ctx.marks.comment_start;
  if (data.compare(p, start.size(), start) != 0) return 0;
  const std::string& end = ctx.marks.comment_end;
  std::size_t q = end.empty() ? p : data.find(end, p);
  if (q == std::string_view::npos) {
    end_run(5,
            "Unexpected end of file! Cannot found comment_end mark. "
            "Terminating...\n");
  }
  return q + end.size() - p;
}

std::size_t next_mark_or_comment(const RunContext& ctx, std::string_view data,
                                 std::size_t p) {
  const char* begin = data.data();
  const char* end = begin + data.size();
  if (p >= data.size()) return data.size();
  if (!comments_active(ctx)) {
    const void* hit = std::memchr(begin + p, '#', data.size() - p);
    return hit ? static_cast<const char*>(hit) - begin : data.size();
  }
  const char first = ctx.marks.comment_start[0];
  for (const char* c = begin + p; c != end; ++c) {
    if (*c == '#' || *c == first) return static_cast<std::size_t>(c - begin);
  }
  return data.size();
}
