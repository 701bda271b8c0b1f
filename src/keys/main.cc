#include <iostream>
#include <string>
#include <vector>

#include "common/safe_replace.h"
#include "keys/driver.h"

// Signals as in every program (set_up_signals).
int main(int argc, char** argv) {
  korvel::set_up_signals();
  std::ios::sync_with_stdio(false);
  const int status = korvel::run_korvel_keys(
      std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  // A message that standard error could not take fails the run too.
  return status == 0 && !std::cerr ? 1 : status;
}
