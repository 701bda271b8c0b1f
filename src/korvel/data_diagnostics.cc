/*
 * Turns the notes of an ended run into diagnostic lines that carry a position in the data file. A
 * note without a variable already has its offset; for one with a variable the references are
 * walked again to find the first. Two hints about POV-Ray input may follow, the first tied to a
 * bad reference, the second to the '#' mark.
 */
#include "korvel/data_diagnostics.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/source_position.h"
#include "korvel/variables.h"

namespace korvel {

namespace {

// The offsets of the first references to the variables of `notes`, in
// their order; std::string_view::npos for a note without a variable, or
// for a variable not referenced.
std::vector<std::size_t> first_references(
    const std::vector<DataFileNote>& notes, std::string_view data,
    const SceneSyntax& syntax) {
  std::vector<std::size_t> first(notes.size(), std::string_view::npos);
  VariableTable wanted;
  std::vector<std::size_t> note_of;  // by variable of `wanted`
  for (std::size_t k = 0; k < notes.size(); ++k) {
    if (!notes[k].variable.empty() && wanted.add_variable(notes[k].variable)) {
      // A note is entered just when its variable is new to `wanted`, which keeps the indexes of
      // note_of in step with the table's. A note whose variable was not added keeps npos and so
      // gets no line.
      note_of.push_back(k);
    }
  }
  // Notes that hold offsets alone stop here: the walk below needs data that `syntax` can read to
  // the end, which a bad reference rules out.
  if (wanted.var_count() == 0) return first;
  for_each_reference(syntax, data, [&](std::size_t open, std::size_t close) {
    std::optional<std::size_t> v =
        wanted.find_variable(reference_name(data, open, close));
    if (v && first[note_of[*v]] == std::string_view::npos) {
      first[note_of[*v]] = open;
    }
  });
  return first;
}

}  // namespace

void report_data_end(const DataEnd& end, std::string_view name,
                     std::string_view data, const SceneSyntax& syntax,
                     bool long_options, std::ostream& err) {
  const std::vector<std::size_t> first =
      first_references(end.notes, data, syntax);
  for (std::size_t k = 0; k < end.notes.size(); ++k) {
    const DataFileNote& note = end.notes[k];
    const std::size_t at = note.variable.empty() ? note.offset : first[k];
    if (at == std::string_view::npos) continue;
    err << position_line("korvel", name, position_at(data, at), note.what);
  }
  if (end.status == static_cast<int>(Status::bad_reference) &&
      syntax.comment_rule != CommentRule::povray && !end.notes.empty()) {
    const std::size_t at =
        first_mark_in_povray_comment(syntax, data, end.notes[0].offset);
    if (at != std::string_view::npos) {
      err << position_line(
          "korvel", name, position_at(data, at),
          std::string("this REPLACE MARK is inside a comment; ") +
              (long_options ? "--comments=povray" : "/P") +
              " leaves comments alone");
    }
  }
  if (syntax.replace_mark != '#') return;
  // The directive found is a view into `data`, so the difference of the two pointers below is its
  // offset.
  const std::string_view directive = first_povray_directive(data);
  if (directive.empty()) return;
  err << position_line(
      "korvel", name,
      position_at(data,
                  static_cast<std::size_t>(directive.data() - data.data())),
      quoted(directive) +
          " is a POV-Ray directive; with POV-Ray scenes mark references with "
          "another character and read POV-Ray's comments: " +
          (long_options ? "--mark=@ --comments=povray" : "/R@ /P"));
}

}  // namespace korvel
