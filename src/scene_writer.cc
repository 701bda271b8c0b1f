#include "scene_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <unordered_map>
#include <vector>

#include "data_buffer.h"
#include "scene_name.h"
#include "variables.h"

namespace {

using uint128 = unsigned __int128;

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "7475767778798081828384858687888990919293949596979899";

// Writes the decimal digits of `number` that end at `end`; returns where
// they begin.
char* put_decimal_before(char* end, std::uint64_t number) {
  while (number >= 100) {
    end -= 2;
    std::memcpy(end, digit_pairs + 2 * (number % 100), 2);
    number /= 100;
  }
  if (number >= 10) {
    end -= 2;
    std::memcpy(end, digit_pairs + 2 * number, 2);
  } else {
    *--end = static_cast<char>('0' + number);
  }
  return end;
}

char* put_decimal_before(char* end, uint128 number) {
  while (number > UINT64_MAX) {
    *--end = static_cast<char>('0' + static_cast<int>(number % 10));
    number /= 10;
  }
  return put_decimal_before(end, static_cast<std::uint64_t>(number));
}

// The number of decimal digits of `number`.
int decimal_length(std::uint64_t number) {
  int length = 1;
  for (; number >= 100; number /= 100) length += 2;
  return length + (number >= 10);
}

// Writes the value text of the integer `whole` and `thousandths` at `out`,
// a '-' first when `negative`; returns its end.
char* put_value_text(char* out, bool negative, std::uint64_t whole,
                     std::uint64_t thousandths) {
  *out = '-';
  out += negative;
  out += decimal_length(whole);
  put_decimal_before(out, whole);
  out[0] = '.';
  out[1] = static_cast<char>('0' + thousandths / 100);
  std::memcpy(out + 2, digit_pairs + 2 * (thousandths % 100), 2);
  return out + 4;
}

// A literal run of at least this many bytes is written from the data
// itself; shorter runs are copied into the scene buffer, as are the value
// texts.
constexpr std::size_t gathered_run = 2048;

// A copy of at most this many bytes moves this many when both sides have
// the room: one fixed-size move in place of a call and a loop.
constexpr std::size_t short_copy = 32;

// How many columns ahead of the one being read a column's values are
// fetched.
constexpr std::size_t batch_prefetch = 8;

// Each value text is kept in a slot of this many bytes, and copied from it
// with one move; longer ones are kept apart.
constexpr std::size_t text_slot = 16;

// Copied bytes are placed in the buffer at their offset in the scene modulo
// this: the kernel's copy into the file halves its speed when it writes
// just past where it reads, modulo a page (4K aliasing).
constexpr std::size_t copy_alignment = 64;
constexpr std::size_t page_size = 4096;

// The most pieces that one writev takes.
constexpr std::size_t max_pieces_per_write = IOV_MAX;

[[noreturn]] void cannot_open() {
  end_run(10, "Cannot open scene-file.\nTerminating...\n");
}

// What was at a scene file's name before anything was written: nothing, a
// file that is no symbolic link (with its st_mode), or a link, which is
// followed when the file is written.
struct TargetStatus {
  enum Kind : unsigned char { missing, file, link } kind;
  mode_t mode;
};

// Refuses, before anything is written, a run in which two scenes share a
// file name or a scene file is the data file itself. Returns what is at
// each name, so that writing the file needs no second look.
std::vector<TargetStatus> check_scene_names(const RunContext& ctx,
                                            const DataBuffer& data) {
  std::vector<TargetStatus> statuses;
  std::unordered_map<std::string, std::int64_t> first_scene;
  for (std::int64_t scene = 1; scene <= ctx.scene_count; ++scene) {
    std::string name = scene_file_name(ctx, scene);
    auto [earlier, added] = first_scene.emplace(name, scene);
    if (!added) {
      end_run(10, format("Scenes %lld and %lld would both be written to "
                         "%s.\nTerminating...\n",
                         static_cast<long long>(earlier->second),
                         static_cast<long long>(scene), name.c_str()));
    }
    struct stat st;
    TargetStatus status = {TargetStatus::missing, 0};
    bool found = ::lstat(name.c_str(), &st) == 0;
    if (found && S_ISLNK(st.st_mode)) {
      status.kind = TargetStatus::link;
      found = ::stat(name.c_str(), &st) == 0;
    } else if (found) {
      status = {TargetStatus::file, st.st_mode};
    }
    if (data.loaded && found && st.st_dev == data.device &&
        st.st_ino == data.inode) {
      end_run(10, format("Scene-file %s would replace the data-file.\n"
                         "Terminating...\n",
                         name.c_str()));
    }
    statuses.push_back(status);
  }
  return statuses;
}

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

// Follows symbolic links from `path` to the file that opening it for
// writing would write. Sets `exists`, and `st` to that file's status, when
// the file is there.
std::string resolve_links(std::string path, struct stat& st, bool& exists) {
  for (int hops = 0; hops < 40; ++hops) {
    if (::lstat(path.c_str(), &st) != 0) {
      exists = false;
      return path;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return path;
    }
    std::string link(static_cast<std::size_t>(st.st_size) + 256, '\0');
    ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0) break;
    link.resize(static_cast<std::size_t>(length));
    path = link.empty() || link[0] == '/' ? link : folder_of(path) + link;
  }
  exists = ::stat(path.c_str(), &st) == 0;
  return path;
}

}  // namespace

std::size_t write_value_text(float value, char* out) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 31) != 0;
  const int exponent_bits = static_cast<int>((bits >> 23) & 0xFF);
  const std::uint32_t fraction_bits = bits & 0x7FFFFF;
  // value = mantissa * 2^exponent exactly.
  const std::uint64_t mantissa =
      exponent_bits ? (fraction_bits | 0x800000u) : fraction_bits;
  const int exponent = (exponent_bits ? exponent_bits : 1) - 150;
  const bool minus = negative && mantissa != 0;
  if (exponent < 0) {
    // mantissa * 1000 stays below 2^34, so the value in thousandths, a
    // tie rounded up, is exact in 64 bits; from a shift of 64 on it is 0.
    const int shift = -exponent;
    const std::uint64_t in_thousandths =
        shift < 64
            ? (mantissa * 1000 + (std::uint64_t{1} << (shift - 1))) >> shift
            : 0;
    return static_cast<std::size_t>(put_value_text(out, minus,
                                                   in_thousandths / 1000,
                                                   in_thousandths % 1000) -
                                    out);
  }
  if (exponent <= 40) {
    return static_cast<std::size_t>(
        put_value_text(out, minus, mantissa << exponent, 0) - out);
  }
  if (exponent_bits == 0xFF) {
    const char* text = fraction_bits ? "nan" : (negative ? "-inf" : "inf");
    std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return length;
  }
  // At least 2^64: every digit from 128-bit arithmetic.
  char digits[max_value_text];
  char* end = digits + sizeof digits;
  std::memcpy(end - 4, ".000", 4);
  char* begin =
      put_decimal_before(end - 4, static_cast<uint128>(mantissa) << exponent);
  if (minus) *--begin = '-';
  std::memcpy(out, begin, static_cast<std::size_t>(end - begin));
  return static_cast<std::size_t>(end - begin);
}

void append_value_text(float value, std::string& text) {
  char buffer[max_value_text];
  text.append(buffer, write_value_text(value, buffer));
}

SceneAssembler::SceneAssembler(const RunContext& ctx, std::string_view data,
                               const VariableTable& variables)
    : data_(data),
      references_(variables.var_count(), 0),
      text_lengths_(variables.var_count(), 0),
      long_begins_(variables.var_count(), 0) {
  std::size_t literal = 0;
  for_each_reference(ctx, data, [&](std::size_t open, std::size_t close) {
    std::size_t variable =
        find_variable(variables, reference_name(data, open, close)).value();
    pieces_.push_back({literal, open - literal, variable});
    if (open - literal < gathered_run) {
      copied_ += open - literal;
    } else {
      ++gathered_runs_;
    }
    ++references_[variable];
    literal = close + 1;
  });
  tail_ = literal;
  if (data.size() - tail_ < gathered_run) {
    copied_ += data.size() - tail_;
  } else {
    ++gathered_runs_;
  }
}

void SceneAssembler::load_batch(const ValueTable& values, std::int64_t scene) {
  // The columns are read a cache line at a time, not one value per scene.
  const std::size_t count = references_.size();
  const std::size_t first = static_cast<std::size_t>(scene - 1);
  std::size_t scenes = scenes_per_batch;
  for (std::size_t v = 0; v < count; ++v) {
    std::size_t size = values.columns[v].size();
    scenes = std::min(scenes, size > first ? size - first : 1);
  }
  batch_.resize(scenes * count);
  for (std::size_t v = 0; v < count; ++v) {
    // Each column lies elsewhere: its line is asked for ahead of need.
    if (v + batch_prefetch < count) {
      __builtin_prefetch(values.columns[v + batch_prefetch].data() + first);
    }
    const float* column = values.columns[v].data() + first;
    for (std::size_t k = 0; k < scenes; ++k) batch_[k * count + v] = column[k];
  }
  batch_first_ = scene;
  batch_count_ = static_cast<std::int64_t>(scenes);
}

const char* SceneAssembler::shifted_data() {
  if (!shifted_) {
    const std::uintptr_t data = reinterpret_cast<std::uintptr_t>(data_.data());
    shifted_.reset(new char[data_.size() + page_size]);
    const std::uintptr_t storage =
        reinterpret_cast<std::uintptr_t>(shifted_.get());
    const std::size_t offset =
        (data + page_size / 2 - storage) & (page_size - 1);
    std::memcpy(shifted_.get() + offset, data_.data(), data_.size());
    shifted_start_ = shifted_.get() + offset;
  }
  return shifted_start_;
}

void SceneAssembler::reserve_buffer(std::size_t size) {
  if (size <= buffer_size_) return;
  const std::size_t capacity = std::max(size, 2 * buffer_size_);
  storage_.reset(new char[capacity + copy_alignment]);
  buffer_ =
      storage_.get() + (-reinterpret_cast<std::uintptr_t>(storage_.get()) &
                        (copy_alignment - 1));
  buffer_size_ = capacity;
}

const std::vector<iovec>& SceneAssembler::assemble(const ValueTable& values,
                                                   std::int64_t scene) {
  if (scene < batch_first_ || scene >= batch_first_ + batch_count_) {
    load_batch(values, scene);
  }
  // Each value text is made once per scene, however often it is used.
  const std::size_t count = references_.size();
  const float* const row =
      batch_.data() + static_cast<std::size_t>(scene - batch_first_) * count;
  std::size_t copied = copied_;
  std::size_t long_at = 0;
  // A text written into its slot may run over into the next ones, which
  // are written after it.
  slots_.resize(count * text_slot + max_value_text);
  for (std::size_t v = 0; v < count; ++v) {
    char* const text = slots_.data() + v * text_slot;
    const std::size_t length = write_value_text(row[v], text);
    if (length > text_slot) {
      if (long_texts_.size() < long_at + length) {
        long_texts_.resize(2 * long_texts_.size() + length);
      }
      std::memcpy(long_texts_.data() + long_at, text, length);
      long_begins_[v] = long_at;
      long_at += length;
    }
    text_lengths_[v] = static_cast<unsigned char>(length);
    copied += references_[v] * length;
  }
  // Room for the copies, and for the gap before each copied segment.
  reserve_buffer(copied + (gathered_runs_ + 1) * copy_alignment + short_copy);

  // The copied bytes go out in segments, each placed in the buffer at the
  // same offset modulo copy_alignment as in the scene.
  const char* const data = data_.data();
  const std::size_t size = data_.size();
  const char* const slots = slots_.data();
  const unsigned char* const text_lengths = text_lengths_.data();
  char* const buffer = buffer_;
  char* segment = buffer;   // where the copied bytes not yet in parts_ begin
  std::size_t written = 0;  // scene bytes before `segment`
  parts_.clear();
  // Sends the long run [begin, begin + length) out from the data or, when
  // its place in the file lies just past its place there (modulo a page),
  // from the copy of the data half a page further on. Returns where the
  // next copied byte goes.
  auto gather = [&](char* out, std::size_t begin, std::size_t length) {
    const std::size_t place = written + static_cast<std::size_t>(out - segment);
    const char* source = data + begin;
    const std::size_t lead =
        (place - reinterpret_cast<std::uintptr_t>(source)) & (page_size - 1);
    if (lead != 0 && lead < copy_alignment) source = shifted_data() + begin;
    if (out != segment) {
      parts_.push_back({segment, static_cast<std::size_t>(out - segment)});
    }
    parts_.push_back({const_cast<char*>(source), length});
    written = place + length;
    out += (written - static_cast<std::size_t>(out - buffer)) &
           (copy_alignment - 1);
    segment = out;
    return out;
  };
  // Copies a short run, or one that ends too near the end of the data to
  // be read short_copy bytes at a time.
  auto copy = [&](char* out, std::size_t begin, std::size_t length) {
    if (length <= short_copy && begin + short_copy <= size) {
      std::memcpy(out, data + begin, short_copy);
    } else {
      std::memcpy(out, data + begin, length);
    }
    return out + length;
  };
  char* out = buffer;  // where the next copied byte goes
  for (const Piece& piece : pieces_) {
    out = piece.length < gathered_run ? copy(out, piece.begin, piece.length)
                                      : gather(out, piece.begin, piece.length);
    const std::size_t length = text_lengths[piece.variable];
    if (length <= text_slot) {
      std::memcpy(out, slots + piece.variable * text_slot, text_slot);
    } else {
      std::memcpy(out, long_texts_.data() + long_begins_[piece.variable],
                  length);
    }
    out += length;
  }
  out = size - tail_ < gathered_run ? copy(out, tail_, size - tail_)
                                    : gather(out, tail_, size - tail_);
  if (out != segment || parts_.empty()) {
    parts_.push_back({segment, static_cast<std::size_t>(out - segment)});
  }
  return parts_;
}

long long write_scenes(const RunContext& ctx, const DataBuffer& data,
                       const VariableTable& variables,
                       const ValueTable& values, std::ostream&) {
  if (ctx.scene_count < 1) return 0;
  const std::vector<TargetStatus> statuses = check_scene_names(ctx, data);
  SceneAssembler assembler(ctx, data.bytes, variables);
  for (std::int64_t scene = 1; scene <= ctx.scene_count; ++scene) {
    const std::vector<iovec>& parts = assembler.assemble(values, scene);
    const TargetStatus& status = statuses[static_cast<std::size_t>(scene - 1)];
    ReplacementFile file;
    const std::string name = scene_file_name(ctx, scene);
    if (status.kind == TargetStatus::link
            ? !file.open(name)
            : !file.open(name, status.kind == TargetStatus::file,
                         status.mode)) {
      cannot_open();
    }
    if (!file.write(parts) || !file.commit()) {
      end_run(10, "Cannot write scene-file.\nTerminating...\n");
    }
  }
  return ctx.scene_count;
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool ReplacementFile::open(const std::string& target) {
  struct stat st;
  bool exists;
  std::string resolved = resolve_links(target, st, exists);
  return open(resolved, exists, st.st_mode);
}

bool ReplacementFile::open(const std::string& target, bool exists,
                           unsigned mode) {
  discard();
  target_ = target;
  keep_mode_ = false;
  if (exists) {
    if (!S_ISREG(mode)) return false;
    keep_mode_ = true;
    mode_ = mode & 07777;
  }
  static std::minstd_rand random(std::random_device{}());
  static const char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string folder = folder_of(target_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = folder + ".korvel-XXXXXX";
    for (std::size_t k = name.size() - 6; k < name.size(); ++k) {
      name[k] = letters[random() % (sizeof letters - 1)];
    }
    // Created as a plain create would, so a new file gets 0666 less umask.
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporary_ = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool ReplacementFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t done = ::write(fd_, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

bool ReplacementFile::write(const std::vector<iovec>& pieces) {
  if (pieces.size() == 1) {
    return write(std::string_view(static_cast<const char*>(pieces[0].iov_base),
                                  pieces[0].iov_len));
  }
  std::size_t next = 0;
  while (next < pieces.size()) {
    const std::size_t count =
        std::min(pieces.size() - next, max_pieces_per_write);
    ssize_t done = ::writev(fd_, pieces.data() + next, static_cast<int>(count));
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return false;
    const std::size_t first = next;
    std::size_t left = static_cast<std::size_t>(done);
    while (next < pieces.size() && left >= pieces[next].iov_len) {
      left -= pieces[next++].iov_len;
    }
    if (left > 0) {  // a piece written in part: the rest of it by itself
      const iovec& piece = pieces[next++];
      if (!write(
              std::string_view(static_cast<const char*>(piece.iov_base) + left,
                               piece.iov_len - left))) {
        return false;
      }
    } else if (next == first) {
      return false;  // nothing written
    }
  }
  return true;
}

bool ReplacementFile::commit() {
  if (keep_mode_ && ::fchmod(fd_, mode_) != 0) return false;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return false;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  temporary_.clear();
  return true;
}
