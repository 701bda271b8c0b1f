#include "status/scene_strings.h"

#include <utility>

namespace korvel {

namespace {

// A keyword is at most this long; a longer word is none.
constexpr std::size_t longest_keyword = 16;

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || is_line_end(c);
}

// The blocks whose image, when no format word stands before it, POV-Ray
// reads as its own default format, PNG on this system.
bool takes_untyped_image(std::string_view word) {
  return word == "image_map" || word == "bump_map" || word == "material_map" ||
         word == "image_pattern" || word == "height_field";
}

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
  for (const char c : piece) {
    switch (where_) {
      case Where::code:
        code_byte(c);
        break;
      case Where::line_comment:
        if (is_line_end(c)) where_ = Where::code;
        break;
      case Where::block_comment:
        if (pending_ == '*' && c == '/') {
          pending_ = 0;
          if (--depth_ == 0) where_ = Where::code;
        } else if (pending_ == '/' && c == '*') {
          pending_ = 0;
          ++depth_;
        } else {
          pending_ = c == '*' || c == '/' ? c : 0;
        }
        break;
      case Where::string:
        if (escaped_) {
          escaped_ = false;
          if (c == '"') {
            if (!too_long_) text_.back() = '"';
            break;
          }
          if (c == '\\') {
            append(c);
            break;
          }
        }
        if (c == '"' || is_line_end(c)) {
          end_string();
        } else {
          escaped_ = c == '\\';
          append(c);
        }
        break;
    }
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
