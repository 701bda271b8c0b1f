// array_diagnostics: the diagnostics of the array file on standard error:
// "korvel: NAME:LINE:COLUMN: WHAT", then the line of the likely cause that
// the latest group's rows show, if any.
#ifndef KORVEL_KORVEL_ARRAY_DIAGNOSTICS_H_
#define KORVEL_KORVEL_ARRAY_DIAGNOSTICS_H_

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "common/source_position.h"
#include "korvel/array_value.h"

namespace korvel {

// How the values of a group's rows lie on its lines. Where rows stand one
// per line, the first line that holds another count of values than the
// header has names is where a value is likely missing or extra.
class RowLines {
 public:
  RowLines() = default;
  // Begins the rows of a group of `columns` names.
  void start(std::size_t columns) { *this = RowLines(columns); }
  // Counts a value read on `line`.
  void value_on(long long line) { values_on(line, 1); }
  // Counts `count` values (at least 1) read on `line`.
  void values_on(long long line, std::size_t count) {
    if (line == line_) {
      on_line_ += count;
      return;
    }
    close_line();
    line_ = line;
    on_line_ = count;
  }
  // The likely cause of a reading that stopped on line `stop_line`, and
  // its line; "" where rows do not stand one per line (no more lines of
  // the header's count than of others) or the line is the one where the
  // reading stopped. The latest line of values counts as complete only
  // when the reading stopped after it or `complete` says so (the end of
  // the file).
  std::string hint(long long stop_line, bool complete,
                   long long& hint_line) const;

 private:
  explicit RowLines(std::size_t columns) : columns_(columns) {}
  void close_line();

  std::size_t columns_ = 0;
  long long line_ = 0;  // of the latest value; 0 before the first
  std::size_t on_line_ = 0;
  std::size_t good_ = 0;  // complete lines that hold `columns_` values
  std::size_t odd_ = 0;   // complete lines that hold another count
  long long first_odd_line_ = 0;
  std::size_t first_odd_count_ = 0;
};

// The diagnostics of the array file `name`, written to `err`.
class ArrayDiagnostics {
 public:
  ArrayDiagnostics(std::string_view name, std::ostream& err)
      : name_(name), err_(err) {}

  // The rows of the latest group whose rows were begun.
  RowLines& rows() { return rows_; }

  // Prints "korvel: NAME:LINE:COLUMN: WHAT", then the likely cause that
  // the latest group's rows show, if any; `at_end` says that the reading
  // stopped at the end of the file.
  void report(SourcePosition at, std::string_view what, bool at_end = false);
  // Prints "korvel: NAME:LINE:COLUMN: WHAT" alone.
  void report_line(SourcePosition at, std::string_view what);
  // Prints the line of a header name, at `at`, that would be `variable`
  // without the blanks at its ends.
  void report_blank_name(SourcePosition at, std::string_view name,
                         std::string_view variable);
  // Prints that memory ran out at `at`.
  void report_out_of_memory(SourcePosition at);
  // Reports at `at` that the array file holds more distinct texts than a
  // run keeps (ValueTable::max_texts).
  void report_too_many_texts(SourcePosition at);

 private:
  std::string_view name_;
  std::ostream& err_;
  RowLines rows_;
};

// What `bad` shows at the value of frame `frame` (from 1) under the header
// name `name`, the name being in column `column` (from 0).
std::string bad_value_text(const BadValue& bad, std::int32_t frame,
                           std::size_t column, std::string_view name);

// The group of `names`, quoted and separated by ", ", at most 10 of them.
std::string name_list(const std::vector<std::string_view>& names);

// The header name nearest to the variable `name` within two edits,
// byte-wise, an edit being an insertion, a deletion, a change or a swap of
// two neighbours: of the names that matched no variable, `unmatched`, or
// of those that matched one, `matched`, each in the order the array file
// gives them; among equals one of `unmatched` first, then the first. Empty
// when none lies that near (an empty header name is never one).
std::string_view nearest_header_name(
    std::string_view name, const std::vector<std::string_view>& unmatched,
    const std::vector<std::string_view>& matched = {});

// The data-file line of an unread variable: "'NAME' is referenced here",
// then "; did you mean 'HEADER'?" when `suggestion` is not empty.
std::string referenced_here_text(std::string_view name,
                                 std::string_view suggestion);

}  // namespace korvel

#endif  // KORVEL_KORVEL_ARRAY_DIAGNOSTICS_H_
