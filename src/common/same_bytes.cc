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

bool SameBytes::refill(std::size_t piece) {
  if (at_end_) return false;
  // With the total known, up to the bytes still to come and one more to
  // see the end; else no more than the piece, as a file that seems to end
  // there may still grow before same_to_end() looks.
  const std::size_t want =
      total_ == unknown ? std::min(piece, chunk)
                        : static_cast<std::size_t>(std::min<std::uint64_t>(
                              total_ - std::min(read_, total_), chunk)) +
                              1;
  if (capacity_ < want) {
    buffer_.reset(new char[want]);
    capacity_ = want;
  }
  ssize_t got;
  while ((got = ::read(fd_, buffer_.get(), want)) < 0 && errno == EINTR) {
  }
  if (got <= 0) return false;
  // A regular file gives less than asked only where it ends.
  at_end_ = static_cast<std::size_t>(got) < want;
  read_ += static_cast<std::uint64_t>(got);
  begin_ = 0;
  end_ = static_cast<std::size_t>(got);
  return true;
}

void SameBytes::compare(std::string_view piece) {
  while (!differs_ && !piece.empty()) {
    if (begin_ == end_ && !refill(piece.size())) {
      differs_ = true;
      return;
    }
    const std::size_t length = std::min(piece.size(), end_ - begin_);
    if (std::memcmp(buffer_.get() + begin_, piece.data(), length) != 0) {
      differs_ = true;
      return;
    }
    begin_ += length;
    piece.remove_prefix(length);
  }
}

bool SameBytes::same_to_end() {
  if (differs_) return false;
  if (begin_ != end_) return differs_ = true, false;
  if (at_end_) return true;
  char byte;
  ssize_t got;
  while ((got = ::read(fd_, &byte, 1)) < 0 && errno == EINTR) {
  }
  differs_ = got != 0;
  return !differs_;
}

}  // namespace korvel
