#include <signal.h>

#include <iostream>
#include <string>
#include <vector>

#include "common/safe_replace.h"
#include "status/driver.h"

// A reader of standard output that went away and a file-size limit are
// write errors (SIGPIPE and SIGXFSZ ignored), with their message and
// status, and a stop signal removes the temporary file of --make or
// --todo=FILE, as in korvel.
int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  korvel::remove_temporary_files_on_signals();
  std::ios::sync_with_stdio(false);
  const int status = korvel::run_korvel_status(
      std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  // A message that standard error could not take fails the run too.
  return status != 2 && !std::cerr ? 2 : status;
}
