// The data's syntax read the plainest way, one byte at a time in one of four
// states (text, string, line comment, block comment with its depth),
// sharing no code with scene_syntax. The tests and the data-passes fuzzer
// compare the quick scan and the reading of references with it.
#ifndef KORVEL_TESTS_PLAIN_SCENE_READER_H_
#define KORVEL_TESTS_PLAIN_SCENE_READER_H_

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "korvel/scene_syntax.h"

namespace korvel {

// What a pass reads: the positions of the marks (the quick scan) or of both
// marks of each reference, and how it ends: -1 at the end of the data, 5
// for an unclosed comment, 8 for a reference without a name or partner.
struct PlainReading {
  std::vector<std::pair<std::size_t, std::size_t>> marks;
  int status = -1;
};

// Reads `data` by `syntax`: with `pair`, as the reading of references does
// (marks paired, the name between them not looked at, the state before the
// reference holding after it); without, as the quick scan does (each mark
// given alone as (p, p)). With POV-Ray's rules the quick scan pairs the marks
// too, but gives each one alone, reads an empty name as a name, and takes a
// last mark without a partner as one mark that ends the reading.
inline PlainReading plain_read(const SceneSyntax& syntax, std::string_view data,
                               bool pair) {
  enum class State { text, string, line_comment, block_comment };
  const bool povray = syntax.comment_rule == CommentRule::povray;
  const bool quick_scan = !pair;
  pair = pair || povray;
  const std::string_view start = syntax.marks.comment_start;
  const std::string_view end = syntax.marks.comment_end;
  const bool marks_active = syntax.comment_rule == CommentRule::marks &&
                            !start.empty() && !end.empty();
  const char mark = syntax.replace_mark;
  auto at = [&](std::size_t i, std::string_view text) {
    return data.substr(i, text.size()) == text;
  };
  PlainReading reading;
  State state = State::text;
  std::size_t depth = 0;
  std::size_t i = 0;
  while (i < data.size()) {
    const char c = data[i];
    if (state == State::line_comment) {
      if (c == '\n' || c == '\r') state = State::text;
      ++i;
      continue;
    }
    if (state == State::block_comment) {
      if (at(i, "*/")) {
        if (--depth == 0) state = State::text;
        i += 2;
      } else if (at(i, "/*")) {
        ++depth;
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    if (state == State::text) {
      if (povray && at(i, "//")) {
        state = State::line_comment;
        i += 2;
        continue;
      }
      if (povray && at(i, "/*")) {
        state = State::block_comment;
        depth = 1;
        i += 2;
        continue;
      }
      if (marks_active && at(i, start)) {
        std::size_t close = data.find(end, i);
        if (close == std::string_view::npos) {
          reading.status = 5;
          return reading;
        }
        i = close + end.size();
        continue;
      }
    }
    if (c == mark) {
      if (!pair) {
        reading.marks.emplace_back(i, i);
        ++i;
        continue;
      }
      std::size_t close = data.find(mark, i + 1);
      if (quick_scan) {
        reading.marks.emplace_back(i, i);
        if (close == std::string_view::npos) return reading;
        reading.marks.emplace_back(close, close);
        i = close + 1;
        continue;
      }
      if (close == i + 1 || close == std::string_view::npos) {
        reading.status = 8;
        return reading;
      }
      reading.marks.emplace_back(i, close);
      i = close + 1;
      continue;
    }
    if (state == State::text) {
      if (povray && c == '"') state = State::string;
    } else if (c == '\\' && i + 1 < data.size() && data[i + 1] != mark &&
               data[i + 1] != '\n' && data[i + 1] != '\r') {
      ++i;  // the escaped byte
    } else if (c == '"' || c == '\n' || c == '\r') {
      state = State::text;
    }
    ++i;
  }
  if (state == State::block_comment) reading.status = 5;
  return reading;
}

}  // namespace korvel

#endif  // KORVEL_TESTS_PLAIN_SCENE_READER_H_
