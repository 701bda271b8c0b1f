// Which file a string names, found as POV-Ray 3.7 finds it (the names it
// tries, in its order, as strace shows a render opening them), and the
// dependencies of a scene in POV-Ray's order, each file read once.
#include "status/dependencies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace korvel {
namespace {

// The files are made on disk before the lookup, library is the folder list given to the finder,
// and found is the name the lookup must give, spelled with its library folder.
struct LookupCase {
  const char* what;
  std::vector<std::string> files;  // a name ending in '/' is a folder
  std::vector<std::string> library;
  std::string name;
  FileKind kind;
  std::string found;  // "" for none
};

// Many cases put two candidates on disk, so that the result shows which is tried first. An
// extension is tried in the current folder and in each library before the next extension gets its
// turn: for a with library lib, lib/a.inc wins over a.INC in the current folder. The first thing
// that exists settles the search even when it is unusable: the folder d.inc hides the plain file
// d, and the result is none.
const LookupCase kLookups[] = {
    {"an include: NAME.inc before NAME",
     {"two.inc", "two"},
     {},
     "two",
     FileKind::include,
     "two.inc"},
    {"an include: NAME.INC before NAME",
     {"two.INC", "two"},
     {},
     "two",
     FileKind::include,
     "two.INC"},
    {"an include: NAME when no NAME.inc",
     {"two"},
     {},
     "two",
     FileKind::include,
     "two"},
    {"an include ending in .inc: as written first",
     {"b.inc", "b.inc.inc"},
     {},
     "b.inc",
     FileKind::include,
     "b.inc"},
    {"an include ending in .inc: then .inc added",
     {"b.inc.inc"},
     {},
     "b.inc",
     FileKind::include,
     "b.inc.inc"},
    {"an include ending in .Inc is not as written first",
     {"y.Inc", "y.Inc.inc"},
     {},
     "y.Inc",
     FileKind::include,
     "y.Inc.inc"},
    {"an include of another extension: .inc added first",
     {"e.txt", "e.txt.inc"},
     {},
     "e.txt",
     FileKind::include,
     "e.txt.inc"},
    {"each extension in every folder before the next",
     {"lib/a.inc", "a.INC"},
     {"lib"},
     "a",
     FileKind::include,
     "lib/a.inc"},
    {"the current folder before the library",
     {"lib/a.inc", "a.inc"},
     {"lib"},
     "a",
     FileKind::include,
     "a.inc"},
    {"libraries in their order",
     {"l2/a.inc", "l1/a.inc"},
     {"l1", "l2/"},
     "a",
     FileKind::include,
     "l1/a.inc"},
    {"a library folder written with '/'",
     {"l2/a.inc"},
     {"l1", "l2/"},
     "a",
     FileKind::include,
     "l2/a.inc"},
    {"a name with folders is looked for in the library too",
     {"lib/sub/c.inc"},
     {"lib"},
     "sub/c",
     FileKind::include,
     "lib/sub/c.inc"},
    {"a PNG: .png added",
     {"map.png", "map"},
     {},
     "map",
     FileKind::png,
     "map.png"},
    {"a PNG: .PNG added", {"map.PNG"}, {}, "map", FileKind::png, "map.PNG"},
    {"a PNG ending in .png: as written",
     {"m.png", "m.png.png"},
     {},
     "m.png",
     FileKind::png,
     "m.png"},
    {"a JPEG: .jpg before .jpeg",
     {"j.jpeg", "j.jpg"},
     {},
     "j",
     FileKind::jpeg,
     "j.jpg"},
    {"a JPEG: .JPEG before the name",
     {"j.JPEG", "j"},
     {},
     "j",
     FileKind::jpeg,
     "j.JPEG"},
    {"a TIFF: .tif before .tiff",
     {"t.tiff", "t.tif"},
     {},
     "t",
     FileKind::tiff,
     "t.tif"},
    {"a plain string: as written",
     {"data.txt", "data.txt.inc"},
     {},
     "data.txt",
     FileKind::plain,
     "data.txt"},
    {"a plain string: no extension added",
     {"x.inc"},
     {},
     "x",
     FileKind::plain,
     ""},
    {"a plain string in the library",
     {"lib/data.txt"},
     {"lib"},
     "data.txt",
     FileKind::plain,
     "lib/data.txt"},
    {"nothing there", {"other.inc"}, {"lib"}, "a", FileKind::include, ""},
    {"an empty string", {"x"}, {}, "", FileKind::plain, ""},
    {"a folder found first ends the search with none",
     {"d.inc/", "d"},
     {},
     "d",
     FileKind::include,
     ""},
    {"a folder of a plain string", {"sub/"}, {}, "sub", FileKind::plain, ""},
};

TEST(StatusDependenciesTest, FindsAFileAsPovRayFindsIt) {
  for (const LookupCase& c : kLookups) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    for (const std::string& file : c.files) {
      // The parent folder has to exist before the file: lib/sub/c.inc needs lib/sub. A name
      // without a folder has an empty parent, which is replaced by the current folder because an
      // empty path cannot be created.
      std::filesystem::create_directories(
          std::filesystem::path(file).parent_path().empty()
              ? "."
              : std::filesystem::path(file).parent_path());
      if (file.back() == '/') {
        std::filesystem::create_directories(file);
      } else {
        write_file(file, "// " + file + "\n");
      }
    }
    std::ostringstream err;
    FileReading reading(err, {});
    DependencyFinder finder(c.library, reading);
    const int found = finder.find(c.name, c.kind);
    EXPECT_EQ(c.found, found < 0 ? "" : finder.node(found).name);
    EXPECT_EQ("", err.str());
  }
}

TEST(StatusDependenciesTest, AnAbsoluteNameIsNotLookedForInTheLibrary) {
  ScopedTempDir dir;
  // This makes the folder to which the library joined with the absolute name would lead. The
  // temporary folder's path starts with a slash, so lib followed by it is a real path, and the
  // first lookup would find a.inc there if it tried the library.
  std::filesystem::create_directories("lib" + dir.path());
  write_file("lib" + dir.path() + "/a.inc", "");
  std::ostringstream err;
  FileReading reading(err, {});
  DependencyFinder finder({"lib"}, reading);
  EXPECT_EQ(-1, finder.find(dir.path() + "/a", FileKind::include));
  write_file("a.inc", "");
  const int found = finder.find(dir.path() + "/b", FileKind::include);
  EXPECT_EQ(-1, found);
  // a.inc is there now, but a plain string gets no extension, so only the full name below finds
  // it.
  const int here = finder.find(dir.path() + "/a", FileKind::plain);
  EXPECT_EQ(-1, here);
  const int with_extension =
      finder.find(dir.path() + "/a.inc", FileKind::plain);
  ASSERT_GE(with_extension, 0);
  EXPECT_EQ(dir.path() + "/a.inc", finder.node(with_extension).name);
}

TEST(StatusDependenciesTest, AFifoIsNoDependencyAndNeverOpened) {
  ScopedTempDir dir;
  // Opening a FIFO to read waits until something opens it to write, so its kind has to be known
  // before any open. It also ends the search: the regular file f is there but is not taken.
  ASSERT_EQ(0, ::mkfifo("f.inc", 0600));
  write_file("f", "");
  std::vector<std::string> opened;
  std::ostringstream err;
  FileReading reading(err,
                      [&](const std::string& name) { opened.push_back(name); });
  DependencyFinder finder({}, reading);
  EXPECT_EQ(-1, finder.find("f", FileKind::include));
  EXPECT_EQ(std::vector<std::string>{}, opened);
  EXPECT_EQ("", err.str());
}

TEST(StatusDependenciesTest, ALinkCircleIsToldAndPassedOver) {
  ScopedTempDir dir;
  // loop.inc points to itself, which the system reports as an error of its own, while gone.inc
  // points to nothing and counts as absent. Both are passed over for the name without extension,
  // but only the circle is told.
  std::filesystem::create_symlink("loop.inc", "loop.inc");
  std::filesystem::create_symlink("nowhere", "gone.inc");
  write_file("loop", "");
  write_file("gone", "");
  std::ostringstream err;
  FileReading reading(err, {});
  DependencyFinder finder({}, reading);
  const int loop = finder.find("loop", FileKind::include);
  ASSERT_GE(loop, 0);
  EXPECT_EQ("loop", finder.node(loop).name);
  const int gone = finder.find("gone", FileKind::include);
  ASSERT_GE(gone, 0);
  EXPECT_EQ("gone", finder.node(gone).name);
  // A second lookup of the same name must not print the message again.
  finder.find("loop", FileKind::include);
  EXPECT_EQ("korvel-status: loop.inc: Too many levels of symbolic links\n",
            err.str());
}

// The dependencies of scene `scene` by name.
std::vector<std::string> dependency_names(DependencyFinder& finder,
                                          const std::string& scene) {
  std::vector<int> ids;
  finder.dependencies(finder.scene_node(scene, file_facts(scene)), ids);
  std::vector<std::string> names;
  for (int id : ids) names.push_back(finder.node(id).name);
  return names;
}

TEST(StatusDependenciesTest, TheSceneThenEachFileInPovRaysOrder) {
  ScopedTempDir dir;
  // Each include is followed to its end before the next string of the file that names it. The
  // scene leads to a.inc, that to b.inc, that to d.inc, whose include of b.inc adds nothing new;
  // then a.inc goes on to map.png, and the scene to c.png and the font. Strings in comments are
  // skipped, and Hello names no file.
  write_file("s.pov",
             "#include \"a\"\n"
             "// #include \"hidden.inc\"\n"
             "plane { y, 0 pigment { image_map { png \"c\" } } }\n"
             "#include \"d.inc\"\n"
             "text { ttf \"font.ttf\" \"Hello\" 0.1, 0 }\n");
  write_file("a.inc",
             "#include \"b.inc\"\n#declare M = \"map.png\";\n#include \"a\"\n");
  write_file("b.inc", "/* \"c.png\" */ #include \"d.inc\"\n");
  write_file("d.inc", "#include \"b.inc\" // a circle\n");
  write_file("a", "");
  write_file("hidden.inc", "");
  write_file("map.png", "");
  write_file("c.png", "");
  std::filesystem::create_directories("lib");
  write_file("lib/font.ttf", "");
  // Counts opens by name. The images and the font must not show up in it, since only scenes and
  // includes are read for further names.
  std::map<std::string, int> opens;
  std::ostringstream err;
  FileReading reading(err, [&](const std::string& name) { ++opens[name]; });
  DependencyFinder finder({"lib"}, reading);
  const std::vector<std::string> want = {
      "s.pov", "a.inc", "b.inc", "d.inc", "map.png", "c.png", "lib/font.ttf"};
  EXPECT_EQ(want, dependency_names(finder, "s.pov"));
  // The same finder serves a second scene. Its order follows its own text, with d.inc now ahead of
  // a.inc, yet the includes are not opened again.
  write_file("t.pov", "#include \"d\"\n#include \"a\"");
  const std::vector<std::string> second = {"t.pov", "d.inc", "b.inc", "a.inc",
                                           "map.png"};
  EXPECT_EQ(second, dependency_names(finder, "t.pov"));
  const std::map<std::string, int> once = {
      {"s.pov", 1}, {"a.inc", 1}, {"b.inc", 1}, {"d.inc", 1}, {"t.pov", 1}};
  EXPECT_EQ(once, opens);
  EXPECT_EQ("", err.str());
}

TEST(StatusDependenciesTest, AFileUnderTwoNamesIsReadOnce) {
  ScopedTempDir dir;
  write_file("a.inc", "#declare M = \"m.png\";\n");
  // A hard link gives the same file a second name. Both names are listed, but the contents are
  // read once, so with the scene there are two opens; m.png is listed at its first use and not
  // again after b.inc.
  ASSERT_EQ(0, ::link("a.inc", "b.inc"));
  write_file("m.png", "");
  write_file("s.pov", "#include \"a\"\n#include \"b\"\n");
  int opens = 0;
  std::ostringstream err;
  FileReading reading(err, [&](const std::string&) { ++opens; });
  DependencyFinder finder({}, reading);
  const std::vector<std::string> want = {"s.pov", "a.inc", "m.png", "b.inc"};
  EXPECT_EQ(want, dependency_names(finder, "s.pov"));
  EXPECT_EQ(2, opens);
}

TEST(StatusDependenciesTest, ReadingWarnsOnceForEachName) {
  std::ostringstream err;
  FileReading reading(err, {});
  reading.warn("stones.inc", EACCES);
  reading.warn("stones.inc", EACCES);
  // ENOTSUP stands for something that is not a regular file and gets its own wording instead of
  // the system's text.
  reading.warn("fifo", ENOTSUP);
  EXPECT_EQ(
      "korvel-status: stones.inc: Permission denied\n"
      "korvel-status: fifo: not a regular file\n",
      err.str());
}

}  // namespace
}  // namespace korvel
