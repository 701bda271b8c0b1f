// vector_columns: the columns NAME.x, NAME.y, NAME.z and NAME.w of the
// array file, which --vectors reads as the one variable NAME, written into
// the scene files as POV-Ray's vector <x, y, z>: the component that a
// header name stands for, how many components a group's columns give, the
// text of a vector, and the note on an unread reference that --vectors
// would read as a vector.
#ifndef KORVEL_KORVEL_VECTOR_COLUMNS_H_
#define KORVEL_KORVEL_VECTOR_COLUMNS_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/value_text.h"

namespace korvel {

// The longest name of a variable read as a vector: a component's column
// adds two bytes and stays within the 19 that a name keeps.
inline constexpr std::size_t max_vector_name_length = 17;

// The components of a vector, x, y, z and w, in this order.
inline constexpr std::size_t max_components = 4;

// The component that the header name `name` stands for: 0 to 3 for 1 to
// max_vector_name_length bytes, then ".x", ".y", ".z" or ".w" (the letter
// in either case); -1 for any other name. The variable it belongs to is
// named by the bytes before the '.'.
inline int vector_component(std::string_view name) {
  const std::size_t n = name.size();
  if (n < 3 || n > max_vector_name_length + 2 || name[n - 2] != '.') return -1;
  switch (name[n - 1]) {
    case 'x':
    case 'X':
      return 0;
    case 'y':
    case 'Y':
      return 1;
    case 'z':
    case 'Z':
      return 2;
    case 'w':
    case 'W':
      return 3;
    default:
      return -1;
  }
}

// How many components the columns `present` of one group give a vector
// (present[c] for component c): 2 for x and y, 3 with z as well, 4 with z
// and w; w without z is not one. 0 without both x and y.
std::size_t vector_size(const std::array<bool, max_components>& present);

// The most bytes of a vector's text, and room for the last component's
// value text to be written.
inline constexpr std::size_t max_vector_text =
    2 + max_components * (max_value_text + 2);

// Writes the text of the vector of `count` components (2 to 4) at `out`,
// which has room for max_vector_text bytes, and returns its length: '<',
// each component's value text with `decimals` decimals, ", " between them,
// then '>'.
std::size_t write_vector_text(const float* components, std::size_t count,
                              int decimals, char* out);

// What the line of an unread reference `name` adds when --vectors would
// read it as a vector of `count` components:
// "; --vectors reads it as <NAME.x, NAME.y>".
std::string vectors_note(std::string_view name, std::size_t count);

}  // namespace korvel

#endif  // KORVEL_KORVEL_VECTOR_COLUMNS_H_
