#include "korvel/script_generator.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "common/input_file.h"
#include "common/output_check.h"
#include "common/output_file.h"
#include "korvel/scene_list.h"
#include "korvel/scene_name.h"
#include "korvel/script_names.h"
#include "korvel/status.h"

extern char** environ;

namespace korvel {

namespace {

// Bytes gathered before each write of the new script.
constexpr std::size_t write_chunk = 1 << 20;

// Reads at most eight bytes up to a line end or a NUL byte, which is not
// stored; what follows them stays unread.
std::string read_script_name(ByteReader& in) {
  std::string name;
  while (name.size() < 8) {
    int byte = in.get();
    if (byte < 0 || byte == '\n' || byte == '\0') break;
    name += static_cast<char>(byte);
  }
  return name;
}

// The new script's text, made in pieces of about write_chunk bytes, so that
// a script of any length takes little memory: the old script once per
// scene, each '#' replaced by the scene's base name.
class NewScript {
 public:
  NewScript(const SceneNaming& naming, const SceneList& scenes,
            const std::string& old_script)
      : naming_(naming), scenes_(scenes), old_script_(old_script) {}

  // The length of the whole text, in bytes.
  std::uint64_t size() const {
    const std::uint64_t marks = static_cast<std::uint64_t>(
        std::count(old_script_.begin(), old_script_.end(), '#'));
    std::uint64_t size = 0;
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
      size += old_script_.size() - marks +
              marks * scene_base_name(naming_, scenes_[i]).size();
    }
    return size;
  }

  // Returns the next piece of the text, empty after the last one. A piece
  // is valid until the next call.
  std::string_view next() {
    text_.clear();
    for (; next_ < scenes_.size() && text_.size() < write_chunk; ++next_) {
      const std::string base_name = scene_base_name(naming_, scenes_[next_]);
      std::size_t start = 0;
      for (std::size_t mark = old_script_.find('#'); mark != std::string::npos;
           mark = old_script_.find('#', start)) {
        text_.append(old_script_, start, mark - start);
        text_ += base_name;
        start = mark + 1;
      }
      text_.append(old_script_, start);
    }
    return text_;
  }

  // Starts the text again from the first scene.
  void restart() { next_ = 0; }

 private:
  const SceneNaming& naming_;
  const SceneList& scenes_;
  const std::string& old_script_;
  std::size_t next_ = 0;  // the position in scenes_ of the next scene
  std::string text_;
};

// What the new script may not replace, in the order it is checked: the
// old script is `old_script`.
std::array<KeptFile, 5> new_script_rows(const FileIdentity& old_script,
                                        const RunFiles& files) {
  return {
      keep_file(files.data, {"New script %s would replace the data-file.\n"
                             "Terminating...\n",
                             Stream::standard_output, Status::script_failed}),
      keep_file(files.array, {"New script %s would replace the array-file.\n"
                              "Terminating...\n",
                              Stream::standard_output, Status::script_failed}),
      keep_file(old_script, {"New script %s would replace the old script.\n"
                             "Terminating...\n",
                             Stream::standard_output, Status::script_failed}),
      keep_outputs(files.scenes,
                   {"New script %s would replace a scene-file.\n"
                    "Terminating...\n",
                    Stream::standard_output, Status::script_failed}),
      keep_location(files.manifest,
                    {"New script %s would replace the manifest.\n"
                     "Terminating...\n",
                     Stream::standard_output, Status::script_failed})};
}

}  // namespace

void check_new_script_target(const std::string& name,
                             const OutputTarget& target,
                             const FileIdentity& old_script,
                             const RunFiles& files) {
  check_output(name, target, new_script_rows(old_script, files));
}

void run_editor(const std::string& file_name) {
  std::string program = "em";
  std::string argument = file_name;
  if (!argument.empty() && argument[0] == '-') argument.insert(0, "./");
  char* argv[] = {program.data(), argument.data(), nullptr};
  // As a shell does for the program it waits for: SIGINT and SIGQUIT, which
  // a terminal sends to both, are left to the editor.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  struct sigaction old_int, old_quit;
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t all, none;
  ::sigfillset(&all);
  ::sigemptyset(&none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid;
  if (::posix_spawnp(&pid, "em", nullptr, &attributes, argv, environ) == 0) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::posix_spawnattr_destroy(&attributes);
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
}

void run_script_generator(RunContext& ctx, Console& console,
                          const RunFiles& files) {
  std::ostream& out = console.out;
  out << "ScriptGenerator invoked, cooking new script file...\n";
  if (ctx.script_name.empty()) {
    out << "Give name for script, no extension:" << std::flush;
    ctx.script_name = read_script_name(console.in);
    if (ctx.script_name.empty()) {
      ctx.script_name = "script";
      out << format("Using default name '%s'\n", ctx.script_name.c_str());
    }
    out << std::flush;  // `em` shares standard output
    run_editor(ctx.script_name + ".bat");
  }
  const std::string old_name = old_script_name(ctx);
  int error = 0;
  std::optional<InputFile> old_file = read_whole_file(old_name, &error);
  if (!old_file) {
    console.err << file_error_line(old_name, error);
    end_run(Status::script_failed,
            "Cannot open old script file.\nTerminating...\n");
  }
  const std::string& old_script = old_file->bytes;
  if (old_script.empty()) {
    end_run(Status::empty_script, "Empty script-file...Terminating...\n");
  }
  const std::string new_name = new_script_name(ctx);
  out << format("Creating new script %s\n", new_name.c_str());
  // No scene's file, written by this run or not.
  if (scene_named(ctx.naming, new_name, ctx.scene_count)) {
    refuse({"New script %s would replace a scene-file.\nTerminating...\n",
            Stream::standard_output, Status::script_failed},
           new_name.c_str());
  }
  const SceneList scenes(ctx.frames, ctx.scene_count);
  NewScript text(ctx.naming, scenes, old_script);
  const std::array<KeptFile, 5> rows =
      new_script_rows(old_file->identity(), files);
  write_output(
      {new_name, rows},
      OutputText(
          text.size(), [&] { return text.next(); }, [&] { text.restart(); }),
      {.program = korvel_program,
       .line_stream = &console.err,
       .cannot_open = "Cannot open file for new script.\nTerminating...\n",
       .cannot_write = "Cannot write new script.\nTerminating...\n",
       .stream = Stream::standard_output,
       .status = Status::script_failed});
  if (ctx.scene_count >= 1 && old_script.find('#') == std::string::npos) {
    out << "Warning, no REPLACE MARKs found from script file!!\n";
  }
}

void warn_if_old_script_unreadable(const RunContext& ctx, std::ostream& err) {
  if (ctx.script_name.empty()) return;
  const std::string old_name = old_script_name(ctx);
  const int error = input_error(old_name);
  if (error == 0) return;
  err << format(
      "korvel: warning: %s: %s; the scene files will be written, then the "
      "run fails at the old script\n",
      old_name.c_str(), std::strerror(error));
}

}  // namespace korvel
