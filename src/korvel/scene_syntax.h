// scene_syntax: how the data file is read by every pass over it (the quick
// scan, the collection of names, the scene writer): the REPLACE MARK that an
// R option sets, the comment rule that the I and P options choose, and the
// one reading of variable references. A reference is a REPLACE MARK, a name
// of at least one byte, and the next REPLACE MARK; outside comments the
// marks pair up in order.
//
// At each position of the data the comment rule is tried first, then the
// REPLACE MARK, then, with POV-Ray's rules, the start of a string. With
// POV-Ray's rules a comment is "//" to the end of the line (LF or CR) or
// "/*" to its matching "*/", nested, inside which only "/*" and "*/"
// count; a string runs from '"' to the next '"' that no backslash escapes,
// or to the end of the line, and no comment begins inside it, while its
// REPLACE MARKs are marks as anywhere. The I marks are searched for by
// memchr and memcmp, then memmem, so a pass takes time in proportion to the
// data whatever the marks' length.
#ifndef KORVEL_KORVEL_SCENE_SYNTAX_H_
#define KORVEL_KORVEL_SCENE_SYNTAX_H_

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace korvel {

// The comment marks of the target ray tracer. Both empty until an I option
// sets them.
struct CommentMarks {
  std::string comment_start;
  std::string comment_end;
};

// Which comments the passes step over: none, the I marks, or POV-Ray's
// comments and strings.
enum class CommentRule { none, marks, povray };

// How the data is read. The marks stay while a P option is in force, so that
// a later I option with a one-character value brings them back; with the
// marks rule no comment is recognised while either mark is empty.
struct SceneSyntax {
  CommentRule comment_rule = CommentRule::none;  // the last I or P option
  CommentMarks marks;                            // set by I options
  char replace_mark = '#';                       // set by an R option
};

// Sets `marks` from the value of an I option: the presets DKB, QRT, VORT
// (first three letters, any case) and the default pair for an empty value
// print their message on `out`; any other value of L characters gives its
// first L / 2 characters and the next L / 2, a one-character value leaving
// the marks as they were.
void select_comment_marks(std::string_view value, CommentMarks& marks,
                          std::ostream& out);

// Returns 0 when no comment begins at position p of `data`, otherwise the
// number of bytes from p through the last byte of the comment: its end mark,
// or, for a POV-Ray line comment, the byte before the line end (or the end
// of the data). p must stand outside strings. An I comment's end mark is
// searched from p itself, so "/*/" is one comment with the VORT marks. A
// comment without an end ends the run with status 5.
std::size_t comment_length_at(const SceneSyntax& syntax, std::string_view data,
                              std::size_t p);

// Counts the REPLACE MARKs that the quick scan sees outside comments. With
// POV-Ray's rules it reads the marks as the reading of references does: in
// pairs, the name between two marks not looked at, and a last mark without
// a partner counted alone, the data after it being its name. Otherwise the
// marks are not paired, and comments between the two marks of a reference
// are looked for too. An unclosed comment ends the run with status 5.
long long count_marks(const SceneSyntax& syntax, std::string_view data);

// Calls `on_reference(open, close)` for each variable reference outside
// comments, in order: `open` and `close` are the positions of its two
// marks; the text between them is not looked at for comments or strings,
// and a string that the reference stands in goes on after it. A reference
// without a name, or a last mark without a partner, ends the run with
// status 8; an unclosed comment with 5. Each of these ends points at its
// mark in the data (a DataFileNote): the first of the two marks, the mark
// without a partner, the comment's opening mark.
void for_each_reference(
    const SceneSyntax& syntax, std::string_view data,
    const std::function<void(std::size_t open, std::size_t close)>&
        on_reference);

// Returns the position of the first REPLACE MARK that the reading of
// references with `syntax` takes, up to position `up_to`, which POV-Ray's
// rules read as inside a comment; npos when there is none. Never ends the
// run.
std::size_t first_mark_in_povray_comment(const SceneSyntax& syntax,
                                         std::string_view data,
                                         std::size_t up_to);

// Returns the first POV-Ray directive of `data` outside POV-Ray's comments
// and strings, as written ('#', blanks, the word, as "#  declare"), or an
// empty view: '#' after blanks (spaces, tabs) at a line's start, blanks,
// then one of version, include, declare, local, macro, if, ifdef, ifndef,
// while, for, switch, default, undef, fopen, read, write, debug, warning,
// error as a whole word. A comment without an end runs to the end of the
// data here; this never ends the run.
std::string_view first_povray_directive(std::string_view data);

}  // namespace korvel

#endif  // KORVEL_KORVEL_SCENE_SYNTAX_H_
