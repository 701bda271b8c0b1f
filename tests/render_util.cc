/*
 * Starts programs for the tests, probes loopback ports and reads back what the programs leave on
 * disk. Relative file names resolve in the current folder, so the caller must have entered its
 * working folder first. drop_run lays out inputs there and returns a command line for run; the
 * log, images and file times that follow can then be checked with the readers further down. A
 * failed system call shows in the return value, while copying an example file throws.
 */
#include "render_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "test_util.h"

extern char** environ;

namespace korvel {

// Tries the PATH folders from left to right and returns the first match. An empty entry stands for
// the current folder, so a::b also tries ./name between the two, and an unset PATH counts as one
// empty entry.
std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string_view folders = path ? path : "";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string_view folder = folders.substr(start, end - start);
    // Appended piece by piece: g++ 12 warns (-Wrestrict) at `a + "/" + b`.
    std::string candidate(folder.empty() ? "." : folder);
    candidate += '/';
    candidate += name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == folders.size()) return "";
    start = end + 1;
  }
}

int run(const std::vector<std::string>& args, const std::string& log,
        const std::string& input, const std::vector<std::string>& env) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                   log.empty() ? "/dev/null" : log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The child carries out these actions in the order added, so output must already be open on the
  // log here. Sharing one open file also keeps the two streams from overwriting each other.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // The environment, with each name of env set to its value there.
  auto name_of = [](const std::string& e) { return e.substr(0, e.find('=')); };
  // Given entries replace inherited ones of the same name instead of standing beside them; names
  // are compared up to the first '='.
  std::vector<std::string> env_texts = env;
  for (char** e = environ; *e; ++e) {
    bool set = false;
    for (const std::string& given : env) {
      set = set || name_of(given) == name_of(*e);
    }
    if (!set) env_texts.push_back(*e);
  }
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // Pointers are taken only once env_texts is complete, since a later push_back could move the
  // strings and leave them dangling.
  std::vector<char*> envp;
  for (std::string& e : env_texts) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr,
                                    argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;
  int status;
  // A signal can interrupt the wait, which is then started again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // Exit statuses are at most 255, so the offset keeps signals apart: a child killed by signal 9
  // gives 1009.
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// Needs a folder without these files, as copy_file throws when the target exists. The script is
// named without .bat: rules gives /Srules.
std::vector<std::string> drop_run(const std::string& script,
                                  std::initializer_list<const char*> more) {
  const std::string examples = KORVEL_SOURCE_DIR "/examples/";
  std::filesystem::copy_file(examples + "bounce.dat", "bounce.dat");
  std::filesystem::copy_file(examples + script + ".bat", script + ".bat");
  for (const char* name : more) {
    std::filesystem::copy_file(examples + name, name);
  }
  write_file("drop.arr",
             "height/squash/angle, 4\n"
             "2.000  1.00  -30.0\n"
             "1.500  1.05  -27.5\n"
             "0.611  1.15  -23.4\n"
             "0.000  0.80  -20.9\n");
  return {KORVEL_BINARY, "/Dbounce", "/Adrop", "/C4", "/IVORT", "/S" + script};
}

int cores() {
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

// The port in the address stays zero, which lets bind pick an unused one, and getsockname reads
// back which. The socket is closed on return, so nothing reserves the port for the caller.
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

bool accepts_connections(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected =
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

namespace {

// Needs four bytes from `at` on. The cast keeps bytes from 0x80 up from being sign-extended; 00 00
// 01 02 gives 258.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint32_t crc32(const std::string& bytes, std::size_t at,
                    std::size_t length) {
  // Built on the first call and kept: entry n is the remainder of the byte n, shifted out lowest
  // bit first.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = at; i < at + length; ++i)
    c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace

Png parse_png(const std::string& bytes) {
  Png png;
  if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    png.problem = "no PNG signature";
    return png;
  }
  std::size_t at = 8;
  bool first = true;
  for (;;) {
    // `at` never exceeds the size here, so the subtraction cannot wrap. A chunk takes at least 12
    // bytes: four each for length, type and CRC.
    if (bytes.size() - at < 12) {
      png.problem = "file ends inside a chunk, before IEND";
      return png;
    }
    std::uint32_t length = big_endian(bytes, at);
    std::string type = bytes.substr(at + 4, 4);
    if (length > bytes.size() - at - 12) {
      png.problem = "chunk " + type + " runs past the end of the file";
      return png;
    }
    // The CRC covers type and data but not the length field: for IHDR 17 bytes, with the stored
    // value at `at` + 21.
    if (crc32(bytes, at + 4, 4 + length) !=
        big_endian(bytes, at + 8 + length)) {
      png.problem = "bad CRC in chunk " + type;
      return png;
    }
    std::size_t data = at + 8;
    if (first) {
      if (type != "IHDR" || length != 13) {
        png.problem = "first chunk is not a 13-byte IHDR";
        return png;
      }
      png.width = big_endian(bytes, data);
      png.height = big_endian(bytes, data + 4);
      int depth = static_cast<unsigned char>(bytes[data + 8]);
      int colour = static_cast<unsigned char>(bytes[data + 9]);
      bool known =
          (colour == 0 || colour == 2 || colour == 3 || colour == 4 ||
           colour == 6) &&
          (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16);
      if (!known || bytes[data + 10] != 0 || bytes[data + 11] != 0 ||
          static_cast<unsigned char>(bytes[data + 12]) > 1) {
        png.problem = "IHDR holds an unknown format";
        return png;
      }
      first = false;
    } else if (type == "IDAT") {
      png.image_data.append(bytes, data, length);
    } else if (type == "IEND") {
      // When both problems hold, the second assignment wins.
      if (png.image_data.empty()) png.problem = "no IDAT chunk";
      if (at + 12 != bytes.size()) png.problem = "bytes after IEND";
      return png;
    }
    at += 12 + length;
  }
}

// Keeping the inode as well can reveal a file replaced by a new one whose time is equal.
FileStamp file_stamp(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return {};
  return {st.st_ino, st.st_mtim};
}

std::string code_block(const std::string& text) {
  std::string block;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    block += "    " + text.substr(at, end - at + 1);
    at = end + 1;
  }
  return block;
}

// Expects a newline after the last line too. Each line keeps its newline and duplicates stay, so
// b, a, b becomes a, b, b.
std::string sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at + 1));
    at = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  std::string joined;
  for (const std::string& line : lines) joined += line;
  return joined;
}

}  // namespace korvel
