#include "korvel/array_value.h"

#include <charconv>
#include <string_view>
#include <system_error>

namespace korvel {

void append_word(Input& in, std::string& text) {
  for (int n = 0;; ++n) {
    const int c = in.peek();
    if (c < 0 || c == '#' || is_space(c)) return;
    if (n == 20) {
      text += "...";
      return;
    }
    text += static_cast<char>(c);
    in.advance();
  }
}

bool read_text(Input& in, std::string& text, BadValue& bad) {
  const SourcePosition at = in.position();
  text.clear();
  in.advance();
  for (;;) {
    int c = in.peek();
    if (c == '"') {
      in.advance();
      return true;
    }
    if (c < 0 || c == '\n') break;
    in.advance();
    if (c == '\\') {
      const int next = in.peek();
      if (next == '"' || next == '\\') {
        c = next;
        in.advance();
      }
    } else if (c == '\r' && in.peek() == '\n') {
      break;
    }
    text.push_back(static_cast<char>(c));
  }
  bad.at = at;
  bad.found.clear();
  bad.next = in.peek();
  bad.too_large = false;
  bad.open_text = true;
  return false;
}

std::optional<float> read_plain_value(Input& in, BadValue& bad) {
  in.skip_spaces();
  const SourcePosition at = in.position();
  in.start_token();
  std::size_t length = 0;
  int c = in.peek();
  auto take = [&] {
    in.advance();
    ++length;
    c = in.peek();
  };
  if (c == '+' || c == '-') take();
  bool digits = false;
  while (is_digit(c)) {
    digits = true;
    take();
  }
  if (c == '.') {
    take();
    while (is_digit(c)) {
      digits = true;
      take();
    }
  }
  if (!digits) {
    bad.at = at;
    bad.found = in.end_token();
    bad.next = c;
    append_word(in, bad.found);
    return std::nullopt;
  }
  std::size_t number_length = length;
  if (c == 'e' || c == 'E') {
    take();
    if (c == '+' || c == '-') take();
    if (is_digit(c)) {
      while (is_digit(c)) take();
      number_length = length;
    }
  }
  std::string_view number = in.end_token().substr(0, number_length);
  std::string_view digits_text = number;
  if (digits_text.front() == '+') digits_text.remove_prefix(1);
  float value = 0;
  auto [ptr, ec] = std::from_chars(
      digits_text.data(), digits_text.data() + digits_text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    if (!beyond_float_range(number)) {
      return number.front() == '-' ? -0.0f : 0.0f;
    }
    bad.at = at;
    bad.found = number;
    bad.too_large = true;
    return std::nullopt;
  }
  if (ec != std::errc() || ptr != digits_text.data() + digits_text.size()) {
    bad.at = at;
    bad.found = number;
    return std::nullopt;
  }
  return value;
}

}  // namespace korvel
