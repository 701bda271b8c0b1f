#include "common/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace korvel {

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  int size = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, again);
  va_end(again);
  return text;
}

std::string file_error_line(std::string_view name, int error,
                            std::string_view program) {
  // "%s: %s: %s\n", joined so that a NUL byte in the name stays.
  std::string line(program);
  line += ": ";
  line.append(name);
  return line + ": " + std::strerror(error) + "\n";
}

bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (fold_case(a[k]) != fold_case(b[k])) return false;
  }
  return true;
}

std::string folded(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = fold_case(c);
  return result;
}

std::string raised(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = raise_case(c);
  return result;
}

}  // namespace korvel
