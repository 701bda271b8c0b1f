// decimal_count: the digits of a count (the C value, a row count) as a
// 32-bit signed integer. Each caller skips its own blanks and sign and
// decides what no digits at all mean.
#ifndef KORVEL_COMMON_COUNT_H_
#define KORVEL_COMMON_COUNT_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel {

// Returns the number that the decimal `digits` make, negated when
// `negative`, or nothing when it lies outside the 32-bit signed range.
// Leading zeros are allowed.
std::optional<std::int32_t> decimal_count(std::string_view digits,
                                          bool negative);

}  // namespace korvel

#endif  // KORVEL_COMMON_COUNT_H_
