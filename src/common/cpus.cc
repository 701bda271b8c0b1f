/*
 * Derives the number of helper threads from the process's CPU affinity and blocks signals while
 * they are started.
 */
#include "common/cpus.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

namespace korvel {

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

int helper_threads(int wanted, int most, int fewest_cpus) {
  if (wanted < 0) {
    const int cpus = usable_cpus();
    wanted = cpus < fewest_cpus ? 0 : cpus;
  }
  // std::clamp needs an upper bound no lower than 0, so a negative `most` is raised first.
  return std::clamp(wanted, 0, std::max(most, 0));
}

HelpersStartQuiet::HelpersStartQuiet() {
  sigset_t all;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old_);
}

HelpersStartQuiet::~HelpersStartQuiet() {
  ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace korvel
