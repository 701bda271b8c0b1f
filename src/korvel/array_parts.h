// array_parts: the plain lines of a regular array file, parsed ahead of the
// array reader on helper threads. The file is cut into parts of part_size
// bytes, a line belonging to the part where it starts; each helper reads a
// part through a window of its own (pread) and keeps, for each plain line
// of the part, where its first value stands, where the next line starts
// and its values. A plain line holds one or more values of the short plain
// form (number_syntax.h), as many as the reader's fast path would read
// there, blanks between and around them, and its line end; any other line
// (a comment, a text, a header, a long value, a fault) is left to the
// reader, which reads it as it reads every line without parts. The reader
// uses a line's values only where its own reading stands at that line's
// first value at the start of a row, so what it reads, and every message,
// stays what it would be without parts.
#ifndef KORVEL_KORVEL_ARRAY_PARTS_H_
#define KORVEL_KORVEL_ARRAY_PARTS_H_

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace korvel {

// The most helper threads that read parts.
inline constexpr int most_part_threads = 4;

// How the array file is cut into parts and read.
struct PartLayout {
  // A smaller file is read without parts: below it, starting the helpers
  // costs about what they save (its measure is in bench/README.md).
  std::size_t fewest_bytes = 512 * 1024;
  // The bytes of a part: the lines that start within them are its.
  std::size_t part_size = 128 * 1024;
  // The window through which a helper reads a part, at least 64 bytes.
  std::size_t window_size = 64 * 1024;
  // A part keeps the values of its plain lines up to this many bytes (4 a
  // value, 24 a line); the lines after them are left to the reader.
  std::size_t most_kept = 256 * 1024;
  // Parts parsed or being parsed ahead of the reader, for each helper.
  std::size_t parts_ahead = 2;
  // Whether the reader waits for a part's helper rather than read the part
  // itself. Tests set it, so that every plain line comes from a helper.
  bool reader_waits = false;
};

// A plain line of a part.
struct PlainLine {
  std::size_t first;           // the offset in the file of its first value
  std::size_t next_line;       // of the byte after its line end
  std::uint32_t values_begin;  // of its values in PartLines::values
  std::uint32_t count;         // of its values, at least 1
};

// The plain lines of one part, in the file's order, and their values.
struct PartLines {
  std::vector<PlainLine> lines;
  std::vector<float> values;
};

class ArrayParts {
 public:
  // Parses the parts of the regular file `fd`, `file_size` bytes, on
  // `threads` helper threads (at least 1), which block every signal. The
  // file must stay open until the ArrayParts is gone; its offset is not
  // moved. A helper that cannot be made is done without; threads() then
  // tells how many run. A helper's stack is helper_stack bytes.
  ArrayParts(int fd, std::size_t file_size, int threads,
             const PartLayout& layout);
  // Stops the helpers, each within a line or a window of its part, and
  // joins them.
  ~ArrayParts();
  ArrayParts(const ArrayParts&) = delete;
  ArrayParts& operator=(const ArrayParts&) = delete;

  // The helper threads running, 0 when none could be made.
  std::size_t threads() const { return threads_.size(); }

  bool reader_waits() const { return layout_.reader_waits; }

  // The part that holds the line starting at `line_start`.
  std::size_t part_of(std::size_t line_start) const {
    return line_start / layout_.part_size;
  }

  // Says that the reader has come to part `part`, parts being come to in
  // increasing order: the parts before it are given up, so that helpers go
  // on to later ones, and parts between it and the last come to are never
  // parsed.
  void come_to(std::size_t part);
  // The plain lines of part `part`, the part come to last, if a helper has
  // parsed it; nullptr while it has not. They stay until a later part is
  // come to. A part that the helper could not read (a read error, no
  // memory) has no plain lines.
  const PartLines* parsed(std::size_t part) const {
    const Slot& slot = slots_[part % slot_count_];
    return slot.parsed.load(std::memory_order_acquire) == part ? &slot.lines
                                                               : nullptr;
  }
  // Comes to part `part` and waits until it is parsed, for a reader that
  // waits (PartLayout::reader_waits).
  const PartLines& lines_of(std::size_t part);

 private:
  static constexpr std::size_t no_part = static_cast<std::size_t>(-1);
  struct Slot {
    bool busy = false;                          // a helper is parsing its part
    std::atomic<std::size_t> parsed = no_part;  // the part `lines` holds
    PartLines lines;
  };

  // A helper's stack: it calls nothing deep.
  static constexpr std::size_t helper_stack = 128 * 1024;

  static void* start_helper(void* parts);
  void run_helper();
  // Parses part `part` into `lines` through `window`.
  void parse(std::size_t part, PartLines& lines, std::vector<char>& window);

  const int fd_;
  const std::size_t file_size_;
  const PartLayout layout_;
  const std::size_t part_count_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::size_t slot_count_;
  std::unique_ptr<Slot[]> slots_;            // part k in slot k % slot_count_
  std::size_t next_part_ = 0;                // the next part a helper takes
  std::atomic<std::size_t> first_kept_ = 0;  // parts before it are given up
  std::atomic<bool> stop_ = false;
  std::vector<pthread_t> threads_;
};

}  // namespace korvel

#endif  // KORVEL_KORVEL_ARRAY_PARTS_H_
