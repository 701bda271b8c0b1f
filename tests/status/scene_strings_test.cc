// The strings of a POV-Ray file and the kind of file each may name:
// comments skipped as POV-Ray skips them, escapes, line ends, the words
// before a string, and the same strings however the file is cut in pieces.
#include "status/scene_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace {

// Checks StringScanner, which takes a scene file in pieces and calls back with each string outside
// comments and the kind of file its preceding word suggests. strings_of gathers these calls into a
// list, and one table of texts is run through it twice: in one piece, then in small ones, with the
// same result expected. A last test asks kind_after_word directly about each format word.
struct Found {
  std::string name;
  FileKind kind;
  // Compares name and kind; EXPECT_EQ on the lists needs it.
  bool operator==(const Found&) const = default;
};

// Lets a failed check print the strings found; the kind shows as its number.
std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << "{'" << found.name << "', " << static_cast<int>(found.kind)
             << "}";
}

// The strings of `text`, fed in pieces of `piece` bytes.
std::vector<Found> strings_of(const std::string& text, std::size_t piece) {
  std::vector<Found> found;
  // The callback gets its SceneString by value, so the name can be moved out of it.
  StringScanner scanner([&](SceneString s) {
    found.push_back({std::move(s.name), s.kind});
  });
  // The piece must be above 0, or the loop would not end on a text that isn't empty.
  for (std::size_t i = 0; i < text.size(); i += piece) {
    scanner.feed(std::string_view(text).substr(i, piece));
  }
  // Needed before the list is read: a string still open when the text ends, such as "y without its
  // closing quote, has no later byte to end it.
  scanner.finish();
  return found;
}

struct ScanCase {
  const char* what;
  std::string text;
  std::vector<Found> found;
};

const FileKind plain = FileKind::plain;

const ScanCase kScans[] = {
    {"no string", "sphere { 0, 1 }", {}},
    {"an include",
     "#include \"stones.inc\"\n",
     {{"stones.inc", FileKind::include}}},
    {"an include with blanks and a comment after '#'",
     "# include /* x */ \"a\"\n#\ninclude\n\"b\"",
     {{"a", FileKind::include}, {"b", FileKind::include}}},
    {"'include' without '#' is no directive", "include \"a\"", {{"a", plain}}},
    {"an image map of a named format",
     "image_map { png \"map\" } image_map { jpeg \"j\" tiff \"t\" }",
     {{"map", FileKind::png}, {"j", FileKind::jpeg}, {"t", FileKind::tiff}}},
    {"an image map with no format word: PNG",
     "image_map { \"m\" } bump_map {\"b\"} height_field { \"h\" }",
     {{"m", FileKind::png}, {"b", FileKind::png}, {"h", FileKind::png}}},
    {"a font and a text",
     "text { ttf \"timrom.ttf\" \"Stone 1\" 0.05, 0 }",
     {{"timrom.ttf", FileKind::ttf}, {"Stone 1", plain}}},
    {"a density file", "density_file df3 \"d\"", {{"d", FileKind::df3}}},
    {"a string after a declare",
     "#declare Map = \"map.png\";",
     {{"map.png", plain}}},
    {"a line comment hides its strings",
     "// #include \"no.inc\"\n#include \"yes.inc\"",
     {{"yes.inc", FileKind::include}}},
    {"a CR ends a line comment", "// \"no\"\r\"yes\"", {{"yes", plain}}},
    {"nested block comments",
     "/* a /* \"no\" */ \"no\" */ \"yes\" /* */ \"also\"",
     {{"yes", plain}, {"also", plain}}},
    {"'*/' in a comment of '/*/'", "/*/ \"no\" */ \"yes\"", {{"yes", plain}}},
    {"'//' inside a block comment counts for nothing",
     "/* // */ \"yes\"",
     {{"yes", plain}}},
    {"a comment never closed hides the rest", "/* \"no\"", {}},
    {"no comment begins in a string",
     "\"a // b\" \"c /* d\" \"e\"",
     {{"a // b", plain}, {"c /* d", plain}, {"e", plain}}},
    {"an escaped quote is part of the name, a backslash stays",
     "\"a\\\"b\" \"c\\\\\" \"d\\n\"",
     {{"a\"b", plain}, {"c\\\\", plain}, {"d\\n", plain}}},
    {"a line end ends a string",
     "\"open\nsphere \"x\"\r\"y",
     {{"open", plain}, {"x", plain}, {"y", plain}}},
    {"an empty string", "\"\"", {{"", plain}}},
    {"a division is no comment", "#declare A = 1/2; \"s\"", {{"s", plain}}},
    {"a long word before a string",
     "image_map_of_a_very_long_name { \"s\" }",
     {{"s", plain}}},
    {"the word before counts, not the one two back",
     "png x \"a\" #include 1 \"b\"",
     {{"a", plain}, {"b", plain}}},
    {"a string of the longest name's length",
     "\"" + std::string(longest_name, 'n') + "\"",
     {{std::string(longest_name, 'n'), plain}}},
    {"a longer string is no name",
     "\"" + std::string(longest_name + 1, 'n') + "\" \"after\"",
     {{"after", plain}}},
    {"NUL bytes are text",
     std::string("\0\"a\0b\"\0", 7),
     {{std::string("a\0b", 3), plain}}},
};

TEST(StatusSceneStringsTest, FindsTheStringsOutsideComments) {
  for (const ScanCase& c : kScans) {
    SCOPED_TRACE(c.what);
    // One more than the size, so that the whole text goes in as a single piece and the step is
    // above 0 even for an empty text.
    EXPECT_EQ(c.found, strings_of(c.text, c.text.size() + 1));
  }
}

TEST(StatusSceneStringsTest, PiecesOfAnySizeFindTheSameStrings) {
  for (const ScanCase& c : kScans) {
    SCOPED_TRACE(c.what);
    for (std::size_t piece : {1, 2, 3, 7}) {
      SCOPED_TRACE(piece);
      EXPECT_EQ(c.found, strings_of(c.text, piece));
    }
  }
}

TEST(StatusSceneStringsTest, EachFormatWordGivesItsKind) {
  struct Case {
    const char* word;
    FileKind kind;
  };
  // The match is exact and in lower case: PNG and jpg give plain, as does sys, so a string after
  // them is not tied to an image format.
  const Case cases[] = {
      {"gif", FileKind::gif},   {"tga", FileKind::tga},
      {"iff", FileKind::iff},   {"ppm", FileKind::ppm},
      {"pgm", FileKind::pgm},   {"png", FileKind::png},
      {"jpeg", FileKind::jpeg}, {"tiff", FileKind::tiff},
      {"exr", FileKind::exr},   {"hdr", FileKind::hdr},
      {"bmp", FileKind::bmp},   {"ttf", FileKind::ttf},
      {"df3", FileKind::df3},   {"sys", FileKind::plain},
      {"PNG", FileKind::plain}, {"jpg", FileKind::plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.kind, kind_after_word(c.word));
  }
}

}  // namespace
}  // namespace korvel
