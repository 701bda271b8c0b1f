#include "common/count.h"

#include <limits>

namespace korvel {

std::optional<std::int32_t> decimal_count(std::string_view digits,
                                          bool negative) {
  const std::int64_t limit =
      std::int64_t{std::numeric_limits<std::int32_t>::max()} + negative;
  std::int64_t magnitude = 0;
  for (char digit : digits) {
    magnitude = magnitude * 10 + (digit - '0');
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace korvel
