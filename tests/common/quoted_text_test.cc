// A text in double quotes: read as written and as meant, from a file's
// bytes and from a word, and written so that it reads back.
#include "common/quoted_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/buffered_input.h"

namespace korvel {

namespace {

// Tables of quoted texts are run through the streaming reader and the two functions that work on a
// whole word. Each entry of the first table is read twice from a fresh input, once as meant and
// once as written, and both passes must agree on whether the quote closed. The last test goes the
// other way: it quotes a text, then unquotes the result and expects the original back.
struct QuotedCase {
  const char* what;
  const char* input;  // from its opening quote on
  const char* text;   // as meant
  bool closed;
  std::size_t read;  // the bytes read, all of them handed on as written
};

// A backslash escapes only a quote or another backslash. In "a\b\" the first one therefore stays
// as text and the second takes the final quote, leaving the text unclosed after 6 bytes.
const QuotedCase kQuoted[] = {
    {"the closing quote ends it", R"("abc" x)", "abc", true, 5},
    {"empty", R"("")", "", true, 2},
    {"an escaped quote", R"("a\"b")", R"(a"b)", true, 6},
    {"an escaped backslash before the closing quote", R"("a\\" b)", R"(a\)",
     true, 5},
    {"both escapes", R"("\\\"")", R"(\")", true, 6},
    {"a backslash before another byte is text; an escaped quote closes nothing",
     R"("a\b\")", R"(a\b")", false, 6},
    {"blanks and '#' are text", R"("a#b c")", "a#b c", true, 7},
    {"a CR alone is text", "\"a\rb\"", "a\rb", true, 5},
    {"the end of the file", R"("abc)", "abc", false, 4},
    {"a line end, left unread", "\"ab\ncd\"", "ab", false, 3},
    {"a CR LF", "\"ab\r\n\"", "ab\r", false, 4},
    {"a backslash before the line end", "\"a\\\n\"", "a\\", false, 3},
    {"a backslash before the end of the file", "\"a\\", "a\\", false, 3},
};

TEST(QuotedTextTest, ReadsUpToTheClosingQuoteOnItsLine) {
  for (const QuotedCase& c : kQuoted) {
    SCOPED_TRACE(c.what);
    const std::string_view input = c.input;
    std::string meant;
    Input in(input);
    EXPECT_EQ(c.closed, read_quoted_text(in, QuotedBytes::as_meant, [&](int b) {
                meant.push_back(static_cast<char>(b));
              }));
    EXPECT_EQ(c.text, meant);
    // The unread rest is subtracted from the whole: with a line feed after "ab, 7 - 4 = 3 bytes
    // are consumed.
    EXPECT_EQ(c.read, input.size() - in.ahead().size());

    std::string written;
    Input again(input);
    EXPECT_EQ(c.closed,
              read_quoted_text(again, QuotedBytes::as_written, [&](int b) {
                // Handed on before the input moves past it.
                EXPECT_EQ(b, again.peek());
                written.push_back(static_cast<char>(b));
              }));
    EXPECT_EQ(input.substr(0, c.read), written);
  }
}

TEST(QuotedTextTest, UnquotedTextGivesTheTextAndItsClosingQuote) {
  const struct {
    const char* word;
    const char* text;
    // Index of the closing quote, or the word's length when none closes it, as the 4 for "abc
    // shows.
    std::size_t close;
  } cases[] = {
      {R"("")", "", 1},          {R"("a\"b"x)", R"(a"b)", 5},
      {R"("a\\"")", R"(a\)", 4}, {R"("abc)", "abc", 4},
      {R"("a\")", R"(a")", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // No case expects 0, so a position left unset fails the check.
    std::size_t close = 0;
    EXPECT_EQ(c.text, unquoted_text(c.word, close));
    EXPECT_EQ(c.close, close);
  }
}

TEST(QuotedTextTest, QuotedTextReadsBack) {
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"", R"("")"},
      {"a b#c", R"("a b#c")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\dir\)", R"("C:\\dir\\")"},
      {R"(\")", R"("\\\"")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string quoted = quoted_text(c.text);
    EXPECT_EQ(c.quoted, quoted);
    std::size_t close = 0;
    EXPECT_EQ(c.text, unquoted_text(quoted, close));
    // The closing quote must be the last byte; an inner quote left unescaped would end the text
    // sooner.
    EXPECT_EQ(quoted.size() - 1, close);
  }
}

}  // namespace

}  // namespace korvel
