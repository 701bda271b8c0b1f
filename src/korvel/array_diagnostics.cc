/*
 * Words the messages about an array file's faults and guesses which earlier line caused one. While
 * values are read, RowLines tallies finished lines as matching the header's count or not; report
 * then prints the fault and asks that tally for a second line. The free functions return text or a
 * name and print nothing, so their callers pass the result on. The tally describes one group at a
 * time, so it must be started again for each group's rows.
 */
#include "korvel/array_diagnostics.h"

#include <algorithm>
#include <ostream>

#include "common/nearest_name.h"
#include "korvel/status.h"
#include "korvel/value_table.h"

namespace korvel {

std::string RowLines::hint(long long stop_line, bool complete,
                           long long& hint_line) const {
  // Closing the last line on a copy leaves the running tally as it was, so asking for a hint
  // changes nothing.
  RowLines lines = *this;
  // A line still being read would look short of values, so it stays out of the tally.
  if (complete || stop_line > line_) lines.close_line();
  // With 3 names and finished lines of 3, 3 and 2 values, good_ is 2 and odd_ is 1, so the third
  // line is named; at one of each, no hint is given.
  if (lines.first_odd_line_ == 0 || lines.first_odd_line_ == stop_line ||
      lines.good_ <= lines.odd_) {
    return "";
  }
  hint_line = lines.first_odd_line_;
  return format(
      "likely cause: %s on this line, which holds %zu %s for the header's "
      "%zu %s",
      lines.first_odd_count_ < columns_ ? "a value missing" : "an extra value",
      lines.first_odd_count_, lines.first_odd_count_ == 1 ? "value" : "values",
      columns_, columns_ == 1 ? "name" : "names");
}

void RowLines::close_line() {
  if (line_ == 0) return;
  if (on_line_ == columns_) {
    ++good_;
  } else if (odd_++ == 0) {
    // Later odd lines raise odd_ but leave the first one's place and count alone.
    first_odd_line_ = line_;
    first_odd_count_ = on_line_;
  }
  // Zero marks no open line, so a second close counts nothing twice.
  line_ = 0;
}

void ArrayDiagnostics::report(SourcePosition at, std::string_view what,
                              bool at_end) {
  err_ << position_line("korvel", name_, at, what);
  // Stays 0 unless a hint is found, and is used only then.
  long long line = 0;
  const std::string hint = rows_.hint(at.line, at_end, line);
  if (!hint.empty()) err_ << position_line("korvel", name_, {line, 1}, hint);
}

void ArrayDiagnostics::report_line(SourcePosition at, std::string_view what) {
  err_ << position_line("korvel", name_, at, what);
}

void ArrayDiagnostics::report_blank_name(SourcePosition at,
                                         std::string_view name,
                                         std::string_view variable) {
  err_ << position_line("korvel", name_, at,
                        "likely cause: header name " + quoted(name) +
                            " is not " + quoted(variable) +
                            "; blanks belong to names");
}

void ArrayDiagnostics::report_too_many_texts(SourcePosition at) {
  err_ << position_line(
      "korvel", name_, at,
      format("more than %zu distinct texts", ValueTable::max_texts));
}

void ArrayDiagnostics::report_out_of_memory(SourcePosition at) {
  err_ << position_line("korvel", name_, at, "out of memory");
}

std::string bad_value_text(const BadValue& bad, std::int32_t frame,
                           std::size_t column, std::string_view name) {
  const std::string where = format(" (frame %d, ", frame) + quoted(name) + ")";
  if (bad.open_text) return "text not closed before the end of the line";
  if (bad.too_large) {
    return quoted(bad.found) + " is too large for a value" + where;
  }
  if (!bad.found.empty()) {
    return quoted(bad.found) + " where a value should start" + where;
  }
  // The order of the tests matters: next is consulted only once found is known to be empty.
  if (bad.next < 0) return "end of file where a value should start" + where;
  if (column > 0) {
    return "a comment between two values" + where +
           "; comments stand only before a row";
  }
  return "a '#' right after a comment, which opens no comment" + where +
         "; put a blank between two comments";
}

std::string name_list(const std::vector<std::string_view>& names) {
  std::string text;
  // Twelve names give ten quoted ones, then " and 2 more".
  for (std::size_t k = 0; k < names.size() && k < 10; ++k) {
    if (k > 0) text += ", ";
    text += quoted(names[k]);
  }
  if (names.size() > 10) text += format(" and %zu more", names.size() - 10);
  return text;
}

std::string_view nearest_header_name(
    std::string_view name, const std::vector<std::string_view>& unmatched,
    const std::vector<std::string_view>& matched) {
  NearestName nearest(name, 2);
  for (std::string_view header : unmatched) nearest.offer(header);
  for (std::string_view header : matched) nearest.offer(header);
  return nearest.nearest();
}

std::string referenced_here_text(std::string_view name,
                                 std::string_view suggestion) {
  std::string text = quoted(name) + " is referenced here";
  if (!suggestion.empty()) text += "; did you mean " + quoted(suggestion) + "?";
  return text;
}

}  // namespace korvel
