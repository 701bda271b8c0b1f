// PNG files made by hand for the tests of korvel-status: a signature, then
// chunks whose lengths and types are as given. The CRCs are left zero, as
// korvel-status reads only the chunks' headers.
#ifndef KORVEL_TESTS_STATUS_PNG_BYTES_H_
#define KORVEL_TESTS_STATUS_PNG_BYTES_H_

#include <cstdint>
#include <string>

namespace korvel {

inline const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

// A chunk of `type` whose length field says `length` and whose data is
// `data_size` bytes (the length's own unless given).
inline std::string png_chunk(const char* type, std::uint32_t length,
                             std::uint64_t data_size = UINT64_MAX) {
  std::string chunk;
  for (int shift = 24; shift >= 0; shift -= 8) {
    chunk += static_cast<char>((length >> shift) & 0xff);
  }
  chunk += type;
  chunk.append(data_size == UINT64_MAX ? length : data_size, 'd');
  chunk.append(4, '\0');
  return chunk;
}

// A complete PNG of 67 bytes: the signature (8), IHDR (25), an IDAT of 10
// bytes (22) and IEND (12).
inline std::string small_png() {
  return kPngSignature + png_chunk("IHDR", 13) + png_chunk("IDAT", 10) +
         png_chunk("IEND", 0);
}

}  // namespace korvel

#endif  // KORVEL_TESTS_STATUS_PNG_BYTES_H_
