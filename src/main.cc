#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "console.h"
#include "driver.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  FdByteReader in(STDIN_FILENO);
  // std::cerr stays tied to std::cout, so that on a terminal each
  // diagnostic follows the messages printed before it.
  Console console{std::cout, std::cerr, in};
  return run_driver(std::vector<std::string>(argv + 1, argv + argc), console);
}
