// Whole runs of the real korvel-status as table rows: a fresh temporary
// folder holding the case's files, each modified a given number of seconds
// before one fixed time, a run in it, and a byte-for-byte check of its
// standard output, standard error, exit status and every file of the folder
// afterwards.
#ifndef KORVEL_TESTS_STATUS_STATUS_CASE_H_
#define KORVEL_TESTS_STATUS_STATUS_CASE_H_

#include <string>
#include <vector>

#include "korvel_process.h"

namespace korvel {

// A file of a case: a regular file unless `type` says otherwise, modified
// `age` seconds before the case's base time (a larger age is older).
struct AgedFile {
  enum Type { file, folder, link, fifo };
  std::string name;
  std::string contents;  // a link's target
  int age = 0;
  Type type = file;
};
using AgedFiles = std::vector<AgedFile>;

// The files of `a`, then those of `b`.
AgedFiles operator+(AgedFiles a, const AgedFiles& b);

// Makes `files` in the current folder, then sets their times.
void make_aged_files(const AgedFiles& files);

// One case: the run's arguments, what it prints and its status, and the
// files it writes (name and bytes) beside those it was given.
struct StatusCase {
  const char* what;
  std::vector<std::string> args;
  AgedFiles files;
  std::string output;
  std::string error;
  int status;
  std::vector<std::pair<std::string, std::string>> written = {};
};

// Runs case `c` in a fresh folder and checks it.
void check_status_case(const StatusCase& c);

// A run of korvel-status with `args`, standard error captured.
KorvelRun status_run(const std::vector<std::string>& args);

}  // namespace korvel

#endif  // KORVEL_TESTS_STATUS_STATUS_CASE_H_
