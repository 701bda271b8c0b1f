#include "status/driver.h"

#include <getopt.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <ostream>
#include <system_error>
#include <thread>

#include "common/output_file.h"
#include "common/source_position.h"
#include "common/text.h"
#include "status/frame_manifest.h"
#include "status/frame_state.h"
#include "status/report.h"
#include "status/status.h"

namespace korvel {

namespace {

constexpr const char* program = "korvel-status";

[[noreturn]] void usage_fault(const std::string& what) {
  end_run(StatusCode::fault,
          "korvel-status: " + what +
              "\nTry 'korvel-status --help' for more information.\n");
}

[[noreturn]] void file_fault(const std::string& name, int error) {
  end_run(StatusCode::fault,
          error == ENOTSUP ? "korvel-status: " + name + ": not a regular file\n"
                           : file_error_line(name, error, program));
}

// The name of the long option that `arg` (after "--") gives, up to its '='.
std::string long_option_name(const std::string& arg) {
  return arg.substr(0, arg.find('='));
}

OutputTemplate read_template(const char* option, const std::string& text) {
  OutputTemplate name;
  if (!read_output_template(text, name)) {
    end_run(StatusCode::fault,
            format("korvel-status: %s: a template holds one %%d or %%0Nd (N "
                   "from 1 to 9), and %%%% for a '%%', not ",
                   option) +
                quoted(text, 40) + "\n");
  }
  return name;
}

// A file of the run that --todo=FILE and --make=FILE may not replace, and
// what it is for the message.
struct GuardedFile {
  std::string name;
  std::string what;
};

// The run's files that its outputs may not replace: whether a target found
// by an output's walk is one of them is asked at the write, by the name of
// each, so that what stands there then decides.
class OutputGuard {
 public:
  void add(std::string name, std::string what) {
    files_.push_back({std::move(name), std::move(what)});
  }

  // Ends the run when `target`, where `output` (for the message: `writer`)
  // would land, is one of the guarded files.
  void check(const std::string& output, const char* writer,
             const OutputTarget& target) const {
    for (const GuardedFile& file : files_) {
      if (!same_target(file.name, target)) continue;
      end_run(StatusCode::fault, "korvel-status: " + output + ": is " +
                                     file.what + ", which " + writer +
                                     " cannot replace\n");
    }
  }

 private:
  static bool same_target(const std::string& name, const OutputTarget& target) {
    const FileFacts facts = file_facts(name);
    if (facts.error == 0) {
      return target.file.name.empty() && target.file.device == facts.device &&
             target.file.inode == facts.inode;
    }
    const std::size_t slash = name.rfind('/');
    const std::string base =
        slash == std::string::npos ? name : name.substr(slash + 1);
    if (base != target.location.name) return false;
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                            : name.substr(0, slash);
    const FileFacts held = file_facts(folder);
    return held.error == 0 && held.device == target.location.device &&
           held.inode == target.location.inode;
  }

  std::vector<GuardedFile> files_;
};

// Writes `bytes` to `name` through an OutputFile checked against `guard`,
// leaving a file that holds them as it is.
void write_output(const std::string& name, const char* writer,
                  const std::string& bytes, const OutputGuard& guard) {
  OutputFile file;
  const bool open = file.open(name, [&](const OutputTarget& target) {
    guard.check(name, writer, target);
  });
  if (!open) file_fault(name, file.error());
  if (!file.holds(bytes) && (!file.write(bytes) || !file.commit())) {
    file_fault(name, file.error());
  }
}

void write_standard_output(std::ostream& out, const std::string& text) {
  errno = 0;
  if (!out.write(text.data(), static_cast<std::streamsize>(text.size())) ||
      !out.flush()) {
    end_run(StatusCode::fault, standard_output_line(errno, program));
  }
}

// Appends the rule of one frame to the makefile fragment: its image, then
// its dependencies, the scene first.
void append_make_rule(const std::string& image, const std::string& scene,
                      const DependencyFinder& finder,
                      const std::vector<int>& dependencies,
                      const std::string& make_file, std::string& text) {
  const auto add = [&](const std::string& name) {
    const std::optional<std::string> escaped = make_name(name);
    if (!escaped) {
      end_run(StatusCode::fault,
              "korvel-status: " + make_file + ": the name " + quoted(name) +
                  " holds a tab or a line end, which no makefile rule can "
                  "hold\n");
    }
    text += *escaped;
  };
  add(image);
  text += ':';
  if (dependencies.empty()) {
    text += ' ';
    add(scene);
  }
  for (int id : dependencies) {
    text += ' ';
    add(finder.node(id).name);
  }
  text += '\n';
}

// The frames looked at in one batch, so that the looks of a large manifest
// are never held all at once.
constexpr std::size_t batch_size = 4096;
// The frames a thread takes at a time.
constexpr std::size_t frames_a_take = 64;

// The number of threads that look at the frames when the run chooses.
int chosen_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, 4u));
}

// Looks at the image and the scene of each of `files`, on `threads`
// threads. A speed trick: the status calls, opens and reads of the images
// and the scenes, which need none of the run's shared tables, go side by
// side, while the files the scenes name are found and read in turn on the
// run's thread. On the bench's 10,000 frames (bench/README.md)
// it took korvel-status from 2.2 to 1.2 times the floor's time.
// With one thread, or where no thread can be had, each frame is looked at
// in turn; a test compares the two.
std::vector<FrameLook> look_at_frames(const std::vector<FrameFiles>& files,
                                      FileReading& reading, int threads,
                                      bool all_dependencies) {
  std::vector<FrameLook> looks(files.size());
  std::atomic<std::size_t> next{0};
  std::mutex failure_lock;
  std::exception_ptr failure;
  const auto work = [&] {
    try {
      for (std::size_t first;
           (first = next.fetch_add(frames_a_take)) < files.size();) {
        const std::size_t last = std::min(files.size(), first + frames_a_take);
        for (std::size_t i = first; i < last; ++i) {
          looks[i] = look_at_frame(files[i], reading, all_dependencies);
        }
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failure_lock);
      failure = std::current_exception();
      next = files.size();
    }
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads && files.size() > frames_a_take; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads made so far and this one share the work
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
  return looks;
}

}  // namespace

std::string status_usage_text() {
  return "Usage: korvel-status [OPTION]... MANIFEST\n"
         "Says which frames of a korvel manifest are done, stale, broken, "
         "started or\n"
         "missing, from the files in the current folder.\n"
         "\n"
         "      --image=TEMPLATE  each frame's image, %d or %0Nd its number "
         "(default:\n"
         "                        the scene's name with .png for its last "
         "extension)\n"
         "      --log=TEMPLATE    each frame's log (default: the scene's name "
         "with .log)\n"
         "      --library=DIR     look in DIR too for the files scenes name, "
         "as +L\n"
         "      --long            one line per frame: frame, state, image, "
         "reason\n"
         "      --todo[=FILE]     print the frames that are not done, as a "
         "list for\n"
         "                        korvel --frames (or write it to FILE)\n"
         "      --make=FILE       also write FILE: a makefile rule per frame, "
         "its image\n"
         "                        and the files it is made from\n"
         "      --help            print this help and exit\n"
         "      --version         print the version and exit\n"
         "\n"
         "Exit status: 0 when every frame is done (always with --todo and "
         "--make),\n"
         "1 when some frame is not, 2 for a fault.\n";
}

std::string frame_file_name(const std::optional<OutputTemplate>& name,
                            std::int64_t frame, const std::string& scene,
                            std::string_view extension) {
  if (name) return numbered_name(*name, frame);
  std::string text = scene.substr(0, extension_start(scene));
  text += extension;
  return text;
}

StatusOptions parse_status_command_line(const std::vector<std::string>& args) {
  enum { image = 256, log, library, long_table, todo, make, help, version };
  static const option long_options[] = {
      {"image", required_argument, nullptr, image},
      {"log", required_argument, nullptr, log},
      {"library", required_argument, nullptr, library},
      {"long", no_argument, nullptr, long_table},
      {"todo", optional_argument, nullptr, todo},
      {"make", required_argument, nullptr, make},
      {"help", no_argument, nullptr, help},
      {"version", no_argument, nullptr, version},
      {nullptr, 0, nullptr, 0}};
  std::vector<std::string> texts = {program};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(texts.size());
  StatusOptions options;
  optind = 0;  // getopt starts afresh on every command line
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv.data(), ":", long_options,
                               nullptr)) != -1;) {
    // The argument that holds the option, once getopt is past it.
    const std::string arg = argv[optind - 1];
    switch (c) {
      case image:
        options.image = read_template("--image", optarg);
        break;
      case log:
        options.log = read_template("--log", optarg);
        break;
      case library:
        if (*optarg == '\0') usage_fault("option '--library' needs a folder");
        options.library.push_back(optarg);
        break;
      case long_table:
        options.long_table = true;
        break;
      case todo:
        options.todo = true;
        options.todo_file = optarg ? optarg : "";
        if (optarg && *optarg == '\0') {
          usage_fault("option '--todo=' needs a name after '='");
        }
        break;
      case make:
        if (*optarg == '\0') usage_fault("option '--make' needs a name");
        options.make_file = optarg;
        break;
      case help:
        end_run(StatusCode::all_done, status_usage_text());
      case version:
        end_run(StatusCode::all_done, "korvel-status " KORVEL_VERSION "\n");
      case ':':  // only the last argument can lack its option's argument
        usage_fault("option '" + long_option_name(arg) + "' needs an argument");
      default:  // optopt: 0 for an unknown long option, its value otherwise
        if (optopt >= image) {
          usage_fault("option '" + long_option_name(arg) +
                      "' takes no argument");
        }
        if (optopt == 0) usage_fault("unknown option '" + arg + "'");
        usage_fault(std::string("unknown option '-") +
                    static_cast<char>(optopt) + "'");
    }
  }
  if (options.long_table && options.todo) {
    usage_fault("--long and --todo print different things: give one");
  }
  if (optind == argc) usage_fault("no manifest named");
  if (argc - optind > 1) {
    usage_fault("one manifest at a time, not also '" +
                std::string(argv[optind + 1]) + "'");
  }
  options.manifest = argv[optind];
  return options;
}

int run_korvel_status(const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err, StatusRunSettings settings) {
  try {
    const StatusOptions options = parse_status_command_line(args);
    const std::vector<ManifestRow> rows = read_frame_manifest(options.manifest);
    FileReading reading(err, std::move(settings.opened));
    DependencyFinder finder(options.library, reading);
    const int threads =
        settings.threads > 0 ? settings.threads : chosen_threads();
    const bool make = !options.make_file.empty();
    const bool guarded = make || !options.todo_file.empty();
    OutputGuard guard;
    if (guarded) guard.add(options.manifest, "the manifest");
    std::vector<FrameLine> lines;
    lines.reserve(rows.size());
    std::string make_text;
    std::vector<int> dependencies;
    std::vector<bool> guarded_node;
    std::vector<FrameFiles> batch;
    for (std::size_t start = 0; start < rows.size(); start += batch_size) {
      const std::size_t end = std::min(rows.size(), start + batch_size);
      batch.clear();
      for (std::size_t r = start; r < end; ++r) {
        FrameFiles files;
        files.scene = rows[r].scene;
        files.image = frame_file_name(options.image, rows[r].frame,
                                      rows[r].scene, ".png");
        files.log =
            frame_file_name(options.log, rows[r].frame, rows[r].scene, ".log");
        files.pov_state =
            files.image.substr(0, extension_start(files.image)) + ".pov-state";
        batch.push_back(std::move(files));
      }
      const std::vector<FrameLook> looks =
          look_at_frames(batch, reading, threads, guarded);
      for (std::size_t b = 0; b < batch.size(); ++b) {
        const ManifestRow& row = rows[start + b];
        const FrameFiles& files = batch[b];
        FrameVerdict verdict = judge_frame(files, looks[b], finder, reading,
                                           guarded, dependencies);
        if (make) {
          append_make_rule(files.image, files.scene, finder, dependencies,
                           options.make_file, make_text);
        }
        if (guarded) {
          const std::string frame = std::to_string(row.frame);
          guard.add(files.scene, "the scene of frame " + frame);
          guard.add(files.image, "the image of frame " + frame);
          guard.add(files.log, "the log of frame " + frame);
          for (int id : dependencies) {
            const std::size_t node = static_cast<std::size_t>(id);
            if (node >= guarded_node.size()) guarded_node.resize(node + 1);
            if (guarded_node[node]) continue;
            guarded_node[node] = true;
            guard.add(finder.node(id).name, "a dependency of frame " + frame);
          }
        }
        lines.push_back({row.frame, verdict.state, std::move(verdict.reason)});
      }
    }
    bool all_done = true;
    for (const FrameLine& line : lines) {
      if (line.state != FrameState::done) all_done = false;
    }
    std::string text;
    if (options.todo) {
      text = todo_text(lines);
      if (!options.todo_file.empty()) {
        write_output(options.todo_file, "the list of frames", text, guard);
        text.clear();
      }
    } else if (options.long_table) {
      text = std::string(long_header);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        text +=
            long_line(lines[i], frame_file_name(options.image, rows[i].frame,
                                                rows[i].scene, ".png"));
      }
    } else {
      text = summary_text(lines);
    }
    if (make) write_output(options.make_file, "the makefile", make_text, guard);
    write_standard_output(out, text);
    if (options.todo || make || all_done) {
      return static_cast<int>(StatusCode::all_done);
    }
    return static_cast<int>(StatusCode::not_all_done);
  } catch (const RunEnd& end) {
    if (end.status != static_cast<int>(StatusCode::all_done)) {
      err << end.text << std::flush;
      return end.status;
    }
    // --help and --version: their text must reach standard output.
    const std::string failed = print_on_standard_output(out, end.text, program);
    if (!failed.empty()) {
      err << failed << std::flush;
      return static_cast<int>(StatusCode::fault);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    err << "korvel-status: out of memory\n" << std::flush;
    return static_cast<int>(StatusCode::fault);
  }
}

}  // namespace korvel
