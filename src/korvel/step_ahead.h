// step_ahead: runs the steps 0, 1, 2, ... of a job one step ahead of their
// use, on a second thread, so that the caller works on step i while step
// i + 1 is made: the scene writer assembles the next scene while it writes
// the current one, and the scene files are checked while the array file is
// read. The steps run in order, one at a time, and a step's
// failure reaches the caller where it uses that step, so what the caller
// does is what it would do with the steps run in its own thread.
#ifndef KORVEL_KORVEL_STEP_AHEAD_H_
#define KORVEL_KORVEL_STEP_AHEAD_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace korvel {

class StepAhead {
 public:
  // A step: step(i, stopping) makes step i; a long step may end early once
  // `stopping` is true, as the caller has then gone and will use nothing
  // of it.
  using Step = std::function<void(std::size_t, const std::atomic<bool>&)>;
  // Runs step(0) to step(count - 1), on a thread of its own when
  // `threaded` and one can be made, which blocks every signal so that
  // signals reach the caller's thread; else each in wait(). Step i + 1 starts
  // only once wait(i) has been called, so it may reuse what step i - 1 made.
  StepAhead(std::size_t count, Step step, bool threaded);
  // Sets `stopping`, lets the step under way end, runs no more, and joins
  // the thread.
  ~StepAhead();
  StepAhead(const StepAhead&) = delete;
  StepAhead& operator=(const StepAhead&) = delete;

  // Waits until step i (the step after the one waited for before, from
  // 0) has run and lets step i + 1 start; rethrows what step i threw.
  void wait(std::size_t i);

 private:
  void run_steps();

  const std::size_t count_;
  const Step step_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t allowed_ = 1;  // steps below it may run
  std::size_t done_ = 0;     // steps below it have run
  std::atomic<bool> stop_ = false;
  std::exception_ptr failure_;  // what step done_ threw
  std::thread thread_;
};

}  // namespace korvel

#endif  // KORVEL_KORVEL_STEP_AHEAD_H_
