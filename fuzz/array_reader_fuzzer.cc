// Fuzzes the array file reader: the input is an array file, read against
// three variables and three scenes, with --text when its third byte is odd.
// The same text is read twice, from memory and from a file in which a
// leading comment puts the end of the reader's first buffer somewhere
// inside the input; both readings must agree, diagnostics and their lines
// and columns included, texts byte for byte, and a reading that completes
// must hold a value of every variable for every scene, a text only with
// --text and each within the table's text bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "korvel/array_reader.h"
#include "korvel/status.h"
#include "korvel/variables.h"

using namespace korvel;

namespace {

constexpr std::size_t buffer_size = array_chunk_size;

struct Reading {
  int status;  // -1 when the reading completed
  std::string output;
  std::string error;  // standard error
  ValueTable values;
};

template <typename Read>
Reading read_with(Read read) {
  std::ostringstream out;
  std::ostringstream err;
  Reading reading{-1, "", "", {}};
  try {
    reading.values = read(out, err);
  } catch (const RunEnd& end) {
    out << end.text;
    reading.status = static_cast<int>(end.status);
  }
  reading.output = out.str();
  reading.error = err.str();
  return reading;
}

bool same_bits(const ValueTable& table_a, const ValueTable& table_b) {
  if (table_a.text_bytes != table_b.text_bytes ||
      table_a.text_ends != table_b.text_ends) {
    return false;
  }
  if (table_a.places.size() != table_b.places.size()) return false;
  for (std::size_t v = 0; v < table_a.places.size(); ++v) {
    const std::size_t rows = table_a.row_count(v);
    if (rows != table_b.row_count(v)) return false;
    for (std::size_t s = 1; s <= rows; ++s) {
      const float a = table_a.value(v, static_cast<std::int64_t>(s));
      const float b = table_b.value(v, static_cast<std::int64_t>(s));
      if (std::memcmp(&a, &b, sizeof a) != 0) return false;
    }
  }
  return true;
}

// A file of the fuzzer's own, removed when the process exits.
class ScratchFile {
 public:
  ScratchFile() {
    char pattern[] = "/tmp/korvel-fuzz-arr-XXXXXX";
    int fd = ::mkstemp(pattern);
    if (fd < 0) std::abort();
    ::close(fd);
    name_ = pattern;
  }
  ~ScratchFile() { ::unlink(name_.c_str()); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  static const VariableTable variables = [] {
    VariableTable table;
    for (const char* name : {"radius", "Height", "x"}) {
      table.add_variable(name);
    }
    return table;
  }();
  static const ScratchFile scratch;
  const std::string& file_name = scratch.name();
  RunContext ctx;
  ctx.scene_count = 3;
  ctx.array_name = file_name;
  ctx.texts = size >= 3 && bytes[2] % 2 == 1;

  // The first buffer ends inside the input, at the offset its first two
  // bytes choose, after a comment whose first part is written once.
  static constexpr std::size_t tail_at = buffer_size - 8192;
  static const std::string comment_start = "#" + std::string(tail_at - 1, 'c');
  static const bool comment_written = [&] {
    int fd = ::open(file_name.c_str(), O_WRONLY);
    bool written =
        fd >= 0 && ::write(fd, comment_start.data(), comment_start.size()) ==
                       static_cast<ssize_t>(comment_start.size());
    ::close(fd);
    return written;
  }();
  if (!comment_written) std::abort();
  std::size_t into_input = 0;
  if (size >= 2) into_input = (bytes[0] | bytes[1] << 8) % (size + 1);
  if (into_input > 8190) into_input = 8190;
  std::string tail(8190 - into_input, 'c');
  tail += "#\n";
  tail.append(reinterpret_cast<const char*>(bytes), size);
  int fd = ::open(file_name.c_str(), O_WRONLY);
  if (fd < 0 || ::ftruncate(fd, tail_at) != 0 ||
      ::pwrite(fd, tail.data(), tail.size(), tail_at) !=
          static_cast<ssize_t>(tail.size())) {
    std::abort();
  }
  ::close(fd);
  static std::string text;  // kept, so that its memory is reused
  text.assign(comment_start).append(tail);

  const Reading from_text =
      read_with([&](std::ostream& out, std::ostream& err) {
        return read_array_text(text, file_name, ctx.scene_count, variables, out,
                               err, ctx.texts);
      });
  RunFiles files;
  const Reading from_file =
      read_with([&](std::ostream& out, std::ostream& err) {
        return read_array_file(ctx, variables, out, err, files);
      });
  if (from_text.status != from_file.status ||
      from_text.output != from_file.output ||
      from_text.error != from_file.error ||
      !same_bits(from_text.values, from_file.values)) {
    std::abort();
  }
  if (from_text.status == -1) {
    const ValueTable& values = from_text.values;
    if (values.places.size() != variables.var_count()) std::abort();
    if (!ctx.texts && !values.text_ends.empty()) std::abort();
    for (std::size_t v = 0; v < values.places.size(); ++v) {
      if (values.row_count(v) < 3) std::abort();
      for (std::size_t s = 1; s <= values.row_count(v); ++s) {
        const float value = values.value(v, static_cast<std::int64_t>(s));
        if (!ValueTable::is_text(value)) continue;
        const std::size_t k = ValueTable::text_index(value);
        if (k >= values.text_ends.size() ||
            (k > 0 && values.text_ends[k - 1] > values.text_ends[k]) ||
            values.text_ends[k] > values.text_bytes.size()) {
          std::abort();
        }
      }
    }
  } else if (from_text.status != 10) {
    std::abort();
  }
  return 0;
}
