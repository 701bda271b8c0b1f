// korvel_bench: generates the workloads W1..W7 and W2P into a folder, runs
// Korvel and the floor on each by turns (A B A B ...) after one warm-up run
// of each, and prints their median wall times, the median of the pairwise
// ratios and Korvel's peak memory. Each fresh row is timed against the
// floor of a safe replace (temporary file and rename) and again against
// the floor of a new file (O_TMPFILE and a link). Checks one scene file of each
// workload, and W5's new script, against texts made by a plain substitution.
// Korvel and the floor write in folders of their own, so that neither replaces
// the other's files.
//
// With --baseline, times the Korvel of --korvel (NEW) against another Korvel
// binary (OLD) in place of the floor: every row that runs Korvel (fresh,
// keep and same of each workload, the second sizes of W1 and W2, W6, W6/10
// and W7) runs OLD and NEW by turns after one warm-up run of each, NEW in
// the workload's folder and OLD in a folder of its own with the same inputs,
// and prints their medians, the median of the pairwise ratios NEW/OLD and
// the peak memory of each. With --callgrind LABEL as well, it times nothing
// but runs OLD and NEW once each under valgrind's callgrind on the fresh run
// of the workload LABEL (W3, W6/10 ...), and prints their instruction counts
// and the ratio NEW/OLD.
//
//   korvel_bench --korvel PATH --floor PATH [--runs N] [--only LABEL]
//                [--verbose] FOLDER
//   korvel_bench --korvel NEW --baseline OLD [--runs N] [--only LABEL]
//                [--verbose] [--callgrind LABEL] FOLDER
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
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
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "reference.h"
#include "workloads.h"

extern char** environ;

namespace {

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "korvel_bench: %s: %s\n", what.c_str(),
               errno ? std::strerror(errno) : "failed");
  std::exit(2);
}

void write_file(const std::string& name, const std::string& text) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file << text;
  if (!file.flush()) die("cannot write " + name);
}

std::string read_file(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) die("cannot list " + folder);
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A workload written to its folders, with what the bench needs to know of
// it besides.
struct Prepared {
  Workload w;
  std::string folder;                  // absolute; Korvel runs here
  std::set<std::string> inputs;        // file names that are not output
  std::string floor_folder;            // absolute; the floor runs here
  std::string old_folder;              // absolute; OLD runs here (--baseline)
  std::set<std::string> floor_inputs;  // the data file
  std::string manifest;                // absolute name of the floor's manifest
  std::size_t largest_output = 0;
};

// Empties `folder`, made if need be.
void make_empty_folder(const std::string& folder) {
  ::mkdir(folder.c_str(), 0777);
  for (const std::string& name : folder_entries(folder)) {
    ::unlink((folder + "/" + name).c_str());
  }
}

// The names of the inputs that come in two versions: the array file and
// the old script.
std::vector<std::string> versioned_inputs(const Workload& w) {
  std::vector<std::string> names = {w.array_name};
  if (!w.script_name.empty()) names.push_back(w.script_name);
  return names;
}

// Puts version 0 (as generated) or 1 (every value changed) of the array
// file and old script in place in `folder`, as hard links to NAME.0 or
// NAME.1.
void use_version(const Workload& w, const std::string& folder, int version) {
  for (const std::string& name : versioned_inputs(w)) {
    const std::string path = folder + "/" + name;
    ::unlink(path.c_str());
    if (::link((path + "." + std::to_string(version)).c_str(), path.c_str()) !=
        0) {
      die("cannot link " + path);
    }
  }
}

Prepared prepare(Workload w, const std::string& root) {
  Prepared p;
  p.folder = root + "/" + w.folder;
  make_empty_folder(p.folder);
  write_file(p.folder + "/" + w.data_name, w.data);
  p.inputs = {w.data_name};
  const std::string* texts[2][2] = {{&w.array, &w.other_array},
                                    {&w.script, &w.other_script}};
  const std::vector<std::string> versioned = versioned_inputs(w);
  for (std::size_t k = 0; k < versioned.size(); ++k) {
    for (int version : {0, 1}) {
      const std::string name = versioned[k] + "." + std::to_string(version);
      write_file(p.folder + "/" + name, *texts[k][version]);
      p.inputs.insert(name);
    }
    p.inputs.insert(versioned[k]);
  }
  p.floor_folder = p.folder + "-floor";
  make_empty_folder(p.floor_folder);
  write_file(p.floor_folder + "/" + w.data_name, w.data);
  p.floor_inputs = {w.data_name};
  // The values stay in w.values.
  w.array = std::string();
  w.other_array = std::string();
  p.manifest = root + "/" + w.folder + ".manifest";
  p.w = std::move(w);
  use_version(p.w, p.folder, 0);
  return p;
}

// Makes the folder OLD runs in: hard links to the inputs of Korvel's folder,
// so that both read the same files.
void add_old_folder(Prepared& p) {
  p.old_folder = p.folder + "-old";
  make_empty_folder(p.old_folder);
  for (const std::string& name : p.inputs) {
    const std::string path = p.folder + "/" + name;
    if (::link(path.c_str(), (p.old_folder + "/" + name).c_str()) != 0) {
      die("cannot link " + path);
    }
  }
}

// Removes every file of `folder` that a run wrote: all but `inputs`.
void remove_outputs(const std::string& folder,
                    const std::set<std::string>& inputs) {
  for (const std::string& name : folder_entries(folder)) {
    if (!inputs.count(name)) ::unlink((folder + "/" + name).c_str());
  }
}

// Writes what the last run left in the page cache and the journal to disk,
// so that each timed run starts from the same state and pays for nothing
// of the run before.
void settle(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::syncfs(fd) != 0) die("cannot sync " + folder);
  ::close(fd);
}

// Lists the files Korvel wrote, with their sizes, for the floor.
void write_manifest(Prepared& p) {
  std::string text;
  for (const std::string& name : folder_entries(p.folder)) {
    if (p.inputs.count(name)) continue;
    struct stat st;
    if (::stat((p.folder + "/" + name).c_str(), &st) != 0) die(name);
    p.largest_output =
        std::max(p.largest_output, static_cast<std::size_t>(st.st_size));
    text += std::to_string(st.st_size) + " " + name + "\n";
  }
  write_file(p.manifest, text);
}

struct Timing {
  double seconds;
  long peak_kilobytes;
  int status;
};

// Runs `argv` in `folder` with standard input and output on /dev/null (or
// standard output into `log`), waits for it and measures it.
Timing spawn_and_wait(const std::string& folder,
                      const std::vector<std::string>& argv,
                      const std::string& log) {
  if (::chdir(folder.c_str()) != 0) die("cannot enter " + folder);
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1,
                                   log.empty() ? "/dev/null" : log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int error =
      ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    errno = error;
    die("cannot start " + argv[0]);
  }
  int status;
  struct rusage usage;
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) die("wait4");
  }
  const auto stop = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(stop - start).count(), usage.ru_maxrss,
          status};
}

void write_all(int fd, const void* bytes, std::size_t size) {
  const char* p = static_cast<const char*>(bytes);
  while (size > 0) {
    ssize_t done = ::write(fd, p, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) die("pipe");
    p += done;
    size -= static_cast<std::size_t>(done);
  }
}

// False at the end of the pipe.
bool read_all(int fd, void* bytes, std::size_t size) {
  char* p = static_cast<char*>(bytes);
  while (size > 0) {
    ssize_t done = ::read(fd, p, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    p += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

// Starts the timed programs from a small process forked before the
// workloads are made. A program's peak memory (ru_maxrss) counts from the
// memory of the process that starts it, and the bench holds the workloads.
class Runner {
 public:
  Runner() {
    int requests[2], answers[2];
    if (::pipe(requests) != 0 || ::pipe(answers) != 0) die("pipe");
    pid_t pid = ::fork();
    if (pid < 0) die("fork");
    if (pid == 0) {
      ::close(requests[1]);
      ::close(answers[0]);
      serve(requests[0], answers[1]);
      std::_Exit(0);
    }
    ::close(requests[0]);
    ::close(answers[1]);
    to_runner_ = requests[1];
    from_runner_ = answers[0];
  }

  // Runs `argv` in `folder`; exits unless it ends with status 0.
  Timing run(const std::string& folder, const std::vector<std::string>& argv,
             const std::string& log = "") {
    std::string request = folder + '\0' + log + '\0';
    for (const std::string& a : argv) request += a + '\0';
    std::size_t size = request.size();
    write_all(to_runner_, &size, sizeof size);
    write_all(to_runner_, request.data(), size);
    Timing t;
    if (!read_all(from_runner_, &t, sizeof t)) die("the runner ended");
    if (!WIFEXITED(t.status) || WEXITSTATUS(t.status) != 0) {
      errno = 0;
      die(argv[0] + " in " + folder + " ended with status " +
          std::to_string(t.status));
    }
    return t;
  }

 private:
  static void serve(int requests, int answers) {
    std::size_t size;
    while (read_all(requests, &size, sizeof size)) {
      std::string request(size, '\0');
      if (!read_all(requests, request.data(), size)) return;
      std::vector<std::string> parts;
      for (std::size_t at = 0; at < size;) {
        std::size_t end = request.find('\0', at);
        parts.push_back(request.substr(at, end - at));
        at = end + 1;
      }
      std::vector<std::string> argv(parts.begin() + 2, parts.end());
      Timing t = spawn_and_wait(parts[0], argv, parts[1]);
      write_all(answers, &t, sizeof t);
    }
  }

  int to_runner_;
  int from_runner_;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Compares file `name` of the workload's folder with `expected`; prints
// and counts a difference.
int check_file(const Prepared& p, const std::string& name,
               const std::string& expected) {
  const std::string got = read_file(p.folder + "/" + name);
  if (got == expected) return 0;
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) {
    ++at;
  }
  std::printf(
      "CHECK FAILED: %s/%s differs from the reference at byte %zu "
      "(%zu bytes, %zu expected)\n",
      p.w.folder.c_str(), name.c_str(), at, got.size(), expected.size());
  return 1;
}

int check_outputs(const Prepared& p) {
  const Workload& w = p.w;
  int failures = 0;
  std::vector<std::int64_t> scenes = {1, w.scene_count};
  if (w.label == "W1" || w.label == "W5") scenes.insert(scenes.begin() + 1, 2);
  for (std::int64_t scene : scenes) {
    failures += check_file(p, reference_base_name(w, scene) + ".dat",
                           reference_scene_text(w, scene));
  }
  if (!w.script_name.empty()) {
    std::string script = w.script_name.substr(0, w.script_name.size() - 3);
    failures += check_file(p, script + "new", reference_new_script(w));
  }
  return failures;
}

// One side of a row: a program, where it runs and what it may not remove.
struct Side {
  const Prepared* p;
  std::string folder;
  const std::set<std::string>* inputs;
  std::vector<std::string> argv;
  bool alternate = false;  // takes the two versions of the inputs by turns
};

struct Row {
  std::string label;
  Side a;
  Side b;
  bool keep;   // no side removes the files of its run before
  double low;  // the ratio's target range
  double high;
  bool memory;         // a's peak memory is checked against its bound
  double seconds = 0;  // when above 0, a's median time must not exceed it
};

struct Result {
  double a_median;
  double b_median;
  double ratio;
  double lowest_ratio;
  double highest_ratio;
  double best_ratio;  // of the two fastest runs
  int runs;
  long peak_kilobytes;  // a's
  long b_peak_kilobytes;
};

// Korvel's side of a row: `program` with the workload's arguments, run in
// `folder`.
Side program_side(const std::string& program, const Prepared& p,
                  const std::string& folder, bool alternate = false) {
  std::vector<std::string> args = {program};
  args.insert(args.end(), p.w.args.begin(), p.w.args.end());
  return Side{&p, folder, &p.inputs, args, alternate};
}

Result measure(Runner& runner, const Row& row, int runs, bool verbose) {
  std::vector<double> a_times, b_times, ratios;
  long peaks[2] = {0, 0};
  int turns[2] = {0, 0};  // runs of each side, for the versions it takes
  auto one = [&](const Side& side) {
    const int k = &side == &row.a ? 0 : 1;
    if (!row.keep) remove_outputs(side.folder, *side.inputs);
    if (side.alternate) use_version(side.p->w, side.folder, ++turns[k] % 2);
    settle(side.folder);
    Timing t = runner.run(side.folder, side.argv);
    peaks[k] = std::max(peaks[k], t.peak_kilobytes);
    return t.seconds;
  };
  // After the warm-up, at least `runs` pairs, more for a quick workload (up
  // to three times as many, in about 15 s), as short runs are the noisiest.
  const double warm_up = one(row.a) + one(row.b);
  runs = std::clamp(static_cast<int>(15 / warm_up), runs, 3 * runs);
  for (int k = 0; k < runs; ++k) {
    a_times.push_back(one(row.a));
    b_times.push_back(one(row.b));
    ratios.push_back(a_times.back() / b_times.back());
    if (verbose) {
      std::printf("  %s run %d: %.1f ms, %.1f ms\n", row.label.c_str(), k + 1,
                  a_times.back() * 1000, b_times.back() * 1000);
    }
  }
  return {median(a_times),
          median(b_times),
          median(ratios),
          *std::min_element(ratios.begin(), ratios.end()),
          *std::max_element(ratios.begin(), ratios.end()),
          *std::min_element(a_times.begin(), a_times.end()) /
              *std::min_element(b_times.begin(), b_times.end()),
          runs,
          peaks[0],
          peaks[1]};
}

// Restores the inputs as generated after a row that alternated them.
void restore_inputs(const Row& row) {
  for (const Side* side : {&row.a, &row.b}) {
    if (side->alternate) use_version(side->p->w, side->folder, 0);
  }
}

// Runs `side` once on new targets under callgrind, its messages into
// `log`, and gives the instructions it counted (its "Collected" line).
unsigned long long instructions(Runner& runner, const Side& side,
                                const std::string& log) {
  remove_outputs(side.folder, *side.inputs);
  settle(side.folder);
  std::vector<std::string> argv = {"valgrind", "--tool=callgrind",
                                   "--callgrind-out-file=/dev/null",
                                   "--log-file=" + log};
  argv.insert(argv.end(), side.argv.begin(), side.argv.end());
  runner.run(side.folder, argv);
  const std::string text = read_file(log);
  const std::string mark = "Collected : ";
  const std::size_t at = text.find(mark);
  if (at == std::string::npos) {
    errno = 0;
    die("no instruction count in " + log);
  }
  return std::strtoull(text.c_str() + at + mark.size(), nullptr, 10);
}

// The CPUs the process may run on, as korvel counts them for its helper
// threads.
double usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

// The manual's bound on a run's peak memory: 4 MB, the data file, twice
// the largest output, 4 bytes a value kept, 300 bytes a variable, 48 a
// reference (here every '#' pair, comments included), 100 a scene and the
// longest header (here every name with one byte more); with the S option
// 50 bytes more a scene, three times the old script and 2 MB; on 4 CPUs
// or more, for a data file of 256 KB or more, twice the largest output,
// 80 bytes a variable and 2 MB for each worker of the scene pool (up to
// 4, at most the scenes less one), else with 4096 references or more and
// 2 CPUs or more, twice the largest output and 2 MB; on 4 CPUs or more,
// for an array file of 512 KB or more, 600 KB for each of 4 threads that
// read it in parts; with 1024 scenes or more, 2 MB more for the scene
// check made while the array file is read.
double memory_bound_mb(const Prepared& p) {
  const Workload& w = p.w;
  const double mb = 1024.0 * 1024;
  double references =
      static_cast<double>(std::count(w.data.begin(), w.data.end(), '#')) / 2;
  double header = 0;
  for (const std::string& name : w.variables) {
    header += static_cast<double>(name.size() + 1);
  }
  double scenes = static_cast<double>(w.scene_count);
  double bytes = 4 * mb + static_cast<double>(w.data.size()) +
                 2.0 * static_cast<double>(p.largest_output) +
                 4.0 * static_cast<double>(w.values.size()) +
                 300.0 * static_cast<double>(w.variables.size()) +
                 48.0 * references + 100.0 * scenes + header;
  if (!w.script_name.empty()) {
    bytes +=
        50.0 * scenes + 3.0 * static_cast<double>(w.script.size()) + 2 * mb;
  }
  const double cpus = usable_cpus();
  const double largest = static_cast<double>(p.largest_output);
  if (cpus >= 4 && w.data.size() >= 256 * 1024 && scenes >= 2) {
    // The scene pool's workers.
    const double workers = std::min(4.0, scenes - 1);
    bytes +=
        workers *
        (2 * largest + 80.0 * static_cast<double>(w.variables.size()) + 2 * mb);
  } else if (references >= 4096 && cpus >= 2) {
    // The scene put together on the second thread.
    bytes += 2 * largest + 2 * mb;
  }
  // The array file read in parts.
  if (cpus >= 4 && w.array.size() >= 512 * 1024) bytes += 4 * 600.0 * 1024;
  // The scene check on the second thread (no workload has --frames).
  if (scenes >= 1024) bytes += 2 * mb;
  return bytes / mb;
}

// The table's legend of the workloads.
void print_workloads(const std::vector<Prepared>& all) {
  for (int k : {0, 1, 7, 2, 3, 4, 8, 9, 10}) {
    const Workload& w = all[static_cast<std::size_t>(k)].w;
    std::printf("%s: %s\n", w.label.c_str(), w.description.c_str());
  }
}

// Times NEW (row side a, in the workloads' folders) against OLD (side b, in
// their old_folder) on every workload, or with `callgrind`, counts their
// instructions on that workload's fresh run, and prints the table.
void compare_binaries(Runner& runner, const std::vector<Prepared>& all,
                      const std::string& new_korvel,
                      const std::string& old_korvel, const std::string& root,
                      const std::string& callgrind, const std::string& only,
                      int runs, bool verbose) {
  if (!callgrind.empty()) {
    for (const Prepared& p : all) {
      if (p.w.label != callgrind) continue;
      const std::string log = root + "/" + p.w.folder + ".callgrind";
      const unsigned long long old_count = instructions(
          runner, program_side(old_korvel, p, p.old_folder), log + "-old");
      const unsigned long long new_count = instructions(
          runner, program_side(new_korvel, p, p.folder), log + "-new");
      std::printf(
          "%s fresh, instructions (callgrind): old %llu, new %llu, "
          "new/old %.4f\n",
          p.w.label.c_str(), old_count, new_count,
          static_cast<double>(new_count) / static_cast<double>(old_count));
      remove_outputs(p.folder, p.inputs);
      remove_outputs(p.old_folder, p.inputs);
      return;
    }
    errno = 0;
    die("no workload " + callgrind);
  }

  // The rows that time Korvel against the floor, and the second sizes of
  // W1 and W2 and W6/10, each with OLD in place of the floor.
  std::vector<Row> rows;
  auto add = [&](const std::string& label, const Prepared& p, bool keep,
                 bool alternate) {
    rows.push_back({label, program_side(new_korvel, p, p.folder, alternate),
                    program_side(old_korvel, p, p.old_folder, alternate), keep,
                    0, 0, false});
  };
  for (int k : {0, 1, 7, 2, 3, 4}) {
    const Prepared& p = all[static_cast<std::size_t>(k)];
    add(p.w.label, p, false, false);
    add(p.w.label + " keep", p, true, true);
    // W1, W2, W2P and W4 have a same row against the floor.
    if (k != 2 && k != 4) add(p.w.label + " same", p, true, false);
  }
  add("W1 2000 scenes", all[5], false, false);
  add("W2 2 MB data", all[6], false, false);
  for (int k : {8, 9, 10}) {
    const Prepared& p = all[static_cast<std::size_t>(k)];
    add(p.w.label, p, false, false);
  }

  std::printf(
      "%ld cores; %d to %d timed runs of each binary after a warm-up, by "
      "turns\n\n",
      ::sysconf(_SC_NPROCESSORS_ONLN), runs, 3 * runs);
  std::printf("%-20s %10s %10s %8s %11s %6s %5s %9s %9s\n", "workload",
              "old ms", "new ms", "new/old", "all ratios", "best", "runs",
              "old MB", "new MB");
  for (const Row& row : rows) {
    if (row.label.compare(0, only.size(), only) != 0) continue;
    Result r = measure(runner, row, runs, verbose);
    std::printf("%-20s %10.1f %10.1f %8.3f %5.2f-%5.2f %6.3f %5d %9.1f %9.1f\n",
                row.label.c_str(), r.b_median * 1000, r.a_median * 1000,
                r.ratio, r.lowest_ratio, r.highest_ratio, r.best_ratio, r.runs,
                static_cast<double>(r.b_peak_kilobytes) / 1024,
                static_cast<double>(r.peak_kilobytes) / 1024);
    std::fflush(stdout);
    restore_inputs(row);
    remove_outputs(row.a.folder, *row.a.inputs);
    remove_outputs(row.b.folder, *row.b.inputs);
  }
  std::printf(
      "\nold: %s\nnew: %s\nnew/old: the median of the pairwise ratios of "
      "NEW's time over OLD's; all ratios: their range; best: the ratio of the "
      "fastest runs; MB: peak memory. A label alone: both write new files. "
      "keep: each replaces the files of its run before, with new content each "
      "time. same: each runs again over files that already hold what it "
      "writes.\n",
      old_korvel.c_str(), new_korvel.c_str());
  print_workloads(all);
}

}  // namespace

int main(int argc, char** argv) {
  std::string korvel, floor, baseline, root;
  std::string callgrind;  // with --baseline: the workload whose instructions
                          // are counted in place of the timed rows
  int runs = 7;
  std::string only;      // runs only the rows whose label begins with it
  bool verbose = false;  // prints every pair of timed runs
  for (int k = 1; k < argc; ++k) {
    std::string arg = argv[k];
    if (arg == "--korvel" && k + 1 < argc) {
      korvel = argv[++k];
    } else if (arg == "--floor" && k + 1 < argc) {
      floor = argv[++k];
    } else if (arg == "--baseline" && k + 1 < argc) {
      baseline = argv[++k];
    } else if (arg == "--callgrind" && k + 1 < argc) {
      callgrind = argv[++k];
    } else if (arg == "--runs" && k + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++k]));
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--only" && k + 1 < argc) {
      only = argv[++k];
    } else {
      root = arg;
    }
  }
  const bool compare = !baseline.empty();  // OLD against NEW
  if (korvel.empty() || (floor.empty() && !compare) || root.empty() ||
      (!callgrind.empty() && !compare)) {
    std::fprintf(stderr,
                 "usage: korvel_bench --korvel PATH --floor PATH [--runs N] "
                 "[--only LABEL] [--verbose] FOLDER\n"
                 "       korvel_bench --korvel NEW --baseline OLD [--runs N] "
                 "[--only LABEL] [--verbose] [--callgrind LABEL] FOLDER\n");
    return 2;
  }
  const auto bench_start = std::chrono::steady_clock::now();
  Runner runner;
  ::mkdir(root.c_str(), 0777);
  char* absolute = ::realpath(root.c_str(), nullptr);
  if (!absolute) die("cannot use " + root);
  root = absolute;
  std::free(absolute);
  for (std::string* program : {&korvel, &floor, &baseline}) {
    if (program->empty()) continue;
    char* path = ::realpath(program->c_str(), nullptr);
    if (!path) die("cannot find " + *program);
    *program = path;
    std::free(path);
  }

  std::printf("Generating the workloads in %s\n", root.c_str());
  std::fflush(stdout);
  std::vector<Prepared> all;
  all.reserve(11);
  all.push_back(prepare(typical_workload(1000, false), root));
  all.push_back(prepare(big_workload(4), root));
  all.push_back(prepare(many_variables_workload(), root));
  all.push_back(prepare(long_array_workload(), root));
  all.push_back(prepare(typical_workload(1000, true), root));
  all.push_back(prepare(typical_workload(2000, false), root));
  all.push_back(prepare(big_workload(2), root));
  all.push_back(prepare(big_workload(4, true), root));
  all.push_back(prepare(many_names_workload(1000000), root));
  all.push_back(prepare(many_names_workload(100000), root));
  all.push_back(prepare(many_scenes_workload(), root));

  // One run of Korvel on each workload: its files give the floor's
  // manifest and are checked against the reference.
  int failures = 0;
  for (Prepared& p : all) {
    remove_outputs(p.folder, p.inputs);
    std::vector<std::string> args = {korvel};
    args.insert(args.end(), p.w.args.begin(), p.w.args.end());
    runner.run(p.folder, args, root + "/" + p.w.folder + ".out");
    write_manifest(p);
    failures += check_outputs(p);
    if (compare) add_old_folder(p);
  }

  if (compare) {
    compare_binaries(runner, all, korvel, baseline, root, callgrind, only, runs,
                     verbose);
    const double total = std::chrono::duration<double>(
                             std::chrono::steady_clock::now() - bench_start)
                             .count();
    std::printf("\nreference checks %s; %.0f s\n",
                failures ? "FAILED" : "passed", total);
    return failures ? 1 : 0;
  }

  auto korvel_side = [&](const Prepared& p, bool alternate = false) {
    return program_side(korvel, p, p.folder, alternate);
  };
  auto floor_side = [&](const Prepared& p) {
    return Side{&p,
                p.floor_folder,
                &p.floor_inputs,
                {floor, p.w.data_name, p.manifest}};
  };
  auto tmpfile_floor_side = [&](const Prepared& p) {
    return Side{&p,
                p.floor_folder,
                &p.floor_inputs,
                {floor, "--tmpfile", p.w.data_name, p.manifest}};
  };
  // fresh: both sides write new files. keep: both replace the files of
  // their run before, Korvel with new content each time (the two versions
  // of the inputs by turns). same: Korvel runs again over files that hold
  // what it writes, against the floor's keep.
  // tmpfile: Korvel's fresh run against the floor of new files made
  // unnamed and linked (0: no target).
  std::vector<Row> rows;
  const double limits[5] = {0.95, 1.10, 1.5, 1.0, 0.95};
  const double keep_limits[5] = {1.15, 1.10, 1.5, 1.3, 1.15};
  const double tmpfile_limits[5] = {0, 0, 0, 1.3, 0};
  const double same_limits[5] = {0.3, 0.5, 0, 0.3, 0};  // 0: no same row
  // W2P, W2 read with /P, right after W2 and with W2's targets.
  for (int k : {0, 1, 7, 2, 3, 4}) {
    const Prepared& p = all[static_cast<std::size_t>(k)];
    const int targets = k == 7 ? 1 : k;
    rows.push_back({p.w.label, korvel_side(p), floor_side(p), false, 0,
                    limits[targets], true});
    rows.push_back({p.w.label + " tmpfile", korvel_side(p),
                    tmpfile_floor_side(p), false, 0, tmpfile_limits[targets],
                    true});
    rows.push_back({p.w.label + " keep", korvel_side(p, true), floor_side(p),
                    true, 0, keep_limits[targets], true});
    if (same_limits[targets] > 0) {
      rows.push_back({p.w.label + " same", korvel_side(p), floor_side(p), true,
                      0, same_limits[targets], true});
    }
  }
  rows.push_back({"W1 2000/1000 scenes", korvel_side(all[5]),
                  korvel_side(all[0]), false, 1.7, 2.3, false});
  rows.push_back({"W2 4 MB/2 MB data", korvel_side(all[1]), korvel_side(all[6]),
                  false, 1.7, 2.3, false});
  // W6: a million variables in at most a second, and ten times the
  // variables in at most eleven times the time of W6/10.
  rows.push_back(
      {"W6", korvel_side(all[8]), floor_side(all[8]), false, 0, 0, true, 1.0});
  rows.push_back({"W6 10^6/10^5 vars", korvel_side(all[8]), korvel_side(all[9]),
                  false, 0, 11, false});
  rows.push_back(
      {"W7", korvel_side(all[10]), floor_side(all[10]), false, 0, 1.3, true});
  rows.push_back({"W7 tmpfile", korvel_side(all[10]),
                  tmpfile_floor_side(all[10]), false, 0, 0, true});

  std::printf(
      "%ld cores; %d to %d timed runs of each side after a warm-up, by "
      "turns\n\n",
      ::sysconf(_SC_NPROCESSORS_ONLN), runs, 3 * runs);
  std::printf("%-20s %10s %10s %7s %11s %6s %5s %11s %9s %9s\n", "workload",
              "korvel ms", "floor ms", "ratio", "all ratios", "best", "runs",
              "target", "peak MB", "bound MB");
  int missed = 0;
  for (const Row& row : rows) {
    if (row.label.compare(0, only.size(), only) != 0) continue;
    Result r = measure(runner, row, runs, verbose);
    // A scaling row is judged on its fastest runs: runs of the same
    // program, whose slow ones are the machine's doing.
    const double judged = row.memory ? r.ratio : r.best_ratio;
    bool ratio_ok = row.high == 0 || (judged >= row.low && judged <= row.high);
    if (row.seconds > 0 && r.a_median > row.seconds) ratio_ok = false;
    double bound = memory_bound_mb(*row.a.p);
    double peak_mb = static_cast<double>(r.peak_kilobytes) / 1024;
    bool memory_ok = !row.memory || peak_mb <= bound;
    char target[32];
    if (row.seconds > 0) {
      std::snprintf(target, sizeof target, "<= %.0f s", row.seconds);
    } else if (row.high == 0) {
      std::snprintf(target, sizeof target, "-");
    } else if (row.low > 0) {
      std::snprintf(target, sizeof target, "%.2f-%.2f", row.low, row.high);
    } else {
      std::snprintf(target, sizeof target, "<= %.2f", row.high);
    }
    std::printf("%-20s %10.1f %10.1f %7.3f %5.2f-%5.2f %6.3f %5d %11s",
                row.label.c_str(), r.a_median * 1000, r.b_median * 1000,
                r.ratio, r.lowest_ratio, r.highest_ratio, r.best_ratio, r.runs,
                target);
    if (row.memory) {
      std::printf(" %9.1f %9.1f", peak_mb, bound);
    } else {
      std::printf(" %9.1f %9s", peak_mb, "");
    }
    std::printf("%s\n", ratio_ok && memory_ok ? "" : "  MISSED");
    std::fflush(stdout);
    missed += !(ratio_ok && memory_ok);
    restore_inputs(row);
    // Keeps the disk in use to one workload's.
    remove_outputs(row.a.folder, *row.a.inputs);
    remove_outputs(row.b.folder, *row.b.inputs);
  }

  std::printf(
      "\nratio: the median of the pairwise ratios; all ratios: their range; "
      "best: the ratio of the fastest runs. keep: both sides replace the "
      "files of the run before, Korvel's with new content each time. same: "
      "Korvel runs again over files that already hold what it writes, "
      "against the floor's keep. tmpfile: Korvel's fresh run against a "
      "floor that makes each new file unnamed (O_TMPFILE) and links it. "
      "The rows of two sizes time Korvel on the larger workload against "
      "Korvel on the smaller, and are judged on best; W6 is also held to a "
      "second.\n");
  print_workloads(all);
  const double total = std::chrono::duration<double>(
                           std::chrono::steady_clock::now() - bench_start)
                           .count();
  std::printf("\n%s; reference checks %s; %.0f s\n",
              missed ? (std::to_string(missed) + " target(s) missed").c_str()
                     : "every target met",
              failures ? "FAILED" : "passed", total);
  return failures ? 1 : 0;
}
