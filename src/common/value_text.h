// value_text: the exact decimal text of a value, as every scene file holds
// it: the 32-bit value itself with a given number of decimals ("%.3f" by
// default), not a rounded double.
#ifndef KORVEL_COMMON_VALUE_TEXT_H_
#define KORVEL_COMMON_VALUE_TEXT_H_

#include <cstddef>
#include <string>

namespace korvel {

// The decimals of a value text without an F option, and the most it takes.
inline constexpr int default_decimals = 3;
inline constexpr int max_decimals = 9;

// The longest value text and more: 39 integer digits of the largest float,
// a sign, the point and nine decimals take 50 bytes.
inline constexpr std::size_t max_value_text = 56;

// Writes the value text of `value` with `decimals` decimals (0 to 9) at
// `out`, which has room for max_value_text bytes, and returns its length:
// '-' for a value below zero, also one that rounds to zero (none for zero,
// negative zero included), every integer digit exactly, then, unless
// `decimals` is 0, a point and the decimals of the exact value rounded to
// the nearest unit of the last one, a tie away from zero.
std::size_t write_value_text(float value, int decimals, char* out);

// The same without the table path that three decimals take for a
// magnitude below 999.9995 (its gain is in the README's Performance
// section). Tests compare the two.
std::size_t write_value_text_general(float value, int decimals, char* out);

// The same with three decimals.
inline std::size_t write_value_text(float value, char* out) {
  return write_value_text(value, default_decimals, out);
}

// Appends the value text of `value` with `decimals` decimals to `text`.
void append_value_text(float value, int decimals, std::string& text);

// The same with three decimals.
inline void append_value_text(float value, std::string& text) {
  append_value_text(value, default_decimals, text);
}

}  // namespace korvel

#endif  // KORVEL_COMMON_VALUE_TEXT_H_
