/*
 * Keeps calling the kernel until every byte is written or a call fails. Both forms retry on EINTR
 * and turn a write of 0 bytes into EIO, which keeps their loops from spinning. The list form hands
 * a single piece to the plain form and sends longer lists in batches.
 */
#include "common/write_whole.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korvel {

int write_whole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return done < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return 0;
}

int write_whole(int fd, std::span<const iovec> pieces) {
  // One piece goes by write(2), which copies no list of pieces.
  if (pieces.size() == 1) {
    return write_whole(
        fd, std::string_view(static_cast<const char*>(pieces[0].iov_base),
                             pieces[0].iov_len));
  }
  // The pieces of one writev, at most the kernel's IOV_MAX.
  constexpr std::size_t batch = 256;
  // A copy, because a partial write moves the base and length of an entry.
  iovec left[batch];
  while (!pieces.empty()) {
    std::size_t count = std::min(pieces.size(), batch);
    std::copy_n(pieces.begin(), count, left);
    pieces = pieces.subspan(count);
    iovec* at = left;
    for (;;) {
      while (count > 0 && at->iov_len == 0) ++at, --count;
      if (count == 0) break;
      const ssize_t done = ::writev(fd, at, static_cast<int>(count));
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) return done < 0 ? errno : EIO;
      std::size_t written = static_cast<std::size_t>(done);
      // With pieces of 5, 0 and 8 bytes and 7 written, the first two are passed and the third goes
      // on from byte 2 with 6 left.
      while (count > 0 && written >= at->iov_len) {
        written -= at->iov_len;
        ++at, --count;
      }
      if (count > 0) {
        at->iov_base = static_cast<char*>(at->iov_base) + written;
        at->iov_len -= written;
      }
    }
  }
  return 0;
}

}  // namespace korvel
