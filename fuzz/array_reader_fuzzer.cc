// Fuzzes the array file reader: the input is an array file, read against
// three variables and three scenes, with --text when its third byte is odd
// and with --vectors when the bit of 2 is set in it.
// The same text is read twice, from memory and from a file in which a
// leading comment puts the end of the reader's first buffer somewhere
// inside the input; both readings must agree, diagnostics and their lines
// and columns included, texts byte for byte, and a reading that completes
// must hold a value of every variable for every scene (of each component
// for a vector, only with --vectors and of numbers), a text only with
// --text and each within the table's text bytes. A counting allocator
// checks that each reading's peak memory keeps to the manual's bound for
// the array file: 4 MB, the header of a group and the texts kept (each at
// most the input's size, the texts twice over with 16 bytes each), and the
// 1 MB of header names kept for the hints, beside the values.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "korvel/array_reader.h"
#include "korvel/status.h"
#include "korvel/variables.h"

using namespace korvel;

// The bytes that operator new holds now, and the most it held since
// peak_bytes was last set.
std::size_t live_bytes = 0;
std::size_t peak_bytes = 0;

void* counted_new(std::size_t size) {
  // The size is kept ahead of the block, in 16 bytes to keep its alignment.
  auto* block = static_cast<std::size_t*>(std::malloc(size + 16));
  if (block == nullptr) throw std::bad_alloc();
  *block = size;
  live_bytes += size;
  if (live_bytes > peak_bytes) peak_bytes = live_bytes;
  return reinterpret_cast<char*>(block) + 16;
}

void counted_delete(void* p) noexcept {
  if (p == nullptr) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - 16);
  live_bytes -= *block;
  std::free(block);
}

void* counted_new_nothrow(std::size_t size) noexcept {
  try {
    return counted_new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Blocks of a larger alignment keep their size in the alignment's bytes
// ahead of them.
void* counted_aligned_new(std::size_t size, std::align_val_t align) {
  const auto a = static_cast<std::size_t>(align);
  char* block =
      static_cast<char*>(std::aligned_alloc(a, (size + 2 * a - 1) / a * a));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  live_bytes += size;
  if (live_bytes > peak_bytes) peak_bytes = live_bytes;
  return block + a;
}

void counted_aligned_delete(void* p, std::align_val_t align) noexcept {
  if (p == nullptr) return;
  char* block = static_cast<char*>(p) - static_cast<std::size_t>(align);
  live_bytes -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

void* operator new(std::size_t size) { return counted_new(size); }
void* operator new[](std::size_t size) { return counted_new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted_new_nothrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_new_nothrow(size);
}
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
void operator delete(void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept {
  counted_delete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  counted_delete(p);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return counted_aligned_new(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return counted_aligned_new(size, align);
}
void operator delete(void* p, std::align_val_t align) noexcept {
  counted_aligned_delete(p, align);
}
void operator delete[](void* p, std::align_val_t align) noexcept {
  counted_aligned_delete(p, align);
}
void operator delete(void* p, std::size_t, std::align_val_t align) noexcept {
  counted_aligned_delete(p, align);
}
void operator delete[](void* p, std::size_t, std::align_val_t align) noexcept {
  counted_aligned_delete(p, align);
}

namespace {

constexpr std::size_t buffer_size = array_chunk_size;

struct Reading {
  int status;  // -1 when the reading completed
  std::string output;
  std::string error;  // standard error
  ValueTable values;
};

// Reads with `read`, aborting when its peak memory beyond what was held
// before passes `most` bytes.
template <typename Read>
Reading read_with(std::size_t most, Read read) {
  std::ostringstream out;
  std::ostringstream err;
  Reading reading{-1, "", "", {}};
  const std::size_t before = live_bytes;
  peak_bytes = live_bytes;
  try {
    reading.values = read(out, err);
  } catch (const RunEnd& end) {
    out << end.text;
    reading.status = static_cast<int>(end.status);
  }
  if (peak_bytes - before > most) std::abort();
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
  if (table_a.vectors.size() != table_b.vectors.size()) return false;
  for (std::size_t k = 0; k < table_a.vectors.size(); ++k) {
    const ValueTable::Vector& a = table_a.vectors[k];
    const ValueTable::Vector& b = table_b.vectors[k];
    if (a.variable != b.variable || a.count != b.count) return false;
    for (std::size_t c = 0; c < a.count; ++c) {
      const std::vector<float>& rows_a =
          table_a.blocks[a.components[c].block].rows;
      const std::vector<float>& rows_b =
          table_b.blocks[b.components[c].block].rows;
      if (rows_a.size() != rows_b.size() ||
          std::memcmp(rows_a.data(), rows_b.data(),
                      rows_a.size() * sizeof(float)) != 0) {
        return false;
      }
    }
  }
  for (std::size_t v = 0; v < table_a.places.size(); ++v) {
    if (table_a.places[v].block != table_b.places[v].block) return false;
    if (table_a.places[v].block == ValueTable::no_block) continue;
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
  ctx.vectors = size >= 3 && (bytes[2] & 2) != 0;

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

  // The bound of the manual's formula for this input (its header and
  // texts at most the input's size; their streams' copies besides).
  const std::size_t most = (std::size_t{5} << 20) + buffer_size +
                           20 * (size + 1) + 4 * 3 * 3 + 400 * 3;
  const Reading from_text = read_with(
      most + 2 * text.size(), [&](std::ostream& out, std::ostream& err) {
        return read_array_text(text, file_name, ctx.scene_count, variables, out,
                               err, ctx.texts, ctx.vectors);
      });
  RunFiles files;
  const Reading from_file =
      read_with(most, [&](std::ostream& out, std::ostream& err) {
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
    if (!ctx.vectors && !values.vectors.empty()) std::abort();
    std::vector<bool> is_vector(values.places.size(), false);
    for (const ValueTable::Vector& vector : values.vectors) {
      if (vector.count == 0) continue;
      if (vector.count < 2 || vector.count > 4) std::abort();
      is_vector[vector.variable] = true;
      for (std::size_t c = 0; c < vector.count; ++c) {
        const ValueTable::Place place = vector.components[c];
        const ValueTable::Block& block = values.blocks[place.block];
        if (place.column >= block.width || block.rows.size() < 3 * block.width)
          std::abort();
        for (std::size_t s = 0; s < 3; ++s) {
          if (ValueTable::is_text(block.rows[s * block.width + place.column]))
            std::abort();
        }
      }
    }
    for (std::size_t v = 0; v < values.places.size(); ++v) {
      if ((values.places[v].block == ValueTable::no_block) != is_vector[v]) {
        std::abort();
      }
      if (is_vector[v]) continue;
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
