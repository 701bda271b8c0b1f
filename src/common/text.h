// text: the texts every program's messages are made of: printf into a
// string, the line that names a file and the system's reason, ASCII case
// and the quoting of a text as korvel and korvel-keys write it.
#ifndef KORVEL_COMMON_TEXT_H_
#define KORVEL_COMMON_TEXT_H_

#include <iosfwd>
#include <string>
#include <string_view>

namespace korvel {

// printf into a std::string, for messages written with their formats
// verbatim. "%s" stops at a NUL byte: names that may hold one are joined
// as strings instead.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The standard-error line for a file that cannot be opened, read, written
// or renamed: "PROGRAM: NAME: REASON\n", REASON being strerror(error) and
// NAME the file as the run names it, joined whole.
std::string file_error_line(std::string_view name, int error,
                            std::string_view program);

// The standard-error line for a failure to write standard output:
// "PROGRAM: standard output: REASON\n", EIO where the stream left no errno.
std::string standard_output_line(int error, std::string_view program);

// Prints `text` on `out`, standard output, and flushes it. Returns "", or
// the standard_output_line of the failure when it cannot be written.
std::string print_on_standard_output(std::ostream& out, std::string_view text,
                                     std::string_view program);

// Returns `c` with A-Z folded to a-z.
constexpr char fold_case(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Returns `c` with a-z raised to A-Z.
constexpr char raise_case(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `a` and `b` are equal with A-Z folded.
bool same_folded(std::string_view a, std::string_view b);

// Returns `text` with A-Z folded to a-z.
std::string folded(std::string_view text);

// Returns `text` with a-z raised to A-Z.
std::string raised(std::string_view text);

}  // namespace korvel

#endif  // KORVEL_COMMON_TEXT_H_
