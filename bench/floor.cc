// korvel_floor: what Korvel's output costs by itself. Reads the data file,
// then, for each line "SIZE NAME" of the manifest, writes SIZE bytes to
// NAME the way a safe replace must and no more: a new temporary file beside
// the target, one write, close, rename over the target. No substitution.
// With --tmpfile, each file is made as a new file can be at best: unnamed
// in its folder (O_TMPFILE), one write, a link to its name, close.
//
//   korvel_floor [--tmpfile] DATA_FILE MANIFEST
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string read_file(const char* name) {
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(name);
    std::exit(1);
  }
  std::string text;
  char buffer[1 << 16];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::perror(name);
      std::exit(1);
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

struct Target {
  std::size_t size;
  std::string name;
};

std::vector<Target> read_manifest(const char* name) {
  std::vector<Target> targets;
  const std::string text = read_file(name);
  std::size_t line = 0;
  while (line < text.size()) {
    std::size_t blank = text.find(' ', line);
    std::size_t end = text.find('\n', line);
    targets.push_back({std::strtoull(text.c_str() + line, nullptr, 10),
                       text.substr(blank + 1, end - blank - 1)});
    line = end + 1;
  }
  return targets;
}

[[noreturn]] void fail(const std::string& name) {
  std::perror(name.c_str());
  std::exit(1);
}

// Writes `size` bytes to the new file `name` unnamed, then links it.
void write_unnamed(const std::string& name, const std::string& bytes,
                   std::size_t size) {
  std::size_t slash = name.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : name.substr(0, slash + 1);
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) fail(folder);
  if (::write(fd, bytes.data(), size) != static_cast<ssize_t>(size)) {
    fail(name);
  }
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) != 0) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, path, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) !=
        0) {
      fail(name);
    }
  }
  if (::close(fd) != 0) fail(name);
}

}  // namespace

int main(int argc, char** argv) {
  const bool tmpfile = argc == 4 && std::strcmp(argv[1], "--tmpfile") == 0;
  if (tmpfile) {
    --argc;
    ++argv;
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: korvel_floor [--tmpfile] DATA_FILE MANIFEST\n");
    return 2;
  }
  const std::string data = read_file(argv[1]);
  const std::vector<Target> targets = read_manifest(argv[2]);
  std::size_t largest = 0;
  for (const Target& t : targets) largest = std::max(largest, t.size);
  // The bytes written: the data, repeated or cut to each file's size.
  std::string bytes = data.empty() ? std::string(largest, ' ') : data;
  while (bytes.size() < largest) bytes += data;

  std::minstd_rand random(std::random_device{}());
  static const char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (const Target& t : targets) {
    if (tmpfile) {
      write_unnamed(t.name, bytes, t.size);
      continue;
    }
    std::size_t slash = t.name.rfind('/');
    std::string temporary =
        (slash == std::string::npos ? "" : t.name.substr(0, slash + 1)) +
        ".korvel-XXXXXX";
    int fd;
    do {
      for (std::size_t k = temporary.size() - 6; k < temporary.size(); ++k) {
        temporary[k] = letters[random() % (sizeof letters - 1)];
      }
      fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  0666);
    } while (fd < 0 && errno == EEXIST);
    if (fd < 0) fail(temporary);
    if (::write(fd, bytes.data(), t.size) != static_cast<ssize_t>(t.size)) {
      fail(temporary);
    }
    if (::close(fd) != 0) fail(temporary);
    if (::rename(temporary.c_str(), t.name.c_str()) != 0) fail(t.name);
  }
  return 0;
}
