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

// Standard output cannot stop the run: a reader that went away is a write
// error (set_up_signals), kept by the output buffer and reported once at
// the end.
int main(int argc, char** argv) {
  korvel::set_up_signals();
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
