// same_bytes: a file compared with bytes handed over in pieces of any size.
#include "common/same_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "test_util.h"

namespace korvel {

namespace {

// Compares `file` with `bytes` cut into pieces of `piece` bytes, the total
// told or not.
bool same_in_pieces(const std::string& file, const std::string& bytes,
                    std::size_t piece, bool total_known) {
  write_file("f.dat", file);
  const int fd = ::open("f.dat", O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  SameBytes same(fd, total_known ? bytes.size() : SameBytes::unknown);
  // substr clamps the last piece: 614407 bytes in pieces of 300000 arrive as 300000, 300000 and
  // 14407.
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    same.compare(std::string_view(bytes).substr(at, piece));
  }
  // Asked while the descriptor is still open and after the last piece, since a file with one byte
  // more matches every piece and differs only in its end.
  const bool result = same.same_to_end();
  ::close(fd);
  return result;
}

TEST(SameBytesTest, PiecesOfAnySizeAgainstTheFile) {
  ScopedTempDir dir;
  std::string bytes(600 * 1024 + 7, '\0');
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    // The pattern repeats every 251 bytes, which divides no power of two, so data compared at an
    // offset wrong by 4096 would not match.
    bytes[k] = static_cast<char>(k * 131 % 251);
  }
  std::string late = bytes;
  // Flipping the lowest bit guarantees a different byte while the length stays equal.
  late[late.size() - 2] ^= 1;
  std::string early = bytes;
  early[3] ^= 1;
  struct Case {
    const char* what;
    std::string file;
    bool same;
  };
  const Case cases[] = {
      {"the same bytes", bytes, true},
      {"a byte changed near the end", late, false},
      {"a byte changed at the start", early, false},
      {"a byte more", bytes + "x", false},
      {"a byte fewer", bytes.substr(0, bytes.size() - 1), false},
      {"an empty file", "", false},
  };
  for (const Case& c : cases) {
    // The sizes run from single bytes to 1 << 20, which exceeds the whole text and hands it over
    // in one piece.
    for (const std::size_t piece : {1, 7, 4096, 300000, 1 << 20}) {
      for (const bool total_known : {true, false}) {
        SCOPED_TRACE(std::string(c.what) + ", pieces of " +
                     std::to_string(piece) +
                     (total_known ? ", total known" : ", total unknown"));
        // With single bytes and no total, only the empty file is still compared.
        if (piece == 1 && c.file.size() > 4096 && !total_known) continue;
        EXPECT_EQ(c.same, same_in_pieces(c.file, bytes, piece, total_known));
      }
    }
  }
}

}  // namespace

}  // namespace korvel
