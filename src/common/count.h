// count: the digits of a count, read once for every count of both
// programs: korvel's C value, the array file's row counts and the numbers
// of a frame list, the frame count and the key frames of a key file. Each
// caller skips its own blanks and sign and decides what no digits at all,
// or a number too large, mean.
#ifndef KORVEL_COMMON_COUNT_H_
#define KORVEL_COMMON_COUNT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel {

// The decimal digits at the start of a text, as read_count_digits finds
// them.
struct CountDigits {
  std::size_t length = 0;    // how many digits there are
  std::uint64_t number = 0;  // the number they make, at most `largest`
  bool beyond = false;       // whether they make more than `largest`
};

// Reads the decimal digits at the start of `text`, leading zeros allowed,
// up to its first other byte. A number larger than `largest` reads as
// `largest`, with `beyond` set.
CountDigits read_count_digits(std::string_view text, std::uint64_t largest);

// Returns the number that the decimal `digits` make, negated when
// `negative`, or nothing when it lies outside the 32-bit signed range.
// Leading zeros are allowed; no digits at all read as 0.
std::optional<std::int32_t> read_count(std::string_view digits, bool negative);

}  // namespace korvel

#endif  // KORVEL_COMMON_COUNT_H_
