#include <iostream>
#include <string>
#include <vector>

#include "common/safe_replace.h"
#include "status/driver.h"

// Signals as in every program (set_up_signals): a stop signal removes
// the temporary file of --make or --todo=FILE.
int main(int argc, char** argv) {
  korvel::set_up_signals();
  std::ios::sync_with_stdio(false);
  const int status = korvel::run_korvel_status(
      std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  // A message that standard error could not take fails the run too.
  return status != 2 && !std::cerr ? 2 : status;
}
