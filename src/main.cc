#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "console.h"
#include "driver.h"
#include "files.h"

// A file-size limit is a write error (SIGXFSZ ignored), with its message
// and status.
int main(int argc, char** argv) {
  ::signal(SIGXFSZ, SIG_IGN);
  remove_temporary_files_on_signals();
  FdOutputBuffer output(STDOUT_FILENO);
  std::ostream out(&output);
  FdByteReader in(STDIN_FILENO);
  // Each message is out as soon as it is printed, so that on a terminal
  // each diagnostic on standard error follows the messages before it.
  Console console{out, std::cerr, in};
  return run_driver(std::vector<std::string>(argv + 1, argv + argc), console);
}
