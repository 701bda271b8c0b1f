// same_bytes: whether a file already holds exactly the bytes an output
// would get, so that a writer can leave it as it is and its time stamps
// tell what changed. The file is read to its end: one that holds more
// bytes, even bytes added while it was compared, is not the same.
#ifndef KORVEL_COMMON_SAME_BYTES_H_
#define KORVEL_COMMON_SAME_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

namespace korvel {

// Compares the file open as `fd` (which stays the caller's), from where it
// is read next, with bytes handed over piece by piece. The file is read in
// chunks whatever the pieces' sizes, so that many small pieces cost no
// read each. Any doubt (a read error, a file that ends early) counts as a
// difference.
class SameBytes {
 public:
  // `fd` -1 stands for no file: it differs from the start. With the
  // `total` of all the pieces known, the last read asks for one byte more,
  // so that a file that ends there needs no read of its own to show it.
  explicit SameBytes(int fd, std::uint64_t total = unknown)
      : fd_(fd), total_(total), differs_(fd < 0) {}
  static constexpr std::uint64_t unknown =
      std::numeric_limits<std::uint64_t>::max();

  // Compares the next piece; nothing more is read after a difference.
  void compare(std::string_view piece);
  // Whether a difference has been found so far.
  bool differs() const { return differs_; }
  // Reads on past the pieces compared: true when the file ends there and
  // held exactly them.
  bool same_to_end();

 private:
  // Reads the next chunk into the buffer, which must hold no bytes left
  // to compare; false when the file has none or cannot be read.
  bool refill(std::size_t piece);

  int fd_;
  std::uint64_t total_;
  std::uint64_t read_ = 0;  // bytes read from the file
  bool differs_;
  bool at_end_ = false;  // a read came back short: the file ended there
  std::size_t capacity_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // the bytes read and not yet compared
  std::size_t end_ = 0;
};

}  // namespace korvel

#endif  // KORVEL_COMMON_SAME_BYTES_H_
