// run_context: the records that one run of Korvel shares between its phases,
// the one way a phase ends the run, and the printf-style message helper.
// run_driver owns one of each record; every phase is handed the ones it
// reads or writes.
#ifndef KORVEL_RUN_CONTEXT_H_
#define KORVEL_RUN_CONTEXT_H_

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The comment marks of the target ray tracer. Both empty until an I option
// sets them; empty marks begin no comment.
struct CommentMarks {
  std::string comment_start;
  std::string comment_end;
};

// What the command line sets. Texts of any length are held whole.
struct RunContext {
  std::string data_name;    // the D value and ".dat"
  std::string array_name;   // the A value and ".arr", or the default
  std::string output_name;  // base text of the scene file names
  std::string script_name;  // the S value, or the name typed at the prompt
  std::int32_t scene_count = 0;
  int digit_width = 0;  // characters of scene_count written with "%d"
  int add_null = 0;     // 0, 1 or 2; only 2 adds leading zeros
  bool skip_comments = false;
  CommentMarks marks;
  bool script_wanted = false;
};

// The data file's bytes, held whole. Empty when no data file was named.
// The end of the data is its length: no end_marker byte is stored.
struct DataBuffer {
  std::string bytes;
  bool loaded = false;
  // Identity of the data file, so that no scene file replaces it.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// The distinct variable names in order of first appearance (each cut to its
// first 19 bytes), with an index on the name with A-Z folded to a-z: an
// open-addressing table of a power-of-two size, at most half full, whose
// slots hold a name's hash and 1 + its position in `names` (0: empty).
struct VariableTable {
  struct Slot {
    std::uint64_t hash;
    std::size_t position;
  };
  std::vector<std::string> names;
  std::vector<Slot> slots;
  std::size_t var_count() const { return names.size(); }
};

// One value per variable and scene. Each variable's column grows only as
// the array file supplies its values, so nothing is sized by scene_count
// ahead of the rows. value(v, s) is variable v's value for scene s (from 1).
struct ValueTable {
  std::vector<std::vector<float>> columns;
  float value(std::size_t v, std::int64_t s) const {
    return columns[v][static_cast<std::size_t>(s - 1)];
  }
};

// How a run ends: run_driver prints `text` as it is and returns `status`.
struct RunEnd {
  int status;
  std::string text;
};

// Ends the run with `status` after printing `text`. Only run_driver catches.
[[noreturn]] inline void end_run(int status, std::string text) {
  throw RunEnd{status, std::move(text)};
}

// A source of single bytes that never reads ahead of what it returns, so
// that what the prompt leaves unread stays for the editor it starts.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Returns the next byte (0..255), or -1 at the end of input or on error.
  virtual int get() = 0;
};

// Reads a file descriptor one byte per read(2). A read error is the end.
class FdByteReader : public ByteReader {
 public:
  explicit FdByteReader(int fd) : fd_(fd) {}
  int get() override;

 private:
  int fd_;
};

// Reads a string. Tests and fuzzers use it for standard input.
class StringByteReader : public ByteReader {
 public:
  explicit StringByteReader(std::string text) : text_(std::move(text)) {}
  int get() override {
    return next_ < text_.size() ? static_cast<unsigned char>(text_[next_++])
                                : -1;
  }

 private:
  std::string text_;
  std::size_t next_ = 0;
};

// The run's standard streams: `out` for every message, `in` for the one
// prompt of the ScriptGenerator.
struct Console {
  std::ostream& out;
  ByteReader& in;
};

// printf into a std::string, for messages written with their formats
// verbatim. "%s" stops at a NUL byte: names that may hold one are appended
// as strings instead.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

#endif  // KORVEL_RUN_CONTEXT_H_
