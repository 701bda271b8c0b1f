#include "common/source_position.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "common/run_end.h"
#include "common/text.h"

namespace korvel {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `number`, which std::from_chars found outside the float range,
// lies above it rather than below it: whether its decimal exponent is
// positive.
bool above_float_range(std::string_view number) {
  std::size_t i = 0;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
  std::int64_t exponent = 0;
  bool significant = false;
  std::int64_t integer_digits = 0;
  for (; i < number.size() && is_digit(number[i]); ++i) {
    if (number[i] != '0') significant = true;
    if (significant) ++integer_digits;
  }
  if (significant) {
    exponent = integer_digits - 1;
  } else if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && number[i] == '0'; ++i) --exponent;
    if (i == number.size() || !is_digit(number[i])) return false;
    --exponent;
  } else {
    return false;
  }
  std::size_t e = number.find_first_of("eE");
  if (e == std::string_view::npos) return exponent > 0;
  i = e + 1;
  bool negative = number[i] == '-';
  if (number[i] == '+' || number[i] == '-') ++i;
  std::int64_t written = 0;
  for (; i < number.size(); ++i) {
    if (written < 1000000000) written = written * 10 + (number[i] - '0');
  }
  return exponent + (negative ? -written : written) > 0;
}

}  // namespace

SourcePosition position_at(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, offset);
  const std::size_t line_start = before.rfind('\n') + 1;  // 0 for none
  return {1 + std::count(before.begin(), before.end(), '\n'),
          static_cast<long long>(before.size() - line_start) + 1};
}

std::string quoted(std::string_view bytes, std::size_t longest) {
  std::string text = "'";
  for (char c : bytes.substr(0, longest)) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else if (c == '\r') {
      text += "\\r";
    } else if (u < 0x20 || u == 0x7f) {
      text += format("\\x%02X", u);
    } else {
      text += c;
    }
  }
  if (bytes.size() > longest) text += "...";
  return text + "'";
}

std::string position_line(std::string_view program, std::string_view file,
                          SourcePosition at, std::string_view what) {
  std::string line(program);
  line.append(": ").append(file);
  line += format(":%lld:%lld: ", at.line, at.column);
  line.append(what).push_back('\n');
  return line;
}

bool beyond_float_range(std::string_view number) {
  std::string_view digits = number;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  float value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc::result_out_of_range && above_float_range(number);
}

}  // namespace korvel
