#include "status/scene_strings.h"

#include <array>
#include <utility>

namespace korvel {

namespace {

// A keyword is at most this long; a longer word is none.
constexpr std::size_t longest_keyword = 16;

constexpr bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

constexpr bool is_line_end(char c) { return c == '\n' || c == '\r'; }

constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || is_line_end(c);
}

// The blocks whose image, when no format word stands before it, POV-Ray
// reads as its own default format, PNG on this system.
bool takes_untyped_image(std::string_view word) {
  return word == "image_map" || word == "bump_map" || word == "material_map" ||
         word == "image_pattern" || word == "height_field";
}

// What a byte is to the code outside comments and strings: a blank, which
// is no token; a byte that may begin a word, a comment or a string, or is
// '#' or '{'; or any other, a token of its own.
enum class CodeByte : unsigned char { blank, special, other };

constexpr std::array<CodeByte, 256> make_code_bytes() {
  std::array<CodeByte, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    const char b = static_cast<char>(c);
    kinds[static_cast<std::size_t>(c)] =
        is_blank(b) ? CodeByte::blank
        : is_word_byte(b) || b == '/' || b == '"' || b == '#' || b == '{'
            ? CodeByte::special
            : CodeByte::other;
  }
  return kinds;
}

constexpr std::array<CodeByte, 256> code_bytes = make_code_bytes();

}  // namespace

FileKind kind_after_word(std::string_view word) {
  static const std::pair<std::string_view, FileKind> kinds[] = {
      {"gif", FileKind::gif},   {"tga", FileKind::tga},
      {"iff", FileKind::iff},   {"ppm", FileKind::ppm},
      {"pgm", FileKind::pgm},   {"png", FileKind::png},
      {"jpeg", FileKind::jpeg}, {"tiff", FileKind::tiff},
      {"exr", FileKind::exr},   {"hdr", FileKind::hdr},
      {"bmp", FileKind::bmp},   {"ttf", FileKind::ttf},
      {"df3", FileKind::df3},
  };
  for (const auto& [keyword, kind] : kinds) {
    if (word == keyword) return kind;
  }
  return FileKind::plain;
}

void StringScanner::feed(std::string_view piece) {
  const char* p = piece.data();
  const char* const end = p + piece.size();
  while (p != end) {
    switch (where_) {
      case Where::code:
        p = code_run(p, end);
        break;
      case Where::line_comment:
        while (p != end && !is_line_end(*p)) ++p;
        if (p != end) {
          where_ = Where::code;
          ++p;
        }
        break;
      case Where::block_comment:
        block_byte(*p++);
        break;
      case Where::string:
        string_byte(*p++);
        break;
    }
  }
}

const char* StringScanner::code_run(const char* p, const char* end) {
  // A fast path, for a file of any size: a run of bytes that neither begin
  // a word, a comment or a string nor are '#' or '{' is one token, or none
  // when it is all blanks, as each would leave the same token last.
  if (pending_ == 0 && !in_word_) {
    bool token = false;
    const char* q = p;
    for (; q != end; ++q) {
      const CodeByte kind = code_bytes[static_cast<unsigned char>(*q)];
      if (kind == CodeByte::special) break;
      if (kind == CodeByte::other) token = true;
    }
    if (token) push_token(Token::other);
    if (q == end) return end;
    p = q;
  }
  code_byte(*p);
  return p + 1;
}

void StringScanner::block_byte(char c) {
  if (pending_ == '*' && c == '/') {
    pending_ = 0;
    if (--depth_ == 0) where_ = Where::code;
  } else if (pending_ == '/' && c == '*') {
    pending_ = 0;
    ++depth_;
  } else {
    pending_ = c == '*' || c == '/' ? c : 0;
  }
}

void StringScanner::string_byte(char c) {
  if (escaped_) {
    escaped_ = false;
    if (c == '"') {
      if (!too_long_) text_.back() = '"';
      return;
    }
    if (c == '\\') {
      append(c);
      return;
    }
  }
  if (c == '"' || is_line_end(c)) {
    end_string();
  } else {
    escaped_ = c == '\\';
    append(c);
  }
}

void StringScanner::append(char c) {
  if (text_.size() <= longest_name) {
    text_ += c;
  } else {
    too_long_ = true;
  }
}

void StringScanner::finish() {
  if (where_ == Where::string) end_string();
  end_word();
  where_ = Where::code;
  pending_ = 0;
}

void StringScanner::code_byte(char c) {
  if (pending_ == '/') {
    pending_ = 0;
    if (c == '/') {
      where_ = Where::line_comment;
      return;
    }
    if (c == '*') {
      where_ = Where::block_comment;
      depth_ = 1;
      return;
    }
    push_token(Token::other);
  }
  if (is_word_byte(c)) {
    if (!in_word_) {
      in_word_ = true;
      word_.clear();
    }
    if (word_.size() <= longest_keyword) word_ += c;
    return;
  }
  end_word();
  if (c == '/') {
    pending_ = '/';
  } else if (c == '"') {
    start_string();
  } else if (c == '#') {
    push_token(Token::hash);
  } else if (c == '{') {
    push_token(Token::brace);
  } else if (!is_blank(c)) {
    push_token(Token::other);
  }
}

void StringScanner::end_word() {
  if (!in_word_) return;
  in_word_ = false;
  if (word_.size() > longest_keyword) word_.clear();
  before_last_ = last_;
  before_last_word_ = std::move(last_word_);
  last_ = Token::word;
  last_word_ = std::move(word_);
  word_.clear();
}

void StringScanner::push_token(Token token) {
  before_last_ = last_;
  before_last_word_ = std::move(last_word_);
  last_ = token;
  last_word_.clear();
}

void StringScanner::start_string() {
  kind_ = FileKind::plain;
  if (last_ == Token::word) {
    kind_ = last_word_ == "include" && before_last_ == Token::hash
                ? FileKind::include
                : kind_after_word(last_word_);
  } else if (last_ == Token::brace && before_last_ == Token::word &&
             takes_untyped_image(before_last_word_)) {
    kind_ = FileKind::png;
  }
  where_ = Where::string;
  text_.clear();
  escaped_ = false;
  too_long_ = false;
}

void StringScanner::end_string() {
  where_ = Where::code;
  escaped_ = false;
  if (!too_long_ && text_.size() <= longest_name) {
    found_(SceneString{text_, kind_});
  }
  push_token(Token::other);
}

}  // namespace korvel
