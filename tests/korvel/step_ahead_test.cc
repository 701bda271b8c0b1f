// step_ahead: steps run one ahead of their use, failures and early ends.
#include "korvel/step_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvel {

namespace {

// What the steps of a StepAhead saw: the steps run, in the order run, and
// for each the number of wait() calls that had returned when it began.
struct StepLog {
  std::mutex mutex;
  std::vector<std::size_t> steps;
  std::vector<int> waits_before;
  std::atomic<int> waits{0};

  void ran(std::size_t i) {
    std::lock_guard<std::mutex> lock(mutex);
    steps.push_back(i);
    waits_before.push_back(waits.load());
  }
};

TEST(StepAheadTest, StepsRunInOrderAtMostOneAheadOfTheWaits) {
  for (bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "threaded" : "in the caller's thread");
    StepLog log;
    {
      StepAhead ahead(
          6, [&](std::size_t i, const std::atomic<bool>&) { log.ran(i); },
          threaded);
      for (std::size_t i = 0; i < 6; ++i) {
        ahead.wait(i);
        ++log.waits;
      }
    }
    EXPECT_EQ((std::vector<std::size_t>{0, 1, 2, 3, 4, 5}), log.steps);
    // Step i begins once wait(i - 1) has been called: after i - 1 waits
    // returned, or while the (i - 1)th is returning.
    for (std::size_t i = 0; i < log.steps.size(); ++i) {
      EXPECT_GE(log.waits_before[i] + 1, static_cast<int>(i)) << i;
    }
  }
}

TEST(StepAheadTest, AFailureReachesTheWaitOfItsStepAndNoStepRunsAfterIt) {
  for (bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "threaded" : "in the caller's thread");
    StepLog log;
    std::vector<std::size_t> returned;
    {
      StepAhead ahead(
          6,
          [&](std::size_t i, const std::atomic<bool>&) {
            log.ran(i);
            if (i == 3) throw std::runtime_error("step 3");
          },
          threaded);
      try {
        for (std::size_t i = 0; i < 6; ++i) {
          ahead.wait(i);
          returned.push_back(i);
        }
        ADD_FAILURE() << "no failure";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ("step 3", e.what());
      }
    }
    EXPECT_EQ((std::vector<std::size_t>{0, 1, 2}), returned);
    EXPECT_EQ((std::vector<std::size_t>{0, 1, 2, 3}), log.steps);
  }
}

TEST(StepAheadTest, EndingBeforeTheLastStepRunsNoMore) {
  StepLog log;
  {
    StepAhead ahead(
        100, [&](std::size_t i, const std::atomic<bool>&) { log.ran(i); },
        true);
    ahead.wait(0);
    ahead.wait(1);
  }
  // Steps 0 and 1 were waited for; step 2 may have begun after wait(1).
  EXPECT_LE(log.steps.size(), 3u);
  EXPECT_GE(log.steps.size(), 2u);
}

// A step that would run for ever ends once the caller goes.
TEST(StepAheadTest, AStepUnderWaySeesTheCallerGo) {
  std::atomic<bool> begun = false;
  {
    StepAhead ahead(
        1,
        [&](std::size_t, const std::atomic<bool>& stopping) {
          begun = true;
          while (!stopping) std::this_thread::yield();
        },
        true);
    while (!begun) std::this_thread::yield();
  }
  SUCCEED();  // the destructor returned
}

}  // namespace

}  // namespace korvel
