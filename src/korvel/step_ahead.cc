/*
 * Runs a job's steps on a second thread that stays at most one step ahead of the caller. The
 * worker loop and wait() hand over through allowed_ and done_, guarded by one mutex. Without a
 * thread, wait() runs the step itself.
 */
#include "korvel/step_ahead.h"

#include <system_error>
#include <utility>

#include "common/cpus.h"

namespace korvel {

StepAhead::StepAhead(std::size_t count, Step step, bool threaded)
    : count_(count), step_(std::move(step)) {
  if (!threaded || count_ == 0) return;
  const HelpersStartQuiet quiet;
  try {
    thread_ = std::thread([this] { run_steps(); });
  } catch (const std::system_error&) {
    // No thread to be had (a limit on threads): the steps run in wait().
  }
}

StepAhead::~StepAhead() {
  if (!thread_.joinable()) return;
  {
    // Set under the mutex although it is atomic, so the worker cannot test the old value and then
    // sleep through the notification.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void StepAhead::run_steps() {
  for (std::size_t i = 0; i < count_; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || i < allowed_; });
      if (stop_) return;
    }
    std::exception_ptr failure;
    try {
      step_(i, stop_);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      failure_ = failure;
      done_ = i + 1;
    }
    changed_.notify_all();
    if (failure) return;
  }
}

void StepAhead::wait(std::size_t i) {
  if (!thread_.joinable()) {
    step_(i, stop_);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return done_ > i; });
  if (failure_) std::rethrow_exception(failure_);
  // After wait(0) this is 2: step 1 may start, step 2 may not.
  allowed_ = i + 2;
  lock.unlock();
  changed_.notify_all();
}

}  // namespace korvel
