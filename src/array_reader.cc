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
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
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

// A place in the array file: its line and its column in bytes, from 1.
struct Position {
  long long line;
  long long column;
};

// Bytes of the array file as a diagnostic quotes them: between single
// quotes, a control byte written as \n, \t, \r or \xNN.
std::string quoted(std::string_view bytes) {
  std::string text = "'";
  for (char c : bytes) {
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
  return text + "'";
}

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
      ((word - ones * '0') | (word + ones * (0x80 - '9' - 1))) & (ones * 0x80);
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
// advance() is the one character of push-back that the format needs. It
// keeps count of lines as it goes, for the diagnostics' positions.
class Input {
 public:
  explicit Input(std::string_view text)
      : begin_(text.data()),
        pos_(text.data()),
        end_(text.data() + text.size()) {}
  // Reads the file `fd`; a read error prints `name` and the reason on `err`
  // and ends the run.
  Input(int fd, std::string_view name, std::ostream& err)
      : fd_(fd), name_(name), err_(&err), chunk_(new char[array_chunk_size]) {
    begin_ = pos_ = end_ = chunk_.get();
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
  // Moves past the byte that peek() returned.
  void advance() {
    if (*pos_ == '\n') line_ended(pos_);
    ++pos_;
  }

  // Where the next byte stands (the end of the file once all is read).
  Position position() const {
    return {line_, static_cast<long long>(offset(pos_) - line_begin_) + 1};
  }
  long long line() const { return line_; }
  // Where the comment that skip_gap() last entered began, and whether the
  // end of the file came inside it.
  Position comment_position() const { return comment_; }
  bool ended_in_comment() const { return ended_in_comment_; }

  // Skips white space and comments. Returns false at the end of the file,
  // inside a comment too. The byte after a comment is only tested for white
  // space: a '#' there opens no comment.
  bool skip_gap() {
    for (;;) {
      int c = peek();
      if (c == '#') {
        comment_ = position();
        advance();
        if (!skip_past('#')) {
          ended_in_comment_ = true;
          return false;
        }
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
    while (p != end_ && is_space(static_cast<unsigned char>(*p))) {
      if (*p == '\n') line_ended(p);
      ++p;
    }
    pos_ = p;  // the plain reader would skip the same white space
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
        count_lines(pos_, static_cast<const char*>(hit));
        pos_ = static_cast<const char*>(hit) + 1;
        return true;
      }
      count_lines(pos_, end_);
      pos_ = end_;
      if (!refill()) return false;
    }
  }

  std::size_t offset(const char* p) const {
    return base_ + static_cast<std::size_t>(p - begin_);
  }
  // Counts the line end at `p`, a byte of the buffer.
  void line_ended(const char* p) {
    ++line_;
    line_begin_ = offset(p) + 1;
  }
  void count_lines(const char* from, const char* to) {
    while (const void* at =
               std::memchr(from, '\n', static_cast<std::size_t>(to - from))) {
      line_ended(static_cast<const char*>(at));
      from = static_cast<const char*>(at) + 1;
    }
  }

  bool refill() {
    if (fd_ < 0 || at_end_) return false;
    if (in_token_) spilled_.append(token_start_, end_);
    ssize_t got;
    do {
      got = ::read(fd_, chunk_.get(), array_chunk_size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      *err_ << file_error_line(name_, errno);
      fail("Couldn't open array-file\n");
    }
    consumed_ += static_cast<std::size_t>(got);
    base_ += static_cast<std::size_t>(end_ - begin_);
    pos_ = token_start_ = chunk_.get();
    end_ = pos_ + got;
    if (got == 0) at_end_ = true;
    return got > 0;
  }

  int fd_ = -1;
  std::string_view name_;
  std::ostream* err_ = nullptr;
  std::size_t file_size_ = 0;  // of a regular file, 0 if unknown
  std::size_t consumed_ = 0;   // bytes read from the file so far
  std::unique_ptr<char[]> chunk_;
  const char* begin_;     // of the buffer
  std::size_t base_ = 0;  // offset in the file of begin_
  const char* pos_;
  const char* end_;
  long long line_ = 1;
  std::size_t line_begin_ = 0;  // offset of the current line's first byte
  Position comment_ = {0, 0};
  bool ended_in_comment_ = false;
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

// What stands where read_value found no value.
struct BadValue {
  Position at;
  int next = -1;      // the byte that stopped the reading, -1 at the end
  std::string found;  // the bytes read there, and the rest of their word
  bool too_large = false;
};

// Reads the bytes up to the next white space, '#' or end, at most 20 of
// them, and appends them to `text` ("..." after the 20th).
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

// Reads one value: white space, an optional sign, digits with an optional
// point (at least one digit), an optional exponent. An 'e' that no exponent
// digit follows is consumed with its sign and adds nothing. Returns nothing
// when no value stands there or it is too large for a float, and then fills
// `bad`; a value too small for one is zero.
std::optional<float> read_value(Input& in, BadValue& bad) {
  float short_value;
  if (in.read_short(short_value)) return short_value;
  in.skip_spaces();
  const Position at = in.position();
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
    if (!above_float_range(number)) return number.front() == '-' ? -0.0f : 0.0f;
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

// How the values of a group's rows lie on its lines. Where rows stand one
// per line, the first line that holds another count of values than the
// header has names is where a value is likely missing or extra.
class RowLines {
 public:
  RowLines() = default;
  // Begins the rows of a group of `columns` names.
  void start(std::size_t columns) { *this = RowLines(columns); }
  // Counts a value read on `line`.
  void value_on(long long line) {
    if (line == line_) {
      ++on_line_;
      return;
    }
    close_line();
    line_ = line;
    on_line_ = 1;
  }
  // The likely cause of a reading that stopped on line `stop_line`, and
  // its line; "" where rows do not stand one per line (no more lines of
  // the header's count than of others) or the line is the one where the
  // reading stopped. The latest line of values counts as complete only
  // when the reading stopped after it or `complete` says so (the end of
  // the file).
  std::string hint(long long stop_line, bool complete,
                   long long& hint_line) const {
    RowLines lines = *this;
    if (complete || stop_line > line_) lines.close_line();
    if (lines.first_odd_line_ == 0 || lines.first_odd_line_ == stop_line ||
        lines.good_ <= lines.odd_) {
      return "";
    }
    hint_line = lines.first_odd_line_;
    return format(
        "likely cause: %s on this line, which holds %zu %s for the header's "
        "%zu %s",
        lines.first_odd_count_ < columns_ ? "a value missing"
                                          : "an extra value",
        lines.first_odd_count_,
        lines.first_odd_count_ == 1 ? "value" : "values", columns_,
        columns_ == 1 ? "name" : "names");
  }

 private:
  explicit RowLines(std::size_t columns) : columns_(columns) {}
  void close_line() {
    if (line_ == 0) return;
    if (on_line_ == columns_) {
      ++good_;
    } else if (odd_++ == 0) {
      first_odd_line_ = line_;
      first_odd_count_ = on_line_;
    }
    line_ = 0;
  }

  std::size_t columns_ = 0;
  long long line_ = 0;  // of the latest value; 0 before the first
  std::size_t on_line_ = 0;
  std::size_t good_ = 0;  // complete lines that hold `columns_` values
  std::size_t odd_ = 0;   // complete lines that hold another count
  long long first_odd_line_ = 0;
  std::size_t first_odd_count_ = 0;
};

// The group of `names`, quoted and separated by ", ", at most 10 of them.
std::string name_list(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t k = 0; k < names.size() && k < 10; ++k) {
    if (k > 0) text += ", ";
    text += quoted(names[k]);
  }
  if (names.size() > 10) text += format(" and %zu more", names.size() - 10);
  return text;
}

// The names of the current group's header, each followed by '/', which no
// name holds, in blocks of block_size bytes: a name costs its bytes and one
// more, and nothing is copied as a header grows. Only error listings read
// them back.
class HeaderNames {
 public:
  static constexpr std::size_t block_size = 64 * 1024;

  void clear() {
    if (blocks_.size() > 1) blocks_.resize(1);
    if (!blocks_.empty()) blocks_[0].clear();
  }
  void add(std::string_view name) {
    if (blocks_.empty() ||
        blocks_.back().size() + name.size() + 1 > block_size) {
      blocks_.emplace_back();
      blocks_.back().reserve(block_size);
    }
    blocks_.back().append(name).push_back('/');
  }
  // Calls `f` with each name in order until it returns false.
  template <typename F>
  void for_each(F f) const {
    for (const std::string& block : blocks_) {
      for (std::size_t at = 0; at < block.size();) {
        const std::size_t end = block.find('/', at);
        if (!f(std::string_view(block).substr(at, end - at))) return;
        at = end + 1;
      }
    }
  }
  // The name of column `column` (from 0), which must be there.
  std::string name(std::size_t column) const {
    std::string found;
    for_each([&](std::string_view name) {
      if (column-- > 0) return true;
      found = name;
      return false;
    });
    return found;
  }

 private:
  std::vector<std::string> blocks_;
};

class ArrayReader {
 public:
  // With all_rows, every row of every group is kept and scene_count is
  // not used.
  ArrayReader(Input& in, std::int32_t scene_count, bool all_rows,
              const VariableTable& variables, std::string_view name,
              std::ostream& err)
      : in_(in),
        scene_count_(all_rows ? std::numeric_limits<std::int32_t>::max()
                              : scene_count),
        all_rows_(all_rows),
        variables_(variables),
        name_(name),
        err_(err),
        seen_(variables.var_count(), false),
        unseen_count_(variables.var_count()),
        match_of_(variables.var_count(), 0) {
    values_.columns.resize(variables.var_count());
  }

  ValueTable read() {
    do {
      read_group();
    } while (unseen_count_ > 0);
    return std::move(values_);
  }

 private:
  // Prints "korvel: NAME:LINE:COLUMN: WHAT" on standard error, then the
  // likely cause that the latest group's rows show, if any; `at_end` says
  // that the reading stopped at the end of the file.
  void report(Position at, const std::string& what, bool at_end = false) {
    const std::string name(name_);
    err_ << format("korvel: %s:%lld:%lld: %s\n", name.c_str(), at.line,
                   at.column, what.c_str());
    long long line = 0;
    const std::string hint = rows_.hint(at.line, at_end, line);
    if (!hint.empty()) {
      err_ << format("korvel: %s:%lld:1: %s\n", name.c_str(), line,
                     hint.c_str());
    }
  }

  void read_group() {
    if (!in_.skip_gap()) unexpected_end();
    read_header();
    const Position count_at = next_position();
    const std::int32_t row_count = read_row_count(count_at);
    if (row_count < 1) {
      report(count_at,
             format("row count %d: a group needs at least 1 row", row_count));
      fail(matched_listing() + "\nArray size can't be < 1 !\n");
    }
    const std::optional<std::size_t> first = first_match_;
    if (first &&
        (values_.fewest_rows == 0 || row_count < values_.fewest_rows)) {
      values_.fewest_rows = row_count;
    }
    if (first && row_count < scene_count_ && !all_rows_) {
      report(count_at,
             format("row count %d, fewer than the %d scenes requested: %s "
                    "needs a value for each",
                    row_count, scene_count_,
                    quoted(variables_.name(*first)).c_str()));
      fail(format("%d < %d\n", row_count, scene_count_) + "Variable  " +
           variables_.name(*first) +
           "  doesn't have requested number of values\n");
    }
    reserve_columns(row_count);
    rows_.start(column_count_);
    for (std::int32_t r = 0; r < row_count; ++r) {
      if (!in_.skip_gap()) {
        report_end(format("after %d of %d rows", r, row_count));
        fail("Variable " + (first ? variables_.name(*first) : names_.name(0)) +
             format(": %d values still unread\n", row_count - r) +
             "Unexpected end of file\n");
      }
      read_row(r);
    }
  }

  // Where the next byte after white space stands.
  Position next_position() {
    in_.skip_spaces();
    return in_.position();
  }

  // Reads a row count at `at`: an optional sign, decimal digits. A count
  // that is missing or does not fit 32 bits ends the run.
  std::int32_t read_row_count(Position at) {
    int c = in_.peek();
    std::string found;
    const bool negative = c == '-';
    if (c == '+' || c == '-') {
      found += static_cast<char>(c);
      in_.advance();
      c = in_.peek();
    }
    std::optional<std::int32_t> count;
    if (is_digit(c)) {
      in_.start_token();
      while (is_digit(in_.peek())) in_.advance();
      count = decimal_count(in_.end_token(), negative);
      if (!count) report(at, "row count out of the range of 32-bit integers");
    } else if (c < 0 && found.empty()) {
      report(at, "end of file where the row count should start");
    } else if (c == '#' && found.empty()) {
      report(at,
             "a comment where the row count should start; comments stand "
             "only before a group or a row");
    } else {
      append_word(in_, found);
      report(at, quoted(found) + " where the row count should start");
    }
    if (!count) fail(matched_listing() + "\nCouldn't read array size\n");
    return *count;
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
    for (const Match& m : matches_) {
      if (values_.columns[m.variable].capacity() < room) {
        values_.columns[m.variable].reserve(room);
      }
    }
  }

  // Reads names up to the ',' and matches each as soon as it is complete.
  void read_header() {
    column_count_ = 0;
    names_.clear();
    for (const Match& m : matches_) match_of_[m.variable] = 0;
    matches_.clear();
    first_match_.reset();
    for (;;) {
      std::string& name = header_name_;
      name.clear();
      const Position name_at = in_.position();
      int c;
      for (;;) {
        c = in_.peek();
        if (c < 0) unexpected_end();
        in_.advance();
        if (c == '/' || c == ',') break;
        if (name.size() == max_header_name_length) {
          report(name_at, format("header name beginning %s is longer than "
                                 "%zu characters",
                                 quoted(name).c_str(), max_header_name_length));
          fail(name + "\nVariable name too long\n");
        }
        name.push_back(static_cast<char>(c));
      }
      names_.add(name);
      std::optional<std::size_t> v = variables_.find_variable(name);
      if (v) {
        match(*v);
      } else {
        note_blanks(name, name_at);
      }
      ++column_count_;
      if (c == ',') break;
    }
    std::sort(
        matches_.begin(), matches_.end(),
        [](const Match& a, const Match& b) { return a.column < b.column; });
  }

  // Column column_count_ names variable v. Of the columns of one group that
  // name one variable, the last is the one whose values it keeps, as each
  // would overwrite the one before; the others are counted and skipped.
  void match(std::size_t v) {
    if (!seen_[v]) {
      seen_[v] = true;
      --unseen_count_;
    }
    if (!first_match_) first_match_ = v;
    if (match_of_[v] > 0) {
      matches_[match_of_[v] - 1].column = column_count_;
    } else {
      matches_.push_back({column_count_, v});
      match_of_[v] = matches_.size();
    }
  }

  // Keeps, for the unread-variables report, the first header name that
  // would name a variable without the white space at its ends.
  void note_blanks(std::string_view name, Position at) {
    if (name.empty() || (!is_space(static_cast<unsigned char>(name.front())) &&
                         !is_space(static_cast<unsigned char>(name.back())))) {
      return;
    }
    std::string_view trimmed = name;
    while (!trimmed.empty() &&
           is_space(static_cast<unsigned char>(trimmed.front()))) {
      trimmed.remove_prefix(1);
    }
    while (!trimmed.empty() &&
           is_space(static_cast<unsigned char>(trimmed.back()))) {
      trimmed.remove_suffix(1);
    }
    if (trimmed.empty()) return;
    std::optional<std::size_t> v = variables_.find_variable(trimmed);
    if (v) blank_names_.emplace(*v, BlankName{std::string(name), at});
  }

  void read_row(std::int32_t r) {
    const Match* next = matches_.data();
    const Match* const end = next + matches_.size();
    for (std::size_t j = 0; j < column_count_; ++j) {
      std::optional<float> value = read_value(in_, bad_);
      if (!value) {
        report_bad_value(bad_, r, j);
        fail(names_.name(j) + format("[%d]\n", r) + "Couldn't read value!\n");
      }
      rows_.value_on(in_.line());
      if (next != end && next->column == j) {
        if (r < scene_count_) {
          std::vector<float>& column = values_.columns[next->variable];
          if (static_cast<std::size_t>(r) < column.size()) {
            column[static_cast<std::size_t>(r)] = *value;
          } else {
            column.push_back(*value);
          }
        }
        ++next;
      }
    }
  }

  void report_bad_value(const BadValue& bad, std::int32_t r, std::size_t j) {
    const std::string where =
        format(" (frame %d, %s)", r + 1, quoted(names_.name(j)).c_str());
    if (bad.too_large) {
      report(bad.at, quoted(bad.found) + " is too large for a value" + where);
    } else if (!bad.found.empty()) {
      report(bad.at, quoted(bad.found) + " where a value should start" + where);
    } else if (bad.next < 0) {
      report(bad.at, "end of file where a value should start" + where, true);
    } else if (j > 0) {
      report(bad.at, "a comment between two values" + where +
                         "; comments stand only before a row");
    } else {
      report(bad.at, "a '#' right after a comment, which opens no comment" +
                         where + "; put a blank between two comments");
    }
  }

  // "Variable(s)  ", then the variable of each matched column between
  // blanks, a variable named twice listed twice.
  std::string matched_listing() const {
    std::string text = "Variable(s)  ";
    names_.for_each([&](std::string_view name) {
      std::optional<std::size_t> v = variables_.find_variable(name);
      if (v) text += " " + variables_.name(*v) + " ";
      return true;
    });
    return text;
  }

  // Reports the end of the file, or of a comment it came inside, and
  // `when` it came.
  void report_end(const std::string& when) {
    if (in_.ended_in_comment()) {
      report(
          in_.comment_position(),
          "comment not closed by a second '#' before the end of file, " + when,
          true);
    } else {
      report(in_.position(), "end of file " + when, true);
    }
  }

  // The unread-variables report, then the end.
  [[noreturn]] void unexpected_end() {
    std::string text = format("%ld variables still unread:\n",
                              static_cast<long>(unseen_count_));
    std::vector<std::string_view> unread;
    for (std::size_t v = 0; v < seen_.size(); ++v) {
      if (!seen_[v]) {
        text += "\t " + variables_.name(v) + "\n";
        unread.push_back(variables_.name(v));
      }
    }
    report_end(format("with %zu %s still unread: ", unread.size(),
                      unread.size() == 1 ? "variable" : "variables") +
               name_list(unread));
    for (std::size_t v = 0; v < seen_.size(); ++v) {
      auto blank = blank_names_.find(v);
      if (seen_[v] || blank == blank_names_.end()) continue;
      err_ << format(
          "korvel: %s:%lld:%lld: likely cause: header name %s is "
          "not %s; blanks belong to names\n",
          std::string(name_).c_str(), blank->second.at.line,
          blank->second.at.column, quoted(blank->second.name).c_str(),
          quoted(variables_.name(v)).c_str());
    }
    fail(text + "Unexpected end of file\n");
  }

  // A header name that matched no variable only for the white space at its
  // ends.
  struct BlankName {
    std::string name;
    Position at;
  };

  Input& in_;
  const std::int32_t scene_count_;
  const bool all_rows_;
  const VariableTable& variables_;
  std::string_view name_;
  std::ostream& err_;
  ValueTable values_;
  std::vector<bool> seen_;
  std::size_t unseen_count_;
  // The current group: its header's names, the number of its columns, the
  // variable of its first matched column, and its matched columns in
  // column order, one per variable (match_of_[v] is 1 + v's place in
  // matches_, 0 for none).
  struct Match {
    std::size_t column;
    std::size_t variable;
  };
  HeaderNames names_;
  std::string header_name_;  // the header name being read
  std::size_t column_count_ = 0;
  std::optional<std::size_t> first_match_;
  std::vector<Match> matches_;
  std::vector<std::size_t> match_of_;
  RowLines rows_;  // of the latest group whose rows were begun
  BadValue bad_;   // filled only when a value cannot be read
  std::unordered_map<std::size_t, BlankName> blank_names_;  // by variable
};

ValueTable read_input(Input& in, std::int32_t scene_count, bool all_rows,
                      const VariableTable& variables, std::string_view name,
                      std::ostream& err) {
  try {
    return ArrayReader(in, scene_count, all_rows, variables, name, err).read();
  } catch (const std::bad_alloc&) {
    const Position at = in.position();
    err << format("korvel: %s:%lld:%lld: out of memory\n",
                  std::string(name).c_str(), at.line, at.column);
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
  static constexpr std::uint64_t powers[] = {1,     10,     100,     1000,
                                             10000, 100000, 1000000, 10000000};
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
                           const VariableTable& variables, std::ostream& out,
                           std::ostream& err, RunFiles& files) {
  out << "\n";
  int fd = ::open(ctx.array_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err << file_error_line(ctx.array_name, errno);
    fail("Couldn't open array-file\n");
  }
  Input in(fd, ctx.array_name, err);
  files.array = open_file_identity(fd);
  return read_input(in, ctx.scene_count, ctx.count_all, variables,
                    ctx.array_name, err);
}

ValueTable read_array_text(std::string_view text, std::string_view name,
                           std::int32_t scene_count,
                           const VariableTable& variables, std::ostream& out,
                           std::ostream& err) {
  out << "\n";
  Input in(text);
  return read_input(in, scene_count, false, variables, name, err);
}
