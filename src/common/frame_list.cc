#include "common/frame_list.h"

#include <limits>
#include <utility>

#include "common/count.h"

namespace korvel {

namespace {

// Reads the decimal digits at the start of `text` into `number` and drops
// them; false when there are none.
bool read_number(std::string_view& text, std::int64_t& number) {
  const CountDigits digits =
      read_count_digits(text, std::numeric_limits<std::int64_t>::max());
  number = static_cast<std::int64_t>(digits.number);
  text.remove_prefix(digits.length);
  return digits.length > 0;
}

// Reads one item, which must take all of `item`.
std::optional<FrameRange> read_item(std::string_view item) {
  FrameRange range{0, 0, 1};
  if (!read_number(item, range.first)) return std::nullopt;
  range.last = range.first;
  if (!item.empty() && item[0] == '-') {
    item.remove_prefix(1);
    if (!read_number(item, range.last) || range.first > range.last) {
      return std::nullopt;
    }
    if (!item.empty() && item[0] == ':') {
      item.remove_prefix(1);
      if (!read_number(item, range.step) || range.step == 0) {
        return std::nullopt;
      }
    }
  }
  if (!item.empty()) return std::nullopt;
  return range;
}

}  // namespace

std::optional<std::vector<FrameRange>> read_frame_list(
    std::string_view list, std::string_view* bad_item) {
  std::vector<FrameRange> items;
  for (;;) {
    const std::size_t comma = list.find(',');
    std::optional<FrameRange> item = read_item(list.substr(0, comma));
    if (!item) {
      if (bad_item) *bad_item = list.substr(0, comma);
      return std::nullopt;
    }
    items.push_back(*item);
    if (comma == std::string_view::npos) return items;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace korvel
