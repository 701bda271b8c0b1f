/*
 * Builds the texts of messages and changes ASCII case. A failed print passes down one chain:
 * print_on_standard_output hands errno to standard_output_line, which has file_error_line join the
 * parts. The case functions go byte by byte, so bytes outside A-Z and a-z stay as they are.
 */
#include "common/text.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace korvel {

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  // The measuring call uses up `args`, so the second pass needs its own copy.
  va_copy(again, args);
  int size = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  // The extra byte is for the NUL, which lands on the string's own terminator.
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

std::string standard_output_line(int error, std::string_view program) {
  return file_error_line("standard output", error ? error : EIO, program);
}

std::string print_on_standard_output(std::ostream& out, std::string_view text,
                                     std::string_view program) {
  // Cleared so that an older errno is not reported; if it stays 0, the line says EIO.
  errno = 0;
  if (out.write(text.data(), static_cast<std::streamsize>(text.size())) &&
      out.flush()) {
    return "";
  }
  return standard_output_line(errno, program);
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
