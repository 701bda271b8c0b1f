#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "common/safe_replace.h"
#include "korvel/console.h"
#include "korvel/driver.h"
#include "korvel/status.h"

// Standard output cannot stop the run: SIGPIPE is ignored, so a reader
// that went away is a write error, kept by the output buffer and reported
// once at the end. A file-size limit is a write error too (SIGXFSZ
// ignored), with its message and status.
int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  korvel::remove_temporary_files_on_signals();
  korvel::FdOutputBuffer output(STDOUT_FILENO);
  std::ostream out(&output);
  korvel::FdByteReader in(STDIN_FILENO);
  // Each message is out as soon as it is printed, so that on a terminal
  // each diagnostic on standard error follows the messages before it.
  korvel::Console console{out, std::cerr, in};
  // The run's tables are left to the process's end: std::exit does not
  // destroy main's locals, and they stay reachable from here until then.
  korvel::RunTables left;
  const int status = korvel::run_driver(
      std::vector<std::string>(argv + 1, argv + argc), console, &left);
  if (output.error() != 0) {
    std::cerr << korvel::format("korvel: standard output: %s\n",
                                std::strerror(output.error()));
  }
  std::exit(status);
}
