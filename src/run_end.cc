/*
 * Builds message texts as strings, from a printf format or by joining a file's name and an errno's
 * reason.
 */
#include "run_end.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // Measuring uses up `args`, so the printing pass needs its own copy.
  va_list again;
  va_copy(again, args);
  int size = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  // `size` leaves out the closing NUL, hence the + 1; a negative size, an error, gives an empty
  // text.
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
