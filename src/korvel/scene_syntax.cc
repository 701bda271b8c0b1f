#include "korvel/scene_syntax.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <ostream>

#include "common/text.h"
#include "korvel/status.h"

namespace korvel {

namespace {

bool begins_with_preset(std::string_view value, const char* preset) {
  if (value.size() < 3) return false;
  for (int k = 0; k < 3; ++k) {
    if (raise_case(value[k]) != preset[k]) return false;
  }
  return true;
}

bool marks_active(const SceneSyntax& syntax) {
  return syntax.comment_rule == CommentRule::marks &&
         !syntax.marks.comment_start.empty() &&
         !syntax.marks.comment_end.empty();
}

// The position of the first `text` (not empty) in `data` from p on, or
// data.size(), in time linear in the bytes passed plus text.size(), whatever
// the text: std::string_view::find compares at each position where the
// first byte matches, which takes text length x data size at worst. Here
// memchr finds each position where the text's last byte would stand and
// memcmp checks the rest, while the bytes compared stay within the bytes
// passed; past that, memmem (glibc's two-way search, linear for any length)
// takes the rest. The last byte, not the first: a mark that begins with a
// run of one byte (aaa...ab) mostly ends with another. memmem alone reads
// about a byte at a time (the README's Performance section has the
// figures).
std::size_t find_text(std::string_view data, std::size_t p,
                      std::string_view text) {
  const std::size_t size = data.size();
  const std::size_t n = text.size();
  const char* const bytes = data.data();
  std::size_t compared = 0;
  for (std::size_t q = p; q + n <= size; ++q) {
    if (compared > q - p + n) {
      const void* hit = ::memmem(bytes + q, size - q, text.data(), n);
      return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) -
                                            bytes)
                 : size;
    }
    const void* last =
        std::memchr(bytes + q + n - 1, text[n - 1], size - (q + n - 1));
    if (!last) return size;
    q = static_cast<std::size_t>(static_cast<const char*>(last) - bytes) -
        (n - 1);
    if (std::memcmp(bytes + q, text.data(), n - 1) == 0) return q;
    compared += n;
  }
  return size;
}

// Ends the run for the comment that opens at p and has no end.
[[noreturn]] void end_unclosed_comment(std::size_t p) {
  end_run_in_data(Status::unclosed_comment,
                  "Unexpected end of file! Cannot found comment_end mark. "
                  "Terminating...\n",
                  {{p, "", "comment not closed"}});
}

bool line_end(char c) { return c == '\n' || c == '\r'; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

// comment_length_at for POV-Ray's comments; with `open_to_end` a comment
// without an end runs to the end of the data instead of ending the run.
std::size_t povray_comment_length_at(std::string_view data, std::size_t p,
                                     bool open_to_end = false) {
  if (p + 1 >= data.size() || data[p] != '/') return 0;
  if (data[p + 1] == '/') {
    std::size_t end = p + 2;
    while (end < data.size() && !line_end(data[end])) ++end;
    return end - p;
  }
  if (data[p + 1] != '*') return 0;
  std::size_t depth = 1;
  for (std::size_t q = p + 2; q + 1 < data.size(); ++q) {
    if (data[q] == '*' && data[q + 1] == '/') {
      ++q;
      if (--depth == 0) return q + 1 - p;
    } else if (data[q] == '/' && data[q + 1] == '*') {
      ++q;
      ++depth;
    }
  }
  if (open_to_end) return data.size() - p;
  end_unclosed_comment(p);
}

// comment_length_at for an I comment whose start mark stands at p.
std::size_t marks_comment_length(const CommentMarks& marks,
                                 std::string_view data, std::size_t p) {
  const std::size_t end = find_text(data, p, marks.comment_end);
  if (end == data.size()) end_unclosed_comment(p);
  return end + marks.comment_end.size() - p;
}

// Finds the REPLACE MARKs outside comments one after another, for both
// passes: steps over each comment whole and keeps track of strings.
class MarkFinder {
 public:
  // With `open_to_end`, a POV-Ray comment without an end runs to the end
  // of the data instead of ending the run.
  MarkFinder(const SceneSyntax& syntax, std::string_view data,
             bool open_to_end = false)
      : syntax_(syntax),
        data_(data),
        mark_(syntax.replace_mark),
        open_to_end_(open_to_end) {
    add_text_stop(mark_);
    if (syntax.comment_rule == CommentRule::povray) {
      add_text_stop('/');
      add_text_stop('"');
      for (char c : {mark_, '"', '\\', '\n', '\r'}) {
        string_stops_[static_cast<unsigned char>(c)] = true;
      }
    } else if (marks_active(syntax)) {
      comment_start_ = syntax.marks.comment_start;
      next_comment_start_ = find_text(data, 0, comment_start_);
    }
  }

  // Returns the position of the first REPLACE MARK outside comments from p
  // on, or data.size(); p must not stand inside a comment, and must not be
  // below the p of an earlier call. Whether p stands in a string carries
  // over from the mark returned before: a reference's value text holds no
  // quote and no line end, so a string goes on after it.
  std::size_t next_mark(std::size_t p) {
    const std::size_t size = data_.size();
    for (p = next_mark_or_comment(p); p < size; p = next_mark_or_comment(p)) {
      const char c = data_[p];
      if (in_string_) {
        if (c == mark_) return p;
        if (c == '\\') {
          // An escaped quote ends no string; an escaped backslash escapes
          // nothing.
          const bool pair =
              p + 1 < size && (data_[p + 1] == '"' || data_[p + 1] == '\\');
          p += pair ? 2 : 1;
          continue;
        }
        if (c == '"' || line_end(c)) in_string_ = false;
        ++p;
        continue;
      }
      if (std::size_t length = comment_length_here(p)) {
        p += length;
        continue;
      }
      if (c == mark_) return p;
      if (c == '"' && syntax_.comment_rule == CommentRule::povray) {
        in_string_ = true;
      }
      ++p;
    }
    return size;
  }

 private:
  // The position of the first byte `c` from p on, or data.size().
  std::size_t find_byte(char c, std::size_t p) const {
    const void* hit = std::memchr(data_.data() + p, c, data_.size() - p);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) -
                                          data_.data())
               : data_.size();
  }

  // comment_length_at(syntax_, data_, p), with the I comment's start found
  // where next_mark_or_comment() put it: a start mark is not compared again
  // at each byte that might begin it.
  std::size_t comment_length_here(std::size_t p) const {
    if (syntax_.comment_rule == CommentRule::povray) {
      return povray_comment_length_at(data_, p, open_to_end_);
    }
    if (comment_start_.empty() || p != next_comment_start_) return 0;
    return marks_comment_length(syntax_.marks, data_, p);
  }

  // Adds a byte that may matter outside strings, once, with its first
  // position.
  void add_text_stop(char c) {
    for (int k = 0; k < text_stop_count_; ++k) {
      if (text_stops_[k] == c) return;
    }
    text_stops_[text_stop_count_] = c;
    next_text_stop_[text_stop_count_] = find_byte(c, 0);
    ++text_stop_count_;
  }

  // Returns the first position from p on that holds a byte that may matter
  // where p stands (a REPLACE MARK, a byte that may begin a POV-Ray comment
  // or a string, an I comment's start mark, or a byte that may end a
  // string), or data.size() if none, so that the passes step over ordinary
  // text quickly. Outside strings memchr finds each such byte and memmem the
  // start mark, and each position is kept until p passes it: as p only
  // grows, each search runs over the data about once a pass (a speed
  // trick: the README's Performance section has its gain). A string, which
  // ends with its line, is read one byte at a time.
  std::size_t next_mark_or_comment(std::size_t p) {
    const std::size_t size = data_.size();
    if (p >= size) return size;
    if (in_string_) {
      while (p < size && !string_stops_[static_cast<unsigned char>(data_[p])]) {
        ++p;
      }
      return p;
    }
    std::size_t next = size;
    for (int k = 0; k < text_stop_count_; ++k) {
      if (next_text_stop_[k] < p) {
        next_text_stop_[k] = find_byte(text_stops_[k], p);
      }
      next = std::min(next, next_text_stop_[k]);
    }
    if (!comment_start_.empty()) {
      if (next_comment_start_ < p) {
        next_comment_start_ = find_text(data_, p, comment_start_);
      }
      next = std::min(next, next_comment_start_);
    }
    return next;
  }

  const SceneSyntax& syntax_;
  const std::string_view data_;
  const char mark_;
  const bool open_to_end_;
  bool in_string_ = false;
  // Outside strings: up to three bytes (the mark, then '/' and '"' with
  // POV-Ray's rules) and the next position of each.
  char text_stops_[3] = {};
  std::size_t next_text_stop_[3] = {};
  int text_stop_count_ = 0;
  // With the I marks: the start mark and its next position.
  std::string_view comment_start_;
  std::size_t next_comment_start_ = 0;
  bool string_stops_[256] = {};
};

// The reading of references: calls on_pair(open, close) for the two marks
// of each reference outside comments, in order, not looking at the text
// between them. Returns the position of a last mark without a partner, or
// data.size().
template <typename OnPair>
std::size_t pair_marks(const SceneSyntax& syntax, std::string_view data,
                       const OnPair& on_pair) {
  MarkFinder finder(syntax, data);
  std::size_t i = finder.next_mark(0);
  while (i < data.size()) {
    const std::size_t close = data.find(syntax.replace_mark, i + 1);
    if (close == std::string_view::npos) return i;
    on_pair(i, close);
    i = finder.next_mark(close + 1);
  }
  return data.size();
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

std::size_t comment_length_at(const SceneSyntax& syntax, std::string_view data,
                              std::size_t p) {
  if (syntax.comment_rule == CommentRule::povray) {
    return povray_comment_length_at(data, p);
  }
  if (!marks_active(syntax)) return 0;
  if (data.compare(p, syntax.marks.comment_start.size(),
                   syntax.marks.comment_start) != 0) {
    return 0;
  }
  return marks_comment_length(syntax.marks, data, p);
}

long long count_marks(const SceneSyntax& syntax, std::string_view data) {
  long long marks = 0;
  if (syntax.comment_rule == CommentRule::povray) {
    const std::size_t lone =
        pair_marks(syntax, data, [&](std::size_t, std::size_t) { marks += 2; });
    return lone < data.size() ? marks + 1 : marks;
  }
  MarkFinder finder(syntax, data);
  for (std::size_t i = finder.next_mark(0); i < data.size();
       i = finder.next_mark(i + 1)) {
    ++marks;
  }
  return marks;
}

void for_each_reference(
    const SceneSyntax& syntax, std::string_view data,
    const std::function<void(std::size_t open, std::size_t close)>&
        on_reference) {
  const std::size_t lone =
      pair_marks(syntax, data, [&](std::size_t open, std::size_t close) {
        if (close == open + 1) {
          end_run_in_data(Status::bad_reference,
                          "Variables must have name! Terminating...\n",
                          {{open, "",
                            "two REPLACE MARKs with no name between "
                            "them"}});
        }
        on_reference(open, close);
      });
  if (lone < data.size()) {
    end_run_in_data(Status::bad_reference,
                    "REPLACE MARK without a partner! Terminating...\n",
                    {{lone, "", "REPLACE MARK without a partner"}});
  }
}

std::size_t first_mark_in_povray_comment(const SceneSyntax& syntax,
                                         std::string_view data,
                                         std::size_t up_to) {
  const SceneSyntax povray{CommentRule::povray, {}, syntax.replace_mark};
  MarkFinder finder(povray, data, true);
  std::size_t outside = finder.next_mark(0);
  // Whether the mark at `m`, at or after every mark asked about before, is
  // one that POV-Ray's rules do not see.
  const auto in_comment = [&](std::size_t m) {
    while (outside < m) outside = finder.next_mark(outside + 1);
    return outside != m;
  };
  std::size_t found = std::string_view::npos;
  const auto take = [&](std::size_t m) {
    if (found == std::string_view::npos && m <= up_to && in_comment(m)) {
      found = m;
    }
  };
  try {
    for_each_reference(syntax, data, [&](std::size_t open, std::size_t close) {
      take(open);
      take(close);
    });
  } catch (const DataEnd&) {
  }
  if (up_to < data.size() && data[up_to] == syntax.replace_mark) take(up_to);
  return found;
}

std::string_view first_povray_directive(std::string_view data) {
  static constexpr std::string_view directives[] = {
      "version", "include", "declare", "local",   "macro",   "if",    "ifdef",
      "ifndef",  "while",   "for",     "switch",  "default", "undef", "fopen",
      "read",    "write",   "debug",   "warning", "error"};
  const SceneSyntax povray{CommentRule::povray, {}, '#'};
  MarkFinder finder(povray, data, true);
  for (std::size_t i = finder.next_mark(0); i < data.size();
       i = finder.next_mark(i + 1)) {
    std::size_t start = i;
    while (start > 0 && is_blank(data[start - 1])) --start;
    if (start > 0 && !line_end(data[start - 1])) continue;
    std::size_t word = i + 1;
    while (word < data.size() && is_blank(data[word])) ++word;
    std::size_t end = word;
    while (end < data.size() && is_word_byte(data[end])) ++end;
    const std::string_view found = data.substr(word, end - word);
    if (std::find(std::begin(directives), std::end(directives), found) !=
        std::end(directives)) {
      return data.substr(i, end - i);
    }
  }
  return {};
}

}  // namespace korvel
