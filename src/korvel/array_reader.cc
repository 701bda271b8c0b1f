#include "korvel/array_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/buffered_input.h"
#include "common/count.h"
#include "common/cpus.h"
#include "common/input_file.h"
#include "common/number_syntax.h"
#include "korvel/array_diagnostics.h"
#include "korvel/array_value.h"
#include "korvel/status.h"
#include "korvel/variables.h"
#include "korvel/vector_columns.h"

namespace korvel {

namespace {

[[noreturn]] void fail(std::string text) {
  end_run(Status::failed, std::move(text));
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
  // not used; with texts, a value may be a text; with vectors, a group's
  // columns NAME.x and NAME.y give the variable NAME.
  // With `parts`, the rows of plain lines that it parsed are taken from it.
  ArrayReader(Input& in, std::int32_t scene_count, bool all_rows, bool texts,
              bool vectors, const VariableTable& variables,
              ArrayDiagnostics& diagnostics, ArrayParts* parts)
      : in_(in),
        parts_(parts),
        scene_count_(all_rows ? std::numeric_limits<std::int32_t>::max()
                              : scene_count),
        all_rows_(all_rows),
        texts_(texts),
        vectors_(vectors),
        variables_(variables),
        diagnostics_(diagnostics),
        seen_(variables.var_count(), false),
        unseen_count_(variables.var_count()),
        match_of_(variables.var_count(), 0) {
    values_.places.resize(variables.var_count());
  }

  // A speed trick, measured with callgrind on the bench's W1 (1,000 rows
  // of 3 values): read and read_group are inlined into read_input, where
  // the reader is a local object. Left to itself, g++ 12 kept read_group
  // apart once read_row tested for a vector's group, and W1 took 0.3 %
  // more instructions.
  [[gnu::always_inline]] ValueTable read() {
    do {
      read_group();
    } while (unread_count() > 0);
    return std::move(values_);
  }

 private:
  void report(SourcePosition at, std::string_view what, bool at_end = false) {
    diagnostics_.report(at, what, at_end);
  }

  // The variables still to be matched: by a header name, or with
  // --vectors as a vector.
  std::size_t unread_count() const {
    return vectors_ ? unseen_count_ - vector_count_ : unseen_count_;
  }
  // Whether variable v is still to be matched.
  bool unread(std::size_t v) const {
    return !seen_[v] && !(vectors_ && parts_of(v) > 0);
  }
  // The count of components of variable v's vector, 0 for none
  // (vector_parts_).
  std::size_t parts_of(std::size_t v) const {
    return vector_parts_.empty() ? 0 : vector_parts_[v];
  }

  // Skips white space and comments. Returns false at the end of the file,
  // inside a comment too. The byte after a comment is only tested for white
  // space: a '#' there opens no comment.
  bool skip_gap() {
    for (;;) {
      int c = in_.peek();
      if (c == '#') {
        comment_ = in_.position();
        in_.advance();
        if (!in_.skip_past('#')) {
          ended_in_comment_ = true;
          return false;
        }
        c = in_.peek();
        if (c < 0) return false;
        if (!is_space(c)) return true;
      } else if (c < 0) {
        return false;
      } else if (!is_space(c)) {
        return true;
      }
      in_.advance();
    }
  }

  [[gnu::always_inline]] void read_group() {
    if (!skip_gap()) unexpected_end();
    read_header();
    const SourcePosition count_at = next_position();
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
    start_block(row_count);
    diagnostics_.rows().start(column_count_);
    for (std::int32_t r = 0; r < row_count; ++r) {
      if (!skip_gap()) {
        report_end(format("after %d of %d rows", r, row_count));
        fail("Variable " + (first ? variables_.name(*first) : names_.name(0)) +
             format(": %d values still unread\n", row_count - r) +
             "Unexpected end of file\n");
      }
      if (parts_ != nullptr) {
        const std::int32_t taken = take_plain_rows(r, row_count);
        if (taken > 0) {
          r += taken - 1;
          continue;
        }
      }
      read_row(r);
    }
  }

  // A speed trick beside read_row (its gain is in bench/README.md): the
  // helpers parse the plain lines while this thread reads the rest.
  // Takes the rows from row r on, up to row_count, that stand one to a
  // line from the next byte on, as the helpers parsed them: each a plain
  // line of as many values as the group has names. Moves past their lines
  // without reading them and returns their count, 0 where the next byte is
  // not the first value of such a line or its part is not parsed yet. The
  // test FilesReadAsWithoutParts compares the two ways on many files.
  std::int32_t take_plain_rows(std::int32_t r, std::int32_t row_count) {
    const std::size_t at = in_.offset();
    const std::size_t part = parts_->part_of(in_.line_begin());
    if (part != part_) {
      parts_->come_to(part);
      part_ = part;
      part_lines_ = nullptr;
      line_at_ = 0;
    }
    // A part not yet parsed is read here, as the helpers would only catch up.
    if (part_lines_ == nullptr) {
      part_lines_ = parts_->reader_waits() ? &parts_->lines_of(part)
                                           : parts_->parsed(part);
    }
    if (part_lines_ == nullptr) return 0;
    const std::vector<PlainLine>& lines = part_lines_->lines;
    while (line_at_ < lines.size() && lines[line_at_].first < at) ++line_at_;
    const long long line = in_.line();
    std::int32_t taken = 0;
    std::size_t next_line = at;
    while (line_at_ < lines.size() && r + taken < row_count) {
      const PlainLine& plain = lines[line_at_];
      if (plain.first != next_line || plain.count != column_count_) break;
      if (r + taken < scene_count_ && !matches_.empty()) {
        float* const row = values_.add_row();
        const float* const values =
            part_lines_->values.data() + plain.values_begin;
        for (std::size_t k = 0; k < matches_.size(); ++k) {
          row[k] = values[matches_[k].column];
        }
      }
      diagnostics_.rows().values_on(line + taken, plain.count);
      ++taken;
      ++line_at_;
      next_line = plain.next_line;
    }
    if (taken > 0) in_.jump_to(next_line, line + taken);
    return taken;
  }

  // Where the next byte after white space stands.
  SourcePosition next_position() {
    in_.skip_spaces();
    return in_.position();
  }

  // Reads a row count at `at`: an optional sign, decimal digits. A count
  // that is missing or does not fit 32 bits ends the run.
  std::int32_t read_row_count(SourcePosition at) {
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
      count = read_count(in_.end_token(), negative);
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

  // Adds the block of this group's matched columns and places their
  // variables in it, a variable matched before taking this group's column.
  // The block has room for as many rows as the group has and the scenes
  // need, but no more than the rest of the input can hold at two bytes a
  // value (64 when the input's size is unknown), so that a row count that
  // the file does not bear out reserves no more memory than the file's
  // size.
  void start_block(std::int32_t row_count) {
    scratch_.assign(matches_.size(), 0);
    if (matches_.empty()) return;
    std::size_t room = static_cast<std::size_t>(
        std::max(0, std::min(row_count, scene_count_)));
    const std::size_t left = in_.bytes_left();
    const std::size_t can_hold = left > 0 ? left / (2 * column_count_) + 1 : 64;
    room = std::min(room, can_hold);
    const std::size_t block = values_.add_block(matches_.size(), room);
    for (std::size_t k = 0; k < matches_.size(); ++k) {
      if (matches_[k].variable == no_variable) continue;
      values_.place(matches_[k].variable, block, k);
    }
    if (!group_vectors_.empty()) place_vectors(block);
  }

  // Places the group's vectors in its block `block`.
  void place_vectors(std::size_t block) {
    for (const GroupVector& vector : group_vectors_) {
      std::array<std::size_t, max_components> columns = {};
      for (std::size_t c = 0; c < vector.count; ++c) {
        columns[c] = match_at(vector.columns[c], matches_.size());
      }
      values_.place_vector(vector.variable, block, columns, vector.count);
    }
  }

  // The place of the match of column `column` among the first `count` of
  // matches_, which are sorted by column, or `count` when none is its.
  std::size_t match_at(std::size_t column, std::size_t count) const {
    const auto end = matches_.begin() + static_cast<std::ptrdiff_t>(count);
    const auto at = std::lower_bound(
        matches_.begin(), end, column,
        [](const Match& m, std::size_t c) { return m.column < c; });
    return at != end && at->column == column
               ? static_cast<std::size_t>(at - matches_.begin())
               : count;
  }

  // Reads names up to the ',' and matches each as soon as it is complete.
  void read_header() {
    column_count_ = 0;
    names_.clear();
    for (const Match& m : matches_) {
      if (m.variable != no_variable) match_of_[m.variable] = 0;
    }
    matches_.clear();
    first_match_.reset();
    for (;;) {
      std::string& name = header_name_;
      name.clear();
      const SourcePosition name_at = in_.position();
      int c;
      for (;;) {
        c = in_.peek();
        if (c < 0) {
          look_up_pending();
          unexpected_end();
        }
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
      PendingName& pending = pending_[pending_count_++];
      pending.name = name;
      pending.at = name_at;
      pending.column = column_count_;
      pending.hash = VariableTable::hash_of(name);
      variables_.prefetch(pending.hash);
      if (pending_count_ == pending_.size()) look_up_pending();
      ++column_count_;
      if (c == ',') break;
    }
    look_up_pending();
    sort_matches();
    find_vectors();
  }

  // Sorts matches_ by column, the order of a row's values.
  void sort_matches() {
    std::sort(
        matches_.begin(), matches_.end(),
        [](const Match& a, const Match& b) { return a.column < b.column; });
  }

  // Finds the vectors of the group whose header was just read: each
  // variable that no header name has matched, in this group or an earlier
  // one, whose columns NAME.x and NAME.y this group holds (the last of
  // equal names, as for a variable). Notes each for the lines of unread
  // variables, up to the group with which --vectors would have matched
  // every variable; with --vectors, the group keeps their columns.
  void find_vectors() {
    group_vectors_.clear();
    component_columns_.clear();
    for (const Components& found : components_) {
      const std::size_t v = found.variable;
      components_of_[v] = 0;
      const std::size_t count = vector_size(found.present);
      if (count == 0 || seen_[v]) continue;
      if (!vectors_settled_) {
        if (vector_parts_.empty()) vector_parts_.assign(seen_.size(), 0);
        if (vector_parts_[v] == 0) ++vector_count_;
        vector_parts_[v] = static_cast<std::uint8_t>(count);
      }
      if (!vectors_) continue;
      const std::size_t first_column = *std::min_element(
          found.columns.begin(),
          found.columns.begin() + static_cast<std::ptrdiff_t>(count));
      group_vectors_.push_back({v, count, found.columns, first_column});
    }
    components_.clear();
    if (!group_vectors_.empty()) keep_vector_columns();
    if (vector_count_ > 0 && unseen_count_ == vector_count_) {
      vectors_settled_ = true;
    }
  }

  // Gives each component column of the group's vectors a place in the
  // group's block (a match of no variable where the column matched none),
  // notes the vector of each for the reading of its values, and makes a
  // vector the group's first match when its first column comes before
  // that of every matched name.
  void keep_vector_columns() {
    std::sort(group_vectors_.begin(), group_vectors_.end(),
              [](const GroupVector& a, const GroupVector& b) {
                return a.first_column < b.first_column;
              });
    const std::size_t named = matches_.size();
    for (std::size_t k = 0; k < group_vectors_.size(); ++k) {
      const GroupVector& vector = group_vectors_[k];
      for (std::size_t c = 0; c < vector.count; ++c) {
        const std::size_t column = vector.columns[c];
        component_columns_.push_back({column, k});
        if (match_at(column, named) == named) {
          matches_.push_back({column, no_variable});
        }
      }
    }
    const GroupVector& first = group_vectors_.front();
    if (!first_match_ || first.first_column < first_match_column_) {
      first_match_ = first.variable;
      first_match_column_ = first.first_column;
    }
    std::sort(component_columns_.begin(), component_columns_.end());
    sort_matches();
  }

  // The place in group_vectors_ of the vector whose component is column
  // `column`, or group_vectors_.size() for none.
  std::size_t vector_at(std::size_t column) const {
    const auto at =
        std::lower_bound(component_columns_.begin(), component_columns_.end(),
                         std::pair<std::size_t, std::size_t>(column, 0));
    return at != component_columns_.end() && at->first == column
               ? at->second
               : group_vectors_.size();
  }

  // Matches the header names read since the last call, in order. A speed
  // trick (its gain is in the README's Performance section): the names are
  // looked up a batch at a time, the index slot of each being fetched into
  // the cache as it is read, as a header of many names finds few slots
  // there.
  void look_up_pending() {
    for (std::size_t k = 0; k < pending_count_; ++k) {
      const PendingName& p = pending_[k];
      std::optional<std::size_t> v = variables_.find_variable(p.name, p.hash);
      if (v) {
        if (!seen_[*v]) matched_names_.add(p.name);
        match(*v, p.column);
      } else {
        note_blanks(p.name, p.at);
        keep_for_hints(p.name);
      }
      const int component = vector_component(p.name);
      if (component >= 0) note_component(p.name, component, p.column);
    }
    pending_count_ = 0;
  }

  // Notes the header name `name` of column `column`, component
  // `component` of a vector, when the bytes before its '.' name a
  // variable.
  void note_component(std::string_view name, int component,
                      std::size_t column) {
    const std::optional<std::size_t> v =
        variables_.find_variable(name.substr(0, name.size() - 2));
    if (!v) return;
    if (components_of_.empty()) components_of_.assign(seen_.size(), 0);
    std::uint32_t& slot = components_of_[*v];
    if (slot == 0) {
      components_.push_back({*v});
      slot = static_cast<std::uint32_t>(components_.size());
    }
    Components& found = components_[slot - 1];
    found.columns[static_cast<std::size_t>(component)] = column;
    found.present[static_cast<std::size_t>(component)] = true;
  }

  // Keeps `name`, a header name that matched no variable, for the hints of
  // unread variables, while the names kept stay within hint_bytes.
  void keep_for_hints(std::string_view name) {
    if (name.empty() || hint_bytes_ + name.size() + 1 > hint_bytes) return;
    hint_bytes_ += name.size() + 1;
    unmatched_names_.add(name);
  }

  // Column `column` names variable v. Of the columns of one group that
  // name one variable, the last is the one whose values it keeps, as each
  // would overwrite the one before; the others are counted and skipped.
  void match(std::size_t v, std::size_t column) {
    if (!seen_[v]) {
      seen_[v] = true;
      --unseen_count_;
      if (vector_count_ > 0 && vector_parts_[v] != 0) {
        vector_parts_[v] = 0;
        --vector_count_;
      }
    }
    if (!first_match_) {
      first_match_ = v;
      first_match_column_ = column;
    }
    if (match_of_[v] > 0) {
      matches_[match_of_[v] - 1].column = column;
    } else {
      matches_.push_back({column, v});
      match_of_[v] = matches_.size();
    }
  }

  // Keeps, for the unread-variables report, the first header name that
  // would name a variable without the white space at its ends.
  void note_blanks(std::string_view name, SourcePosition at) {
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

  // Reads row r: by the fast path while it can, each value that it cannot
  // read by the plain path, then the fast path again.
  void read_row(std::int32_t r) {
    const bool kept = r < scene_count_ && !matches_.empty();
    float* const row = kept ? values_.add_row() : scratch_.data();
    next_match_ = 0;
    if (texts_ && !component_columns_.empty()) {
      read_vector_row(row, kept, r);
      return;
    }
    for (std::size_t j = 0; j < column_count_; ++j) {
      if (!texts_) j = read_short_values(row, j);
      if (j == column_count_) return;
      read_one_value(row, kept, r, j);
    }
  }

  // Reads row r of a group that holds a vector, with --text, as read_row
  // does; a text in a component of a vector ends the run
  // (text_in_vector). Kept apart from read_row, which reads every other
  // row as it did without vectors.
  [[gnu::noinline]] void read_vector_row(float* row, bool kept,
                                         std::int32_t r) {
    for (std::size_t j = 0; j < column_count_; ++j) {
      in_.skip_spaces();
      const SourcePosition at = in_.position();
      float value;
      const ValueKind kind = read_value_or_text(in_, value, text_, bad_);
      if (kind == ValueKind::none) bad_value(r, j);
      if (kind == ValueKind::text) {
        const std::size_t k = vector_at(j);
        if (k < group_vectors_.size()) text_in_vector(at, r, j, k);
      }
      keep_value(row, kept, j, value, kind == ValueKind::text);
    }
  }

  // Reads the values of the current row from column j on into `row` while
  // each is of the short plain form and the buffer holds short_value_room
  // bytes from it, counting the values of each line and moving on through
  // the matches as read_one_value does. Returns the column of the first
  // value not read.
  std::size_t read_short_values(float* row, std::size_t j) {
    const std::string_view ahead = in_.ahead();
    const char* from = ahead.data();  // of the bytes not yet skipped
    const char* p = from;
    const char* const end = from + ahead.size();
    const Match* const matches = matches_.data();
    const std::size_t match_count = matches_.size();
    std::size_t m = next_match_;
    const std::size_t columns = column_count_;
    std::size_t on_line = 0;
    for (; j < columns; ++j) {
      while (p != end && is_space(static_cast<unsigned char>(*p))) {
        if (*p == '\n') {
          if (on_line > 0) diagnostics_.rows().values_on(in_.line(), on_line);
          on_line = 0;
          in_.skip_ahead(static_cast<std::size_t>(p - from));
          in_.advance();
          from = p + 1;
        }
        ++p;
      }
      if (static_cast<std::size_t>(end - p) < short_value_room) break;
      float value;
      const std::size_t length = read_signed_short_value(p, value);
      if (length == 0) break;
      p += length;
      ++on_line;
      if (m < match_count && matches[m].column == j) row[m++] = value;
    }
    next_match_ = m;
    in_.skip_ahead(static_cast<std::size_t>(p - from));
    if (on_line > 0) diagnostics_.rows().values_on(in_.line(), on_line);
    return j;
  }

  // Reads the value of row r, column j, by the plain path, into `row` if
  // the row is kept.
  void read_one_value(float* row, bool kept, std::int32_t r, std::size_t j) {
    float value;
    bool is_text = false;
    if (texts_) {
      const ValueKind kind = read_value_or_text(in_, value, text_, bad_);
      if (kind == ValueKind::none) bad_value(r, j);
      is_text = kind == ValueKind::text;
    } else {
      const std::optional<float> number = read_value(in_, bad_);
      if (!number) bad_value(r, j);
      value = *number;
    }
    keep_value(row, kept, j, value, is_text);
  }

  // Counts the value just read in column j, and keeps it in `row` if the
  // row is kept and the column matched; a text is kept once a run.
  void keep_value(float* row, bool kept, std::size_t j, float value,
                  bool is_text) {
    diagnostics_.rows().value_on(in_.line());
    if (next_match_ == matches_.size() || matches_[next_match_].column != j) {
      return;
    }
    const std::size_t k = next_match_++;
    if (!kept) return;
    if (is_text) value = values_.add_text(text_);
    row[k] = value;
  }

  // Reports the value of row r, column j, that could not be read, and ends
  // the run.
  [[noreturn]] void bad_value(std::int32_t r, std::size_t j) {
    report(bad_.at, bad_value_text(bad_, r + 1, j, names_.name(j)),
           bad_.found.empty() && bad_.next < 0);
    if (!texts_ && !bad_.found.empty() && bad_.found.front() == '"') {
      diagnostics_.report_line(bad_.at, "text values need --text");
    }
    fail(names_.name(j) + format("[%d]\n", r) + "Couldn't read value!\n");
  }

  // Reports the text at `at` in row r, column j, a component of the
  // group's vector k, which holds numbers only, and ends the run as for a
  // value that cannot be read.
  [[noreturn]] void text_in_vector(SourcePosition at, std::int32_t r,
                                   std::size_t j, std::size_t k) {
    const GroupVector& vector = group_vectors_[k];
    report(at, format("a text where a number should start (frame %d, ", r + 1) +
                   quoted(names_.name(j)) + ", a component of the vector " +
                   quoted(variables_.name(vector.variable)) + ")");
    fail(names_.name(j) + format("[%d]\n", r) + "Couldn't read value!\n");
  }

  // "Variable(s)  ", then the variable of each matched column between
  // blanks, a variable named twice listed twice, and a vector's at the
  // first of its columns.
  std::string matched_listing() const {
    std::string text = "Variable(s)  ";
    std::size_t column = 0;
    std::size_t k = 0;  // the next of group_vectors_, by first column
    names_.for_each([&](std::string_view name) {
      std::optional<std::size_t> v = variables_.find_variable(name);
      if (v) text += " " + variables_.name(*v) + " ";
      if (k < group_vectors_.size() &&
          group_vectors_[k].first_column == column) {
        text += " " + variables_.name(group_vectors_[k++].variable) + " ";
      }
      ++column;
      return true;
    });
    return text;
  }

  // Reports the end of the file, or of a comment it came inside, and
  // `when` it came.
  void report_end(const std::string& when) {
    if (ended_in_comment_) {
      report(
          comment_,
          "comment not closed by a second '#' before the end of file, " + when,
          true);
    } else {
      report(in_.position(), "end of file " + when, true);
    }
  }

  // The unread-variables report, then the end.
  [[noreturn]] void unexpected_end() {
    std::string text = format("%ld variables still unread:\n",
                              static_cast<long>(unread_count()));
    std::vector<std::string_view> unread;
    for (std::size_t v = 0; v < seen_.size(); ++v) {
      if (this->unread(v)) {
        text += "\t " + variables_.name(v) + "\n";
        unread.push_back(variables_.name(v));
      }
    }
    // Every variable matched, the last of them in the header that the end
    // of the file cut short.
    if (unread.empty()) {
      report_end("inside a group's header");
    } else {
      report_end(format("with %zu %s still unread: ", unread.size(),
                        unread.size() == 1 ? "variable" : "variables") +
                 name_list(unread));
    }
    for (std::size_t v = 0; v < seen_.size(); ++v) {
      auto blank = blank_names_.find(v);
      if (!this->unread(v) || blank == blank_names_.end()) continue;
      diagnostics_.report_blank_name(blank->second.at, blank->second.name,
                                     variables_.name(v));
    }
    end_run_in_data(Status::failed, text + "Unexpected end of file\n",
                    unread_notes());
  }

  // The data-file lines of the first ten unread variables, each with the
  // header name it may be a slip for, unless the blanks line names that.
  std::vector<DataFileNote> unread_notes() const {
    std::vector<std::string_view> unmatched;
    unmatched_names_.for_each([&](std::string_view name) {
      unmatched.push_back(name);
      return true;
    });
    std::vector<std::string_view> matched;
    matched_names_.for_each([&](std::string_view name) {
      matched.push_back(name);
      return true;
    });
    std::vector<DataFileNote> notes;
    for (std::size_t v = 0; v < seen_.size() && notes.size() < 10; ++v) {
      if (!unread(v)) continue;
      const std::string& name = variables_.name(v);
      std::string_view suggestion =
          nearest_header_name(name, unmatched, matched);
      auto blank = blank_names_.find(v);
      if (blank != blank_names_.end() && blank->second.name == suggestion) {
        suggestion = {};
      }
      std::string what = referenced_here_text(name, suggestion);
      if (parts_of(v) > 0) what += vectors_note(name, parts_of(v));
      notes.push_back({0, name, std::move(what)});
    }
    return notes;
  }

  // A header name that matched no variable only for the white space at its
  // ends.
  struct BlankName {
    std::string name;
    SourcePosition at;
  };

  Input& in_;
  // The helpers' plain lines, if any: those of part part_, and the first of
  // them not yet passed.
  ArrayParts* const parts_;
  const PartLines* part_lines_ = nullptr;
  std::size_t part_ = static_cast<std::size_t>(-1);
  std::size_t line_at_ = 0;
  const std::int32_t scene_count_;
  const bool all_rows_;
  const bool texts_;
  const bool vectors_;
  const VariableTable& variables_;
  ArrayDiagnostics& diagnostics_;
  ValueTable values_;
  std::vector<bool> seen_;
  std::size_t unseen_count_;
  // The current group: its header's names, the number of its columns, the
  // variable of its first matched column, and its matched columns in
  // column order, one per variable (match_of_[v] is 1 + v's place in
  // matches_, 0 for none).
  struct Match {
    std::size_t column;
    std::size_t variable;  // no_variable: a component of a vector alone
  };
  static constexpr std::size_t no_variable = static_cast<std::size_t>(-1);
  HeaderNames names_;
  // The header names that matched no variable, at most hint_bytes of them
  // with a byte each, and the first name that matched each variable, in
  // the array file's order: the names an unread variable may be a slip for.
  static constexpr std::size_t hint_bytes = std::size_t{1} << 20;
  HeaderNames unmatched_names_;
  std::size_t hint_bytes_ = 0;
  HeaderNames matched_names_;
  std::string header_name_;  // the header name being read
  // Header names read and not yet looked up (look_up_pending).
  struct PendingName {
    std::string name;
    SourcePosition at = {0, 0};
    std::size_t column = 0;
    std::uint64_t hash = 0;
  };
  std::array<PendingName, 16> pending_;
  std::size_t pending_count_ = 0;
  std::size_t column_count_ = 0;
  std::optional<std::size_t> first_match_;
  std::size_t first_match_column_ = 0;
  std::vector<Match> matches_;
  std::vector<std::size_t> match_of_;
  // The match of the next matched column of the row being read, its
  // place in matches_ being its column in a row of the group's block; and
  // a row for the values of rows that are not kept.
  std::size_t next_match_ = 0;
  std::vector<float> scratch_;
  // Where the comment that skip_gap() last entered began, and whether the
  // end of the file came inside it.
  SourcePosition comment_ = {0, 0};
  bool ended_in_comment_ = false;
  BadValue bad_;      // filled only when a value cannot be read
  std::string text_;  // the text read last
  std::unordered_map<std::size_t, BlankName> blank_names_;  // by variable
  // The current group's header names that are a component of a variable's
  // vector, as they are looked up: for each such variable, in the order of
  // its first such name, the column of each component (x to w) that the
  // header holds, the last of equal names; and by variable 1 + its place
  // there, 0 for none (made at the file's first such name).
  struct Components {
    std::size_t variable;
    std::array<std::size_t, max_components> columns = {};
    std::array<bool, max_components> present = {};
  };
  std::vector<Components> components_;
  std::vector<std::uint32_t> components_of_;
  // The vectors of the current group (with --vectors), in the order of
  // their first columns: the variable, its count of components, their
  // columns, x to w, and the first of those columns.
  struct GroupVector {
    std::size_t variable;
    std::size_t count;
    std::array<std::size_t, max_components> columns;
    std::size_t first_column;
  };
  std::vector<GroupVector> group_vectors_;
  // The columns of the current group's vectors, in order, each with the
  // place of its vector in group_vectors_.
  std::vector<std::pair<std::size_t, std::size_t>> component_columns_;
  // By variable (made at the file's first vector), the count of components
  // of the latest group's vector of a variable that no header name matched,
  // 0 for none, up to the group after which --vectors reads no more
  // (vectors_settled_): with --vectors the variables read as vectors,
  // without it the notes of unread variables; and how many are not 0.
  std::vector<std::uint8_t> vector_parts_;
  std::size_t vector_count_ = 0;
  bool vectors_settled_ = false;
};

ValueTable read_input(Input& in, std::int32_t scene_count, bool all_rows,
                      bool texts, bool vectors, const VariableTable& variables,
                      std::string_view name, std::ostream& err,
                      ArrayParts* parts = nullptr) {
  ArrayDiagnostics diagnostics(name, err);
  try {
    return ArrayReader(in, scene_count, all_rows, texts, vectors, variables,
                       diagnostics, parts)
        .read();
  } catch (const std::bad_alloc&) {
    diagnostics.report_out_of_memory(in.position());
    fail("Out of memory\n");
  } catch (const ValueTable::TooManyTexts&) {
    diagnostics.report_too_many_texts(in.position());
    fail("Out of memory\n");
  }
}

}  // namespace

ValueTable read_array_file(const RunContext& ctx,
                           const VariableTable& variables, std::ostream& out,
                           std::ostream& err, RunFiles& files,
                           const std::function<void()>& on_open,
                           const PartLayout& layout) {
  out << "\n";
  int fd = open_input(ctx.array_name);
  if (fd < 0) {
    err << file_error_line(ctx.array_name, errno);
    fail("Couldn't open array-file\n");
  }
  Input in(fd, [&](int error) {
    err << file_error_line(ctx.array_name, error);
    fail("Couldn't open array-file\n");
  });
  files.array = open_file_identity(fd);
  if (on_open) on_open();
  // Declared after `in`, so that its helpers stop before the file closes.
  std::optional<ArrayParts> parts;
  const int threads = helper_threads(ctx.threads, most_part_threads);
  struct stat st;
  if (threads > 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::size_t>(st.st_size) >= layout.fewest_bytes) {
    parts.emplace(fd, static_cast<std::size_t>(st.st_size), threads, layout);
    if (parts->threads() == 0) parts.reset();
  }
  return read_input(in, ctx.scene_count, ctx.count_all, ctx.texts, ctx.vectors,
                    variables, ctx.array_name, err, parts ? &*parts : nullptr);
}

ValueTable read_array_text(std::string_view text, std::string_view name,
                           std::int32_t scene_count,
                           const VariableTable& variables, std::ostream& out,
                           std::ostream& err, bool texts, bool vectors) {
  out << "\n";
  Input in(text);
  return read_input(in, scene_count, false, texts, vectors, variables, name,
                    err);
}

}  // namespace korvel
