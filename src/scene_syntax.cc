/*
 * Finds the '#' marks and variable references of a scene text outside its comments, and chooses
 * the strings that delimit those comments. Both scans hop from one candidate byte to the next and
 * test for a comment first, so a '#' inside one is passed over. An unclosed comment ends either
 * scan through end_run, which throws.
 */
#include "scene_syntax.h"

#include <cstring>
#include <ostream>

#include "run_end.h"

namespace {

// Only `value` is folded to upper case, so `preset` must be in capitals; bytes after the third are
// ignored, so "vort" matches "VOR".
bool begins_with_preset(std::string_view value, const char* preset) {
  if (value.size() < 3) return false;
  for (int k = 0; k < 3; ++k) {
    char c = value[k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != preset[k]) return false;
  }
  return true;
}

bool comments_active(const SceneSyntax& syntax) {
  return syntax.skip_comments && !syntax.marks.comment_start.empty() &&
         !syntax.marks.comment_end.empty();
}

// Returns the first position from p on that holds a '#' or may begin a
// comment (the first byte of comment_start), or data.size() if none, so
// that the passes step over ordinary text with memchr.
std::size_t next_mark_or_comment(const SceneSyntax& syntax,
                                 std::string_view data, std::size_t p) {
  if (p >= data.size()) return data.size();
  if (!comments_active(syntax)) {
    const void* hit = std::memchr(data.data() + p, '#', data.size() - p);
    return hit ? static_cast<const char*>(hit) - data.data() : data.size();
  }
  // comments_active has ruled out an empty comment_start, so there is a first byte to read.
  const char first = syntax.marks.comment_start[0];
  while (p < data.size() && data[p] != '#' && data[p] != first) ++p;
  return p;
}

}  // namespace

void select_comment_marks(std::string_view value, CommentMarks& marks,
                          std::ostream& out) {
  if (begins_with_preset(value, "DKB") || begins_with_preset(value, "QRT")) {
    marks = {"{", "}"};
    out << "Using DKB comment marks...\n";
  } else if (begins_with_preset(value, "VOR")) {
    marks = {"/*", "*/"};
    out << "Using VORT comment marks...\n";
  } else if (value.empty()) {
    marks = {"{", "}"};
    out << "Using default comment marks...\n";
  } else if (value.size() >= 2) {
    std::size_t half = value.size() / 2;
    marks = {std::string(value.substr(0, half)),
             std::string(value.substr(half, half))};
  }
}

// The length covers both marks and is never 0 for a comment, as the end mark is not empty; 0 thus
// means none begins at p. With braces, "{ab}" gives 4.
std::size_t comment_length_at(const SceneSyntax& syntax, std::string_view data,
                              std::size_t p) {
  if (!comments_active(syntax)) return 0;
  const std::string& start = syntax.marks.comment_start;
  if (data.compare(p, start.size(), start) != 0) return 0;
  const std::string& end = syntax.marks.comment_end;
  std::size_t q = data.find(end, p);
  if (q == std::string_view::npos) {
    end_run(Status::unclosed_comment,
            "Unexpected end of file! Cannot found comment_end mark. "
            "Terminating...\n");
  }
  return q + end.size() - p;
}

long long count_marks(const SceneSyntax& syntax, std::string_view data) {
  long long marks = 0;
  std::size_t i = next_mark_or_comment(syntax, data, 0);
  while (i < data.size()) {
    if (std::size_t length = comment_length_at(syntax, data, i)) {
      i += length;
    } else {
      // Each '#' counts singly, paired or not: "#a#" adds 2.
      if (data[i] == '#') ++marks;
      ++i;
    }
    i = next_mark_or_comment(syntax, data, i);
  }
  return marks;
}

void for_each_reference(
    const SceneSyntax& syntax, std::string_view data,
    const std::function<void(std::size_t open, std::size_t close)>&
        on_reference) {
  std::size_t i = next_mark_or_comment(syntax, data, 0);
  while (i < data.size()) {
    if (std::size_t length = comment_length_at(syntax, data, i)) {
      i += length;
    } else if (data[i] == '#') {
      if (i + 1 < data.size() && data[i + 1] == '#') {
        end_run(Status::bad_reference,
                "Variables must have name! Terminating...\n");
      }
      // The partner is the next '#', even past a comment mark. In "x#ab#" open is 1, close is 4
      // and the scan resumes at 5.
      std::size_t close = data.find('#', i + 1);
      if (close == std::string_view::npos) {
        end_run(Status::bad_reference,
                "REPLACE MARK without a partner! Terminating...\n");
      }
      on_reference(i, close);
      i = close + 1;
    } else {
      // Only the first byte of comment_start matched; without this step the scan would find the
      // same position forever.
      ++i;
    }
    i = next_mark_or_comment(syntax, data, i);
  }
}
