/*
 * Decides how many components a group's columns make, and writes a vector as scene text or as the
 * note on an unread reference.
 */
#include "korvel/vector_columns.h"

#include <cstring>

namespace korvel {

namespace {

constexpr char component_letters[max_components] = {'x', 'y', 'z', 'w'};

}  // namespace

std::size_t vector_size(const std::array<bool, max_components>& present) {
  if (!present[0] || !present[1]) return 0;
  // With x, y and w but no z the size is 2, and w is left out.
  if (!present[2]) return 2;
  return present[3] ? 4 : 3;
}

std::size_t write_vector_text(const float* components, std::size_t count,
                              int decimals, char* out) {
  char* at = out;
  *at++ = '<';
  for (std::size_t c = 0; c < count; ++c) {
    if (c > 0) {
      std::memcpy(at, ", ", 2);
      at += 2;
    }
    at += write_value_text(components[c], decimals, at);
  }
  *at++ = '>';
  // No NUL is added, so the returned length alone marks the end.
  return static_cast<std::size_t>(at - out);
}

std::string vectors_note(std::string_view name, std::size_t count) {
  std::string text = "; --vectors reads it as <";
  for (std::size_t c = 0; c < count; ++c) {
    if (c > 0) text += ", ";
    text.append(name) += '.';
    text += component_letters[c];
  }
  return text + ">";
}

}  // namespace korvel
