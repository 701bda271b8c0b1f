// korvel_status_bench: korvel-status timed against a floor on the workload
// of 10,000 frames whose scenes share 20 include files, every frame
// rendered (a complete PNG and a log beside each scene). The floor is the
// least any such tool must do: read the manifest, read each scene file
// once and look at each image and log (one status call each). Runs the two
// by turns after a warm-up, each as a process of its own, and prints the
// median of each, the median of the pairwise ratios and korvel-status'
// peak memory.
//
//   korvel_status_bench --status KORVEL_STATUS FOLDER [--runs N]
//   korvel_status_bench --floor MANIFEST      (the floor itself)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int frame_count = 10000;
constexpr int include_count = 20;

[[noreturn]] void die(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

std::string read_file(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) die(name);
  std::string text;
  char buffer[1 << 16];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) die(name);
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

void write_file(const std::string& name, const std::string& text) {
  const int fd =
      ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, text.data(), text.size()) !=
                    static_cast<ssize_t>(text.size())) {
    die(name);
  }
  ::close(fd);
}

// The name with its last extension replaced by `extension`.
std::string with_extension(const std::string& name, const char* extension) {
  return name.substr(0, name.rfind('.')) + extension;
}

// The floor: reads the manifest, then each scene once, and stats each
// image and log.
int run_floor(const char* manifest) {
  const std::string text = read_file(manifest);
  std::size_t line = text.find('\n') + 1;  // past the header
  std::size_t total = 0;
  while (line < text.size()) {
    const std::size_t end = text.find('\n', line);
    const std::size_t tab = text.find('\t', line);
    const std::size_t next = std::min(text.find('\t', tab + 1), end);
    const std::string scene = text.substr(tab + 1, next - tab - 1);
    total += read_file(scene).size();
    struct stat st;
    if (::stat(with_extension(scene, ".png").c_str(), &st) != 0) die("image");
    if (::stat(with_extension(scene, ".log").c_str(), &st) != 0) die("log");
    line = end + 1;
  }
  return total > 0 ? 0 : 1;
}

std::string png(std::size_t data) {
  std::string bytes("\x89PNG\r\n\x1a\n", 8);
  const auto chunk = [&](const char* type, std::uint32_t length) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes += static_cast<char>((length >> shift) & 0xff);
    }
    bytes += type;
    bytes.append(length, 'd');
    bytes.append(4, '\0');
  };
  chunk("IHDR", 13);
  chunk("IDAT", static_cast<std::uint32_t>(data));
  chunk("IEND", 0);
  return bytes;
}

// Makes the workload in the current folder, its times such that every
// frame is done.
void make_workload() {
  std::string scene = "#version 3.7;\n";
  for (int k = 0; k < include_count; ++k) {
    const std::string name = "inc" + std::to_string(k);
    scene += "#include \"" + name + "\"\n";
    std::string include = "// " + name + "\n#declare T" + std::to_string(k) +
                          " = texture { pigment { color rgb 0.5 } }\n";
    include +=
        "#include \"inc" + std::to_string((k + 1) % include_count) + "\"\n";
    include.append(1000, ' ');
    write_file(name + ".inc", include);
  }
  scene += "sphere { 0, 1 texture { T0 } }\n";
  scene += "plane { y, 0 pigment { image_map { png \"map\" } } }\n";
  scene.append(800, ' ');
  write_file("map.png", png(100));
  if (::mkdir("frames", 0755) != 0 && errno != EEXIST) die("frames");
  std::string manifest = "frame\tscene\theight\n";
  const std::string image = png(4000);
  for (int frame = 1; frame <= frame_count; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frames/%05d", frame);
    const std::string base = name;
    manifest += std::to_string(frame) + "\t" + base + ".pov\t1.000\n";
    write_file(base + ".pov",
               scene + "// frame " + std::to_string(frame) + "\n");
    write_file(base + ".png", image);
    write_file(base + ".log", "Persistence of Vision(tm) Ray Tracer\n");
  }
  write_file("frames.tsv", manifest);
  // The frames newer than everything they depend on.
  const struct timespec later[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
  const struct timespec earlier[2] = {{1600000000, 0}, {1600000000, 0}};
  for (int k = 0; k < include_count; ++k) {
    ::utimensat(AT_FDCWD, ("inc" + std::to_string(k) + ".inc").c_str(), earlier,
                0);
  }
  ::utimensat(AT_FDCWD, "map.png", earlier, 0);
  for (int frame = 1; frame <= frame_count; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frames/%05d.pov", frame);
    ::utimensat(AT_FDCWD, name, earlier, 0);
    std::snprintf(name, sizeof name, "frames/%05d.png", frame);
    ::utimensat(AT_FDCWD, name, later, 0);
  }
}

struct Timing {
  double seconds;
  long peak_kb;
  int status;
};

// Runs `argv` in the current folder, its output to /dev/null.
Timing time_run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) die("wait4");
  }
  const auto stop = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(stop - start).count(), usage.ru_maxrss,
          WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--floor") == 0) {
    return run_floor(argv[2]);
  }
  std::string status_binary, folder;
  int runs = 11;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--status" && i + 1 < argc) {
      status_binary = argv[++i];
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      folder = arg;
    }
  }
  if (status_binary.empty() || folder.empty()) {
    std::fprintf(stderr,
                 "usage: korvel_status_bench --status KORVEL_STATUS FOLDER "
                 "[--runs N]\n");
    return 2;
  }
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length < 0) die("/proc/self/exe");
  self[length] = '\0';
  if (status_binary[0] != '/') {
    char here[4096];
    if (!::getcwd(here, sizeof here)) die("getcwd");
    status_binary = std::string(here) + "/" + status_binary;
  }
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) die(folder);
  if (::chdir(folder.c_str()) != 0) die(folder);
  make_workload();
  const std::vector<std::string> status_args = {status_binary, "frames.tsv"};
  const std::vector<std::string> floor_args = {self, "--floor", "frames.tsv"};
  const Timing check = time_run(status_args);
  if (check.status != 0 || time_run(floor_args).status != 0) {
    std::fprintf(stderr, "korvel-status (%d) or the floor failed\n",
                 check.status);
    return 1;
  }
  std::vector<double> status_times, floor_times, ratios;
  long peak_kb = 0;
  for (int run = 0; run < runs; ++run) {
    const Timing status = time_run(status_args);
    const Timing floor = time_run(floor_args);
    status_times.push_back(status.seconds);
    floor_times.push_back(floor.seconds);
    ratios.push_back(status.seconds / floor.seconds);
    peak_kb = std::max(peak_kb, status.peak_kb);
  }
  std::printf(
      "S1: 10,000 frames, 20 shared includes, every frame done (%d runs)\n"
      "  korvel-status %.1f ms, floor %.1f ms, median ratio %.2f "
      "(range %.2f to %.2f), peak memory %.1f MB\n",
      runs, 1000 * median(status_times), 1000 * median(floor_times),
      median(ratios), *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()), peak_kb / 1024.0);
  return 0;
}
