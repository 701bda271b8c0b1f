/*
 * Reads a run of digits under a limit set by the caller, and builds the signed 32-bit count on
 * that.
 */
#include "common/count.h"

#include <limits>

namespace korvel {

CountDigits read_count_digits(std::string_view text, std::uint64_t largest) {
  CountDigits count;
  for (; count.length < text.size(); ++count.length) {
    const char c = text[count.length];
    if (c < '0' || c > '9') break;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Digits beyond the limit still count towards length.
    if (count.beyond) continue;
    // Tested before multiplying, so nothing overflows: with largest 2147483647, 214748364 can take
    // a 7 but not an 8.
    if (count.number > largest / 10 ||
        (count.number == largest / 10 && digit > largest % 10)) {
      count.number = largest;
      count.beyond = true;
    } else {
      count.number = count.number * 10 + digit;
    }
  }
  return count;
}

std::optional<std::int32_t> read_count(std::string_view digits, bool negative) {
  // A negative count may reach 2147483648, one more than a positive one.
  const std::uint64_t largest =
      std::uint64_t{std::numeric_limits<std::int32_t>::max()} + negative;
  const CountDigits count = read_count_digits(digits, largest);
  if (count.beyond) return std::nullopt;
  const std::int64_t magnitude = static_cast<std::int64_t>(count.number);
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace korvel
