// The completeness of an image: PNGs cut at every kind of place, chunk
// lengths that lie, bytes after IEND, and which names are a PNG's.
#include "status/image_check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "png_bytes.h"

namespace korvel {
namespace {

// Checks png_fault, which names what is wrong with a PNG or gives an empty string, and
// is_png_name, which judges a name alone. The table feeds whole images as strings, most of them
// built from the chunks of png_bytes.h and then cut or extended. Two further tests use the form
// that takes a size and a read function, so that a failing read and a shrinking file can be staged
// without a disk.
struct PngCase {
  const char* what;
  std::string bytes;
  const char* fault;
};

// Must stand before kPngs, whose cases copy parts of it while the globals are set up in order. Its
// chunks start at byte 8 (IHDR), 33 (IDAT) and 55 (IEND), and it ends at 67; the cuts below are
// chosen from these offsets.
const std::string kPng = small_png();

// Builds 8 + 25 + 10 * 10012 + 12 = 100165 bytes. A cut at 70000 falls in the data of the seventh
// IDAT, which spans bytes 60105 to 70117.
std::string many_chunks() {
  std::string png = kPngSignature + png_chunk("IHDR", 13);
  for (int i = 0; i < 10; ++i) png += png_chunk("IDAT", 10000);
  return png + png_chunk("IEND", 0);
}

// A file that matches the signature as far as it goes is cut short, while one that differs in any
// byte has no signature, however short it is. With the length 0xffffffff the chunk at byte 33
// would end at 33 + 12 + 4294967295 = 4294967340, which in 32 bits wraps to 44, inside the 67
// bytes; so the length itself must be refused. An IEND counts only if its own length fits: one
// that claims 4 bytes and has none leaves the file cut.
const PngCase kPngs[] = {
    {"complete", kPng, ""},
    {"empty", "", "is empty"},
    {"part of the signature", kPng.substr(0, 5),
     "is cut short (5 bytes, no IEND)"},
    {"the signature alone", kPng.substr(0, 8),
     "is cut short (8 bytes, no IEND)"},
    {"cut inside IHDR's header", kPng.substr(0, 14),
     "is cut short (14 bytes, no IEND)"},
    {"cut inside IHDR's data", kPng.substr(0, 25),
     "is cut short (25 bytes, no IEND)"},
    {"cut after IHDR", kPng.substr(0, 33), "is cut short (33 bytes, no IEND)"},
    {"cut inside IDAT's header", kPng.substr(0, 40),
     "is cut short (40 bytes, no IEND)"},
    {"cut before IEND", kPng.substr(0, 55), "is cut short (55 bytes, no IEND)"},
    {"cut inside IEND", kPng.substr(0, 66), "is cut short (66 bytes, no IEND)"},
    {"another format", "GIF89a\x01\x00\x01\x00", "has no PNG signature"},
    {"a short file of another format", "GIF", "has no PNG signature"},
    {"a signature with a wrong byte", "\x89PNX\r\n\x1a\n",
     "has no PNG signature"},
    {"a chunk length that points past the end",
     kPngSignature + png_chunk("IHDR", 13) + png_chunk("IDAT", 1000, 10) +
         png_chunk("IEND", 0),
     "is cut short (67 bytes, no IEND)"},
    {"the largest chunk length, past the end",
     kPngSignature + png_chunk("IHDR", 13) + png_chunk("IDAT", 0x7fffffff, 10) +
         png_chunk("IEND", 0),
     "is cut short (67 bytes, no IEND)"},
    {"a chunk length beyond a PNG's, which would wrap 32 bits",
     kPngSignature + png_chunk("IHDR", 13) + png_chunk("IDAT", 0xffffffff, 10) +
         png_chunk("IEND", 0),
     "has a chunk length of 4294967295 at byte 33, more than a PNG's "
     "2147483647"},
    {"an IEND whose length lies",
     kPngSignature + png_chunk("IHDR", 13) + png_chunk("IEND", 4, 0),
     "is cut short (45 bytes, no IEND)"},
    {"chunks to the end, the last not IEND",
     kPngSignature + png_chunk("IHDR", 13) + png_chunk("IDAT", 10),
     "is cut short (55 bytes, no IEND)"},
    {"bytes after IEND", kPng + "xyz", "has 3 bytes after its IEND chunk"},
    {"a chunk after IEND", kPng + png_chunk("tEXt", 0),
     "has 12 bytes after its IEND chunk"},
    {"chunks beyond the first window, complete", many_chunks(), ""},
    {"chunks beyond the first window, cut", many_chunks().substr(0, 70000),
     "is cut short (70000 bytes, no IEND)"},
};

TEST(StatusImageCheckTest, APngIsCompleteWhenItsChunksEndWithIendAtItsEnd) {
  for (const PngCase& c : kPngs) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.fault, png_fault(c.bytes));
  }
}

TEST(StatusImageCheckTest, AReadErrorIsTold) {
  const std::string fault =
      png_fault(100, [](std::uint64_t, char*, std::size_t) -> long long {
        // The message takes its words from errno, so the reader must set it before it returns -1.
        errno = EIO;
        return -1;
      });
  EXPECT_EQ("cannot be read: Input/output error", fault);
}

TEST(StatusImageCheckTest, AFileThatGetsShorterWhileItIsReadIsTold) {
  const std::string fault = png_fault(
      1000, [](std::uint64_t offset, char* buffer, std::size_t) -> long long {
        // The size given is 1000, but nothing follows the first 8 bytes. A read of 0 before that
        // size is reached means the file shrank, which is told apart from one that was already
        // short.
        if (offset > 0) return 0;
        for (std::size_t i = 0; i < 8; ++i) buffer[i] = kPngSignature[i];
        return 8;
      });
  EXPECT_EQ("changed while it was read", fault);
}

TEST(StatusImageCheckTest, APngNameEndsInPngInAnyCase) {
  struct Case {
    const char* name;
    bool png;
  };
  // The ending is that of the whole path, so dir.png/a does not count, and something must stand
  // before the dot, so .png alone does not either.
  const Case cases[] = {
      {"a.png", true},      {"frames/0001.PNG", true}, {"a.Png", true},
      {"png", false},       {"a.png.tga", false},      {".png", false},
      {"dir.png/a", false}, {"a.pn", false},           {"a.tga", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.png, is_png_name(c.name));
  }
}

}  // namespace
}  // namespace korvel
