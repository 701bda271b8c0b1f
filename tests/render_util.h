// For the tests that render with the real tools Korvel works with (POV-Ray,
// make, GNU parallel, ssh): finding a program on PATH, running a command
// with its input and log, and reading the PNG files POV-Ray writes.
#ifndef KORVEL_TESTS_RENDER_UTIL_H_
#define KORVEL_TESTS_RENDER_UTIL_H_

#include <sys/stat.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace korvel {

// Returns the path of the executable `name` found on PATH, or "".
std::string find_on_path(const std::string& name);

// Runs `args` (args[0] found on PATH) in the current folder, with standard
// input from `input`, standard output and error into `log` (replaced; none
// when empty) and each NAME=value of `env` set in the environment. Returns
// the exit status, or 1000 + the signal that ended it, or -1 when it could
// not be started.
int run(const std::vector<std::string>& args, const std::string& log,
        const std::string& input = "/dev/null",
        const std::vector<std::string>& env = {});

// A free TCP port of 127.0.0.1 (free when this returns), or 0.
int free_port();

// Whether a server accepts connections on `port` of 127.0.0.1.
bool accepts_connections(int port);

// The number of processors online: one rendering job per core.
int cores();

// Makes the inputs of four frames of examples/bounce.dat, from the start of
// the drop, in the current folder: bounce.dat, drop.arr, the old script
// examples/`script`.bat and the examples/ files of `more`. Returns the
// korvel command line that writes their scene files and `script`.new.
std::vector<std::string> drop_run(const std::string& script,
                                  std::initializer_list<const char*> more = {});

// What a PNG file holds, as far as the tests need it.
struct Png {
  std::string problem;  // empty when the file is a well-formed PNG
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string image_data;  // the IDAT chunks' bytes, joined
};

// Walks the chunks of `bytes`: the signature, IHDR first (13 bytes, a known
// colour type and bit depth), every chunk's CRC, at least one IDAT, IEND
// last with nothing after it.
Png parse_png(const std::string& bytes);

// A file's identity and modification time: what tells make, and a test,
// that it was written again.
struct FileStamp {
  ino_t inode = 0;
  timespec modified{};
  bool operator==(const FileStamp& o) const {
    return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

// The stamp of `name` (all zero when there is no such file).
FileStamp file_stamp(const std::string& name);

// `text` as a code block of the README: each line four blanks in.
std::string code_block(const std::string& text);

// The lines of `text`, sorted: for jobs or tasks that run side by side.
std::string sorted_lines(const std::string& text);

}  // namespace korvel

#endif  // KORVEL_TESTS_RENDER_UTIL_H_
