// image_check: whether a frame's image is complete. A PNG is complete when
// it begins with the PNG signature and its chunks, each a 4-byte length, a
// 4-byte type, the data and a 4-byte CRC, follow one another to the file's
// end exactly, the last of them IEND; an image of another format when it is
// not empty. Only the chunks' headers are read, so an image of any size is
// checked in a few reads.
#ifndef KORVEL_STATUS_IMAGE_CHECK_H_
#define KORVEL_STATUS_IMAGE_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace korvel {

// Reads up to `size` bytes at `offset` into `buffer`; returns how many it
// read (fewer only at the end of the file), or -1 on a read error.
using ReadAt = std::function<long long(std::uint64_t offset, char* buffer,
                                       std::size_t size)>;

// Why a PNG of `size` bytes, read through `read_at`, is not complete, as
// the end of a sentence that begins with its name: "is empty", "has no PNG
// signature", "is cut short (12288 bytes, no IEND)", "has a chunk length of
// 4294967295 at byte 33, more than a PNG's 2147483647", "has 5 bytes after
// its IEND chunk", "cannot be read: REASON"; "" when it is complete.
std::string png_fault(std::uint64_t size, const ReadAt& read_at);

// Same as above for a PNG held whole. Tests use it.
std::string png_fault(std::string_view bytes);

// Whether `name` is a PNG's: its last extension is .png in any case.
bool is_png_name(std::string_view name);

}  // namespace korvel

#endif  // KORVEL_STATUS_IMAGE_CHECK_H_
