// scene_strings: the double-quoted strings of a POV-Ray file, read forward
// a piece at a time, so that a file of any size is read in constant memory.
// POV-Ray's comments are skipped: "//" to the end of the line (LF or CR),
// "/*" to its matching "*/", nested, inside which only "/*" and "*/" count.
// A string runs from '"' to the next '"' that no backslash escapes, or to
// the end of the line; "\"" and "\\" are pairs, and no comment begins
// inside a string. These are the rules of korvel's --comments=povray.
//
// Each string comes with the kind of file POV-Ray would take it for, from
// the words before it: after #include an include file, after an image
// format's keyword (png, jpeg, tiff, ...) or a font's (ttf) or a density
// file's (df3) that format, after `image_map {` and the other maps whose
// format word is left out a PNG, otherwise a file of no kind. The kind
// gives the extensions that POV-Ray tries (file_lookup.h).
#ifndef KORVEL_STATUS_SCENE_STRINGS_H_
#define KORVEL_STATUS_SCENE_STRINGS_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace korvel {

// The kinds of file a string may name, each with POV-Ray's extensions.
enum class FileKind {
  plain,  // no extension tried
  include,
  gif,
  tga,
  iff,
  ppm,
  pgm,
  png,
  jpeg,
  tiff,
  exr,
  hdr,
  bmp,
  ttf,
  df3,
};
inline constexpr int kind_count = static_cast<int>(FileKind::df3) + 1;

// A string of the file, as a name: its bytes with each "\"" read as '"'
// (POV-Ray keeps every other backslash of a file name as it is).
struct SceneString {
  std::string name;
  FileKind kind;
};

// The strings longer than this are no names (the kernel opens none).
inline constexpr std::size_t longest_name = 4096;

// Reads a file's bytes piece by piece and hands each string to `found` as
// it ends, in the file's order.
class StringScanner {
 public:
  explicit StringScanner(std::function<void(SceneString)> found)
      : found_(std::move(found)) {}

  // Reads the next piece of the file.
  void feed(std::string_view piece);
  // Ends the file: a string still open ends here.
  void finish();

 private:
  enum class Where { code, line_comment, block_comment, string };
  // A token of the code before a string: a word, '#', '{' or anything else.
  enum class Token { none, word, hash, brace, other };

  // Reads the code from p on, up to the end of a run or one byte, and
  // returns where it stopped.
  const char* code_run(const char* p, const char* end);
  void code_byte(char c);
  void block_byte(char c);
  void string_byte(char c);
  void end_word();
  void push_token(Token token);
  void start_string();
  void append(char c);
  void end_string();

  std::function<void(SceneString)> found_;
  Where where_ = Where::code;
  char pending_ = 0;  // a '/' or '*' that may begin a pair with the next byte
  int depth_ = 0;     // of nested block comments
  bool escaped_ = false;  // the string's last byte was a lone backslash
  bool too_long_ = false;
  FileKind kind_ = FileKind::plain;  // of the string being read
  std::string text_;                 // the string so far
  std::string word_;                 // the word being read, its first 16 bytes
  bool in_word_ = false;
  // The last two tokens, the latest first, and the words they are.
  Token last_ = Token::none;
  Token before_last_ = Token::none;
  std::string last_word_;
  std::string before_last_word_;
};

// The kind a string after the word `word` (the keyword before it) gets, or
// FileKind::plain. Tests use it.
FileKind kind_after_word(std::string_view word);

}  // namespace korvel

#endif  // KORVEL_STATUS_SCENE_STRINGS_H_
