#include "status/image_check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "common/output_template.h"
#include "common/text.h"

namespace korvel {

namespace {

constexpr char png_signature[] = "\x89PNG\r\n\x1a\n";
constexpr std::size_t signature_size = 8;
// A chunk's length, type and CRC.
constexpr std::uint64_t chunk_overhead = 12;
// The PNG format's largest chunk length.
constexpr std::uint32_t largest_chunk = 0x7fffffff;
// The bytes read at once: a small image is read in one call, a large one a
// window at each chunk header that lies beyond the window before.
constexpr std::size_t window_size = 64 * 1024;

std::uint32_t big_endian(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 |
         static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The bytes of the file seen through one window, read again where a
// header lies beyond it.
class Window {
 public:
  Window(std::uint64_t size, const ReadAt& read_at)
      : size_(size),
        read_at_(read_at),
        capacity_(static_cast<std::size_t>(
            std::min<std::uint64_t>(size, window_size))),
        bytes_(new char[capacity_]) {}

  // Points `out` at the `count` bytes at `offset`, which lie inside the
  // file; false, with errno, when they cannot be read.
  bool at(std::uint64_t offset, std::size_t count, const unsigned char*& out) {
    if (offset < start_ || offset + count > start_ + held_) {
      const std::size_t want = static_cast<std::size_t>(
          std::min<std::uint64_t>(capacity_, size_ - offset));
      const long long got = read_at_(offset, bytes_.get(), want);
      if (got < 0) return false;
      start_ = offset;
      held_ = static_cast<std::size_t>(got);
      if (held_ < count) {
        errno = 0;  // the file got shorter while it was read
        return false;
      }
    }
    out = reinterpret_cast<const unsigned char*>(bytes_.get()) +
          (offset - start_);
    return true;
  }

 private:
  std::uint64_t size_;
  const ReadAt& read_at_;
  std::size_t capacity_;
  std::unique_ptr<char[]> bytes_;
  std::uint64_t start_ = 0;
  std::size_t held_ = 0;
};

std::string cut_short(std::uint64_t size) {
  return format("is cut short (%llu bytes, no IEND)",
                static_cast<unsigned long long>(size));
}

std::string read_fault() {
  return errno == 0 ? std::string("changed while it was read")
                    : std::string("cannot be read: ") + std::strerror(errno);
}

}  // namespace

std::string png_fault(std::uint64_t size, const ReadAt& read_at) {
  if (size == 0) return "is empty";
  Window window(size, read_at);
  const unsigned char* bytes = nullptr;
  const std::size_t head =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, signature_size));
  if (!window.at(0, head, bytes)) return read_fault();
  if (std::memcmp(bytes, png_signature, head) != 0) {
    return "has no PNG signature";
  }
  if (size < signature_size) return cut_short(size);
  // Offsets stay below the size, itself below 2^63, and a length adds at
  // most 2^31 + 12, so no sum below wraps.
  for (std::uint64_t offset = signature_size; offset < size;) {
    if (size - offset < chunk_overhead) return cut_short(size);
    if (!window.at(offset, 8, bytes)) return read_fault();
    const std::uint32_t length = big_endian(bytes);
    if (length > largest_chunk) {
      return format(
          "has a chunk length of %lu at byte %llu, more than a "
          "PNG's %lu",
          static_cast<unsigned long>(length),
          static_cast<unsigned long long>(offset),
          static_cast<unsigned long>(largest_chunk));
    }
    const std::uint64_t end = offset + chunk_overhead + length;
    if (end > size) return cut_short(size);
    if (std::memcmp(bytes + 4, "IEND", 4) == 0) {
      if (end == size) return "";
      return format("has %llu bytes after its IEND chunk",
                    static_cast<unsigned long long>(size - end));
    }
    offset = end;
  }
  return cut_short(size);
}

std::string png_fault(std::string_view bytes) {
  return png_fault(
      bytes.size(),
      [&](std::uint64_t offset, char* buffer, std::size_t size) -> long long {
        if (offset >= bytes.size()) return 0;
        const std::size_t count =
            std::min<std::size_t>(size, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, count);
        return static_cast<long long>(count);
      });
}

bool is_png_name(std::string_view name) {
  const std::size_t dot = extension_start(name);
  return dot != name.size() && same_folded(name.substr(dot), ".png");
}

}  // namespace korvel
