#include "array_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "decimal_count.h"
#include "run_end.h"
#include "variables.h"

namespace {

[[noreturn]] void fail(std::string text) {
  end_run(Status::failed, std::move(text));
}

bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Reads the decimal digits that begin at `p`, up to eight of them, as
// their number; returns how many there are, 8 for eight or more. The eight
// bytes from `p` must be readable.
int read_digit_word(const char* p, std::uint64_t& number) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  // A byte's high bit is set where it is no digit; bytes after the first
  // such one may be set wrongly, and are not looked at.
  const std::uint64_t other =
      ((word - ones * '0') | (word + ones * (0x80 - '9' - 1))) &
      (ones * 0x80);
  const int count = other ? std::countr_zero(other) / 8 : 8;
  if (count == 0 || count == 8) {
    number = 0;
    return count;
  }
  // The digits moved to the top bytes, as an eight-digit number with
  // leading zeros, then combined pairwise.
  std::uint64_t v = (word - ones * '0') << (8 * (8 - count));
  v = (v * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FFull;
  v = (v * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFFull;
  number = (v * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
  return count;
}

// The array text, read forward through one buffer: from memory whole, or
// from a file, which it closes, one chunk at a time. peek() without
// advance() is the one character of push-back that the format needs.
class Input {
 public:
  explicit Input(std::string_view text)
      : pos_(text.data()), end_(text.data() + text.size()) {}
  explicit Input(int fd) : fd_(fd), chunk_(new char[array_chunk_size]) {
    pos_ = end_ = chunk_.get();
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      file_size_ = static_cast<std::size_t>(st.st_size);
    }
  }
  ~Input() {
    if (fd_ >= 0) ::close(fd_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // How many bytes the input has left at most: what a regular file or the
  // text holds beyond the current byte, as far as known; 0 if unknown.
  std::size_t bytes_left() const {
    const std::size_t buffered = static_cast<std::size_t>(end_ - pos_);
    if (fd_ < 0) return buffered;
    return file_size_ > consumed_ ? file_size_ - consumed_ + buffered : 0;
  }

  // The next byte (0..255), or -1 at the end of the file.
  int peek() {
    if (pos_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(*pos_);
  }
  void advance() { ++pos_; }

  // Skips white space and comments. Returns false at the end of the file,
  // inside a comment too. The byte after a comment is only tested for white
  // space: a '#' there opens no comment.
  bool skip_gap() {
    for (;;) {
      int c = peek();
      if (c == '#') {
        advance();
        if (!skip_past('#')) return false;
        c = peek();
        if (c < 0) return false;
        if (!is_space(c)) return true;
      } else if (c < 0) {
        return false;
      } else if (!is_space(c)) {
        return true;
      }
      advance();
    }
  }

  void skip_spaces() {
    while (is_space(peek())) advance();
  }

  // The fast path of read_value: a value of the short plain form that
  // ends inside the buffer, read by read_short_value. Returns false,
  // having read nothing, for a value of any other form.
  bool read_short(float& value) {
    const char* p = pos_;
    while (p != end_ && is_space(static_cast<unsigned char>(*p))) ++p;
    if (end_ - p < 33) return false;
    const bool negative = *p == '-';
    p += *p == '+' || *p == '-';
    const std::size_t length = read_short_value(p, value);
    if (length == 0) return false;
    if (negative) value = -value;
    pos_ = p + length;
    return true;
  }

  // Marks the start of a token; end_token() returns the bytes advanced over
  // since, which may have spanned a refill.
  void start_token() {
    spilled_.clear();
    token_start_ = pos_;
    in_token_ = true;
  }
  std::string_view end_token() {
    in_token_ = false;
    if (spilled_.empty()) {
      return std::string_view(token_start_,
                              static_cast<std::size_t>(pos_ - token_start_));
    }
    spilled_.append(token_start_, pos_);
    return spilled_;
  }

 private:
  bool skip_past(char c) {
    for (;;) {
      const void* hit =
          std::memchr(pos_, c, static_cast<std::size_t>(end_ - pos_));
      if (hit) {
        pos_ = static_cast<const char*>(hit) + 1;
        return true;
      }
      pos_ = end_;
      if (!refill()) return false;
    }
  }

  bool refill() {
    if (fd_ < 0 || at_end_) return false;
    if (in_token_) spilled_.append(token_start_, end_);
    ssize_t got;
    do {
      got = ::read(fd_, chunk_.get(), array_chunk_size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) fail("Couldn't open array-file\n");
    consumed_ += static_cast<std::size_t>(got);
    pos_ = token_start_ = chunk_.get();
    end_ = pos_ + got;
    if (got == 0) at_end_ = true;
    return got > 0;
  }

  int fd_ = -1;
  std::size_t file_size_ = 0;  // of a regular file, 0 if unknown
  std::size_t consumed_ = 0;   // bytes read from the file so far
  std::unique_ptr<char[]> chunk_;
  const char* pos_;
  const char* end_;
  bool at_end_ = false;
  bool in_token_ = false;
  const char* token_start_ = nullptr;
  std::string spilled_;
};

// Whether the number written in `number` (a sign, digits with a point, an
// exponent with digits) lies above the float range rather than below it.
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

// Reads one value: white space, an optional sign, digits with an optional
// point (at least one digit), an optional exponent. An 'e' that no exponent
// digit follows is consumed with its sign and adds nothing. Returns nothing
// when no value stands there or it is too large for a float; a value too
// small for one is zero.
std::optional<float> read_value(Input& in) {
  float short_value;
  if (in.read_short(short_value)) return short_value;
  in.skip_spaces();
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
    in.end_token();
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
    if (above_float_range(number)) return std::nullopt;
    return number.front() == '-' ? -0.0f : 0.0f;
  }
  if (ec != std::errc() || ptr != digits_text.data() + digits_text.size()) {
    return std::nullopt;
  }
  return value;
}

// Reads a row count: white space, an optional sign, decimal digits. Returns
// nothing when no digit stands there or the count does not fit 32 bits.
std::optional<std::int32_t> read_row_count(Input& in) {
  in.skip_spaces();
  int c = in.peek();
  bool negative = c == '-';
  if (c == '+' || c == '-') {
    in.advance();
    c = in.peek();
  }
  if (!is_digit(c)) return std::nullopt;
  in.start_token();
  while (is_digit(in.peek())) in.advance();
  return decimal_count(in.end_token(), negative);
}

class ArrayReader {
 public:
  ArrayReader(Input& in, std::int32_t scene_count,
              const VariableTable& variables)
      : in_(in),
        scene_count_(scene_count),
        variables_(variables),
        seen_(variables.var_count(), false),
        unseen_count_(variables.var_count()) {
    values_.columns.resize(variables.var_count());
  }

  ValueTable read() {
    do {
      read_group();
    } while (unseen_count_ > 0);
    return std::move(values_);
  }

 private:
  void read_group() {
    if (!in_.skip_gap()) unexpected_end();
    read_header();
    std::optional<std::int32_t> row_count = read_row_count(in_);
    if (!row_count) fail(matched_listing() + "\nCouldn't read array size\n");
    if (*row_count < 1) {
      fail(matched_listing() + "\nArray size can't be < 1 !\n");
    }
    std::optional<std::size_t> first = first_matched_variable();
    if (first && *row_count < scene_count_) {
      fail(format("%d < %d\n", *row_count, scene_count_) + "Variable  " +
           variables_.name(*first) +
           "  doesn't have requested number of values\n");
    }
    reserve_columns(*row_count);
    for (std::int32_t r = 0; r < *row_count; ++r) {
      if (!in_.skip_gap()) {
        fail("Variable " +
             (first ? variables_.name(*first) : header_names_[0]) +
             format(": %d values still unread\n", *row_count - r) +
             "Unexpected end of file\n");
      }
      read_row(r);
    }
  }

  // Gives each matched column room for the values it will take from this
  // group, so that it grows once: as many rows as the group has and the
  // scenes need, but no more than the rest of the input can hold at two
  // bytes a value (64 when the input's size is unknown), so that a row
  // count that the file does not bear out reserves no more memory than the
  // file's size.
  void reserve_columns(std::int32_t row_count) {
    std::size_t room = static_cast<std::size_t>(
        std::max(0, std::min(row_count, scene_count_)));
    const std::size_t left = in_.bytes_left();
    const std::size_t can_hold = left > 0 ? left / (2 * column_count_) + 1 : 64;
    room = std::min(room, can_hold);
    for (const std::optional<std::size_t>& v : column_variables_) {
      if (v && values_.columns[*v].capacity() < room) {
        values_.columns[*v].reserve(room);
      }
    }
  }

  // Reads names up to the ',' and matches each as soon as it is complete.
  void read_header() {
    column_count_ = 0;
    column_variables_.clear();
    for (;;) {
      if (header_names_.size() == column_count_) header_names_.emplace_back();
      std::string& name = header_names_[column_count_];
      name.clear();
      int c;
      for (;;) {
        c = in_.peek();
        if (c < 0) unexpected_end();
        in_.advance();
        if (c == '/' || c == ',') break;
        if (name.size() == max_header_name_length) {
          fail(name + "\nVariable name too long\n");
        }
        name.push_back(static_cast<char>(c));
      }
      std::optional<std::size_t> v = variables_.find_variable(name);
      if (v && !seen_[*v]) {
        seen_[*v] = true;
        --unseen_count_;
      }
      column_variables_.push_back(v);
      ++column_count_;
      if (c == ',') return;
    }
  }

  void read_row(std::int32_t r) {
    for (std::size_t j = 0; j < column_count_; ++j) {
      std::optional<float> value = read_value(in_);
      if (!value) {
        fail(header_names_[j] + format("[%d]\n", r) + "Couldn't read value!\n");
      }
      if (column_variables_[j] && r < scene_count_) {
        std::vector<float>& column = values_.columns[*column_variables_[j]];
        if (static_cast<std::size_t>(r) < column.size()) {
          column[static_cast<std::size_t>(r)] = *value;
        } else {
          column.push_back(*value);
        }
      }
    }
  }

  std::optional<std::size_t> first_matched_variable() const {
    for (const std::optional<std::size_t>& v : column_variables_) {
      if (v) return v;
    }
    return std::nullopt;
  }

  // "Variable(s)  ", then each matched variable of the group between blanks.
  std::string matched_listing() const {
    std::string text = "Variable(s)  ";
    for (const std::optional<std::size_t>& v : column_variables_) {
      if (v) text += " " + variables_.name(*v) + " ";
    }
    return text;
  }

  // The unread-variables report, then the end.
  [[noreturn]] void unexpected_end() const {
    std::string text = format("%ld variables still unread:\n",
                              static_cast<long>(unseen_count_));
    for (std::size_t v = 0; v < seen_.size(); ++v) {
      if (!seen_[v]) text += "\t " + variables_.name(v) + "\n";
    }
    fail(text + "Unexpected end of file\n");
  }

  Input& in_;
  const std::int32_t scene_count_;
  const VariableTable& variables_;
  ValueTable values_;
  std::vector<bool> seen_;
  std::size_t unseen_count_;
  // The current group: header names are kept, and their buffers reused,
  // from group to group; only the first column_count_ belong to it.
  std::vector<std::string> header_names_;
  std::vector<std::optional<std::size_t>> column_variables_;
  std::size_t column_count_ = 0;
};

ValueTable read_input(Input& in, std::int32_t scene_count,
                      const VariableTable& variables) {
  try {
    return ArrayReader(in, scene_count, variables).read();
  } catch (const std::bad_alloc&) {
    fail("Out of memory\n");
  }
}

}  // namespace

std::size_t read_short_value(const char* text, float& value) {
  std::uint64_t integer;
  const int integer_digits = read_digit_word(text, integer);
  if (integer_digits > 7) return 0;
  const char* p = text + integer_digits;
  std::uint64_t fraction = 0;
  int decimals = 0;
  if (*p == '.') {
    decimals = read_digit_word(p + 1, fraction);
    if (decimals > 7) return 0;
    p += 1 + decimals;
  }
  static constexpr std::uint64_t powers[] = {
      1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  const std::uint64_t digits = integer * powers[decimals] + fraction;
  if (integer_digits + decimals == 0 || *p == 'e' || *p == 'E' ||
      digits > (std::uint64_t{1} << 24)) {
    return 0;
  }
  // digits / 10^decimals is never a tie between two floats, and lies at
  // least 2^-47 of itself away from one, so a double product, within
  // 2^-52 of it, rounds to the same float as the exact quotient (the
  // test ShortValuesAsFromChars checks every digits and decimals).
  static constexpr double inverse_powers[] = {1e0,  1e-1, 1e-2, 1e-3,
                                              1e-4, 1e-5, 1e-6, 1e-7};
  value = static_cast<float>(static_cast<double>(digits) *
                             inverse_powers[decimals]);
  return static_cast<std::size_t>(p - text);
}

ValueTable read_array_file(const RunContext& ctx,
                           const VariableTable& variables, std::ostream& out) {
  out << "\n";
  int fd = ::open(ctx.array_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("Couldn't open array-file\n");
  Input in(fd);
  return read_input(in, ctx.scene_count, variables);
}

ValueTable read_array_text(std::string_view text, std::int32_t scene_count,
                           const VariableTable& variables, std::ostream& out) {
  out << "\n";
  Input in(text);
  return read_input(in, scene_count, variables);
}
