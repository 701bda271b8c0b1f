// value_text: the exact decimal text of a value, as every scene file holds
// it: "%.3f" of the 32-bit value itself, not of a rounded double.
#ifndef KORVEL_VALUE_TEXT_H_
#define KORVEL_VALUE_TEXT_H_

#include <cstddef>
#include <string>

// The longest value text and more: 39 integer digits of the largest float,
// a sign, the point and three decimals take 44 bytes.
inline constexpr std::size_t max_value_text = 48;

// Writes the value text of `value` at `out`, which has room for
// max_value_text bytes, and returns its length: '-' for a value below zero
// (none for zero, negative zero included), every integer digit exactly, a
// point and three decimals of the exact value rounded to the nearest
// thousandth, a tie away from zero.
std::size_t write_value_text(float value, char* out);

// Appends the value text of `value` to `text`.
void append_value_text(float value, std::string& text);

#endif  // KORVEL_VALUE_TEXT_H_
