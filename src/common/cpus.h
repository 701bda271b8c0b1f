// cpus: the CPUs the process may run on, how many helper threads a phase
// of a run starts from them, and the signal mask they start with. Threads pay
// only with CPUs to spare: below fewest_cpus_for_threads CPUs a phase that is
// merely faster with helpers starts none, as the hand-over then costs more than
// it saves.
#ifndef KORVEL_COMMON_CPUS_H_
#define KORVEL_COMMON_CPUS_H_

#include <signal.h>

namespace korvel {

// The fewest CPUs on which a phase starts helper threads by itself.
inline constexpr int fewest_cpus_for_threads = 4;

// The CPUs the process may run on (its affinity mask), at least 1.
int usable_cpus();

// The helper threads for a phase that can use up to `most`: `wanted` when
// it is 0 or more (a setting of the run, as korvel's --threads=N), else
// none below `fewest_cpus` usable CPUs and otherwise one a CPU; never more
// than `most`, never below 0.
int helper_threads(int wanted, int most,
                   int fewest_cpus = fewest_cpus_for_threads);

// While one lives, the calling thread blocks every signal, so that each
// helper thread made meanwhile starts with them all blocked (a thread
// takes the mask of the one that makes it) and signals reach only the
// threads of the program itself once it is gone.
class HelpersStartQuiet {
 public:
  HelpersStartQuiet();
  ~HelpersStartQuiet();
  HelpersStartQuiet(const HelpersStartQuiet&) = delete;
  HelpersStartQuiet& operator=(const HelpersStartQuiet&) = delete;

 private:
  sigset_t old_;
};

}  // namespace korvel

#endif  // KORVEL_COMMON_CPUS_H_
