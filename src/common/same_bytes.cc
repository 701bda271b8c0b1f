#include "common/same_bytes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvel {

namespace {

// The most read at once; a smaller piece takes a buffer of its own size.
constexpr std::size_t chunk = 256 * 1024;

}  // namespace

void SameBytes::compare(std::string_view piece) {
  if (differs_ || piece.empty()) return;
  const bool last = total_ != unknown && piece.size() == total_ - compared_;
  const std::size_t wanted = std::min(piece.size(), chunk) + 1;
  if (capacity_ < wanted) {
    buffer_.reset(new char[wanted]);
    capacity_ = wanted;
  }
  while (!piece.empty()) {
    std::size_t want = std::min(piece.size(), capacity_ - 1);
    if (last && want == piece.size()) ++want;
    ssize_t got = ::read(fd_, buffer_.get(), want);
    if (got < 0 && errno == EINTR) continue;
    const std::size_t length = static_cast<std::size_t>(got);
    if (got <= 0 || length > piece.size() ||
        std::memcmp(buffer_.get(), piece.data(), length) != 0) {
      differs_ = true;
      return;
    }
    // A regular file gives less than asked only where it ends.
    at_end_ = length < want;
    piece.remove_prefix(length);
    compared_ += length;
  }
}

bool SameBytes::same_to_end() {
  if (differs_) return false;
  if (at_end_) return true;
  char byte;
  ssize_t got;
  while ((got = ::read(fd_, &byte, 1)) < 0 && errno == EINTR) {
  }
  differs_ = got != 0;
  return !differs_;
}

}  // namespace korvel
