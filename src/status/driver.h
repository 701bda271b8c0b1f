// driver: one run of korvel-status. Reads the command line (GNU-style long
// options, read with getopt_long), then the manifest, decides every frame's
// state from the files in the current folder (frame_state.h) and prints
// the summary, the long table or the list of frames still to render; with
// --todo=FILE and --make=FILE it writes that list or the makefile fragment
// through an OutputFile, never over the manifest or a frame's scene,
// image, log or dependency.
#ifndef KORVEL_STATUS_DRIVER_H_
#define KORVEL_STATUS_DRIVER_H_

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/output_template.h"
#include "status/dependencies.h"

namespace korvel {

// What the command line asks for.
struct StatusOptions {
  std::string manifest;
  std::vector<std::string> library;  // --library, in order
  // --image and --log; without them the scene's name with its last
  // extension replaced by .png and .log.
  std::optional<OutputTemplate> image;
  std::optional<OutputTemplate> log;
  bool long_table = false;  // --long
  bool todo = false;        // --todo, to standard output or `todo_file`
  std::string todo_file;
  std::string make_file;  // --make, or empty
};

// What a caller may set beside the command line. Tests use it.
struct StatusRunSettings {
  OpenHook opened;  // told of every file opened for reading
  // The threads that look at the frames' images and scene files; 0 lets the
  // run choose (the machine's cores, at most 4), 1 looks at each frame in
  // turn on the run's own thread.
  int threads = 0;
};

// Runs korvel-status with the arguments that follow the program name. The
// report, the help and the version go to `out`, every message to `err`.
// Returns the status (status.h).
int run_korvel_status(const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err, StatusRunSettings settings = {});

// Reads the options and the one manifest name. --help and --version end
// the run with status 0 and their text; a usage error ends it with status 2
// and a message that points to --help, a bad template with status 2 and a
// line that names its option.
StatusOptions parse_status_command_line(const std::vector<std::string>& args);

// The text of --help.
std::string status_usage_text();

// The name that `name` (a template, or the scene's name with its last
// extension replaced by `extension` when there is none) gives frame
// `frame` of the scene `scene`.
std::string frame_file_name(const std::optional<OutputTemplate>& name,
                            std::int64_t frame, const std::string& scene,
                            std::string_view extension);

}  // namespace korvel

#endif  // KORVEL_STATUS_DRIVER_H_
