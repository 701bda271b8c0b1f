#include "scene_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <unordered_map>
#include <vector>

#include "data_buffer.h"
#include "scene_name.h"
#include "variables.h"

namespace {

using uint128 = unsigned __int128;

void append_decimal(uint128 number, std::string& text) {
  char digits[40];
  char* end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(number % 10));
    number /= 10;
  } while (number != 0);
  text.append(p, end);
}

// A piece of the scene text: the data bytes [begin, end), then the value
// text of `variable` unless it is `no_variable` (the last piece).
struct Piece {
  std::size_t begin;
  std::size_t end;
  std::size_t variable;
};
constexpr std::size_t no_variable = static_cast<std::size_t>(-1);

// Reads the data once into literal runs and references; comments are
// literal text.
std::vector<Piece> scene_pieces(const RunContext& ctx, std::string_view data,
                                const VariableTable& variables) {
  std::vector<Piece> pieces;
  std::size_t literal = 0;
  for_each_reference(ctx, data, [&](std::size_t open, std::size_t close) {
    std::size_t variable =
        find_variable(variables, reference_name(data, open, close)).value();
    pieces.push_back({literal, open, variable});
    literal = close + 1;
  });
  pieces.push_back({literal, data.size(), no_variable});
  return pieces;
}

[[noreturn]] void cannot_open() {
  end_run(10, "Cannot open scene-file.\nTerminating...\n");
}

// Refuses, before anything is written, a run in which two scenes share a
// file name or a scene file is the data file itself.
void check_scene_names(const RunContext& ctx, const DataBuffer& data) {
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
    if (data.loaded && ::stat(name.c_str(), &st) == 0 &&
        st.st_dev == data.device && st.st_ino == data.inode) {
      end_run(10, format("Scene-file %s would replace the data-file.\n"
                         "Terminating...\n",
                         name.c_str()));
    }
  }
}

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

// Follows symbolic links from `path` to the file that opening it for
// writing would write.
std::string resolve_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string link(static_cast<std::size_t>(st.st_size) + 256, '\0');
    ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0) break;
    link.resize(static_cast<std::size_t>(length));
    path = link.empty() || link[0] == '/' ? link : folder_of(path) + link;
  }
  return path;
}

}  // namespace

void append_value_text(float value, std::string& text) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 31) != 0;
  const int exponent_bits = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t fraction_bits = bits & 0x7FFFFF;
  if (exponent_bits == 0xFF) {
    text += fraction_bits ? "nan" : (negative ? "-inf" : "inf");
    return;
  }
  // value = mantissa * 2^exponent exactly.
  std::uint64_t mantissa = exponent_bits ? (fraction_bits | 0x800000u)
                                         : fraction_bits;
  int exponent = (exponent_bits ? exponent_bits : 1) - 150;
  if (negative && mantissa != 0) text += '-';
  uint128 whole;
  std::uint64_t thousandths = 0;
  if (exponent >= 0) {
    whole = static_cast<uint128>(mantissa) << exponent;
  } else {
    const int shift = -exponent;
    whole = shift < 64 ? mantissa >> shift : 0;
    // The fraction is below 2^24, so fraction * 1000 stays below 2^34 and
    // rounds to 0 once shift exceeds 35.
    if (shift <= 40) {
      std::uint64_t fraction = mantissa & ((std::uint64_t{1} << shift) - 1);
      thousandths =
          (fraction * 1000 + (std::uint64_t{1} << (shift - 1))) >> shift;
      if (thousandths == 1000) {
        whole += 1;
        thousandths = 0;
      }
    }
  }
  append_decimal(whole, text);
  char decimals[4] = {'.', static_cast<char>('0' + thousandths / 100),
                      static_cast<char>('0' + thousandths / 10 % 10),
                      static_cast<char>('0' + thousandths % 10)};
  text.append(decimals, 4);
}

long long write_scenes(const RunContext& ctx, const DataBuffer& data,
                       const VariableTable& variables,
                       const ValueTable& values, std::ostream&) {
  if (ctx.scene_count < 1) return 0;
  const std::string_view bytes = data.bytes;
  std::vector<Piece> pieces;
  std::string scene_text;
  std::string value_texts;
  std::vector<std::size_t> text_ends(variables.var_count());
  check_scene_names(ctx, data);
  pieces = scene_pieces(ctx, bytes, variables);
  scene_text.reserve(bytes.size() + pieces.size() * 16);
  for (std::int64_t scene = 1; scene <= ctx.scene_count; ++scene) {
    // Each value text is made once per scene, however often it is used.
    value_texts.clear();
    for (std::size_t v = 0; v < text_ends.size(); ++v) {
      append_value_text(values.value(v, scene), value_texts);
      text_ends[v] = value_texts.size();
    }
    scene_text.clear();
    for (const Piece& piece : pieces) {
      scene_text.append(bytes.data() + piece.begin, piece.end - piece.begin);
      if (piece.variable == no_variable) continue;
      std::size_t begin = piece.variable ? text_ends[piece.variable - 1] : 0;
      scene_text.append(value_texts, begin, text_ends[piece.variable] - begin);
    }
    ReplacementFile file;
    if (!file.open(scene_file_name(ctx, scene))) cannot_open();
    if (!file.write(scene_text) || !file.commit()) {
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
  discard();
  target_ = resolve_links(target);
  struct stat st;
  keep_mode_ = false;
  if (::stat(target_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
    keep_mode_ = true;
    mode_ = st.st_mode & 07777;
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

bool ReplacementFile::commit() {
  if (keep_mode_ && ::fchmod(fd_, mode_) != 0) return false;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return false;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  temporary_.clear();
  return true;
}
