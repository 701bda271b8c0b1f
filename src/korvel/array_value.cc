/*
 * The slower readers behind the header's inline ones: both note the position before the value's
 * first byte, so a failure can point `bad` at where the value began, not where reading stopped.
 */
#include "korvel/array_value.h"

#include <string_view>

#include "common/quoted_text.h"

namespace korvel {

void append_word(Input& in, std::string& text) {
  for (int n = 0;; ++n) {
    const int c = in.peek();
    if (c < 0 || c == '#' || is_space(c)) return;
    // Tested after the word's end, so a word of exactly 20 bytes gets no dots.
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
  if (read_quoted_text(in, QuotedBytes::as_meant,
                       [&](int c) { text.push_back(static_cast<char>(c)); })) {
    return true;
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
  const NumberScan scan = scan_number(in, BareExponent::dropped);
  if (scan.length == 0) {
    bad.at = at;
    bad.next = in.peek();
    bad.found = in.end_token();
    append_word(in, bad.found);
    return std::nullopt;
  }
  // For "1.5e+" the token holds five bytes but scan.length is 3, so only "1.5" is converted.
  const std::string_view number = in.end_token().substr(0, scan.length);
  float value;
  const FloatFit fit = read_float(number, value);
  if (fit == FloatFit::fits) return value;
  // `bad.next` keeps its old value here: the number itself failed, not the byte after it.
  bad.at = at;
  bad.found = number;
  if (fit == FloatFit::beyond_range) bad.too_large = true;
  return std::nullopt;
}

}  // namespace korvel
