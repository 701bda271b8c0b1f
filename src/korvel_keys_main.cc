/*
 * Passes the arguments after the program name to run_korvel_keys and returns its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include "keys_driver.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return run_korvel_keys(std::vector<std::string>(argv + 1, argv + argc),
                         std::cout, std::cerr);
}
