#include "korvel/scene_pool.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "common/cpus.h"
#include "common/output_file.h"
#include "common/safe_replace.h"

namespace korvel {

ScenePool::ScenePool(const SceneList& scenes, std::string_view data,
                     const VariableTable& variables, const ValueTable& values,
                     int decimals, const std::vector<SceneFileAt>* found,
                     const SceneNaming& naming, int workers)
    : scenes_(scenes), values_(values), found_(found), naming_(naming) {
  for (int w = 0; w < workers; ++w) {
    auto worker = std::make_unique<Worker>();
    worker->assembler =
        std::make_unique<SceneAssembler>(data, variables, decimals, workers);
    workers_.push_back(std::move(worker));
  }
  bool started = true;
  try {
    const HelpersStartQuiet quiet;
    for (std::size_t w = 0; w < workers_.size(); ++w) {
      workers_[w]->thread = std::thread([this, w] { run(w); });
    }
  } catch (const std::system_error&) {
    started = false;  // no thread to be had (a limit on threads)
  }
  if (!started || workers_.empty()) {
    stop_workers();
    workers_.clear();
    in_turn_ = std::make_unique<SceneAssembler>(data, variables, decimals);
  }
}

ScenePool::~ScenePool() { stop_workers(); }

void ScenePool::stop_workers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  const std::size_t count = workers_.size();
  for (std::size_t w = 0; w < count; ++w) {
    Worker& worker = *workers_[w];
    if (worker.thread.joinable()) worker.thread.join();
    // The scenes of this worker from the first not taken on.
    const std::size_t taken = (taken_ + count - 1 - w) / count;
    for (std::size_t k = taken; k < worker.made; ++k) {
      const int fd = worker.results[k % scenes_ahead].fd;
      if (fd >= 0) ::close(fd);
    }
    worker.made = taken;
  }
}

namespace {

// Whether the regular file `name` holds exactly `pieces`: any doubt
// counts as not.
bool file_holds(const std::string& name, std::span<const iovec> pieces) {
  OutputFile found;
  return found.open(name, [](const OutputTarget&) {}) && found.holds(pieces);
}

}  // namespace

ScenePool::Made ScenePool::make(SceneAssembler& assembler, SceneText& text,
                                std::size_t i) {
  Made made;
  made.pieces = assembler.assemble(values_, scenes_[i], text);
  const SceneFileAt at =
      found_ && i < found_->size() ? (*found_)[i] : SceneFileAt::elsewhere;
  // A file that holds the scene already is left to the writer, which finds
  // that again and leaves it as it is.
  if (at == SceneFileAt::elsewhere ||
      (at == SceneFileAt::file_here &&
       file_holds(scene_file_name(naming_, scenes_[i]), made.pieces))) {
    return made;
  }
  TemporaryFile file;
  if (file.create_unnamed(AT_FDCWD) && file.write(made.pieces)) {
    made.fd = file.release_unnamed();
    // Where nothing stood, the writer links the file without comparing.
    if (at == SceneFileAt::nothing_here) made.pieces = {};
  }
  // Any other failure is met again, and told, where the scene writer
  // writes the pieces itself.
  return made;
}

void ScenePool::run(std::size_t w) {
  Worker& worker = *workers_[w];
  const std::size_t count = workers_.size();
  for (std::size_t i = w; i < scenes_.size(); i += count) {
    {
      // Scene i waits until it is at most scenes_ahead scenes of this
      // worker ahead of the writer, and until the writer is done with the
      // pieces of the worker's scene two before, whose text it takes.
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] {
        if (stop_) return true;
        if (i >= taken_ + scenes_ahead * count) return false;
        if (worker.made < 2) return true;
        const Made& two_before =
            worker.results[(worker.made - 2) % scenes_ahead];
        return two_before.pieces.empty() || taken_ > i - 2 * count;
      });
      if (stop_) return;
    }
    Made made;
    std::exception_ptr failure;
    try {
      made = make(*worker.assembler, worker.texts[worker.made % 2], i);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      worker.results[worker.made % scenes_ahead] = made;
      worker.failure = failure;
      ++worker.made;
    }
    changed_.notify_all();
    if (failure) return;
  }
}

ScenePool::Made ScenePool::take(std::size_t i) {
  if (in_turn_) {
    return {-1, in_turn_->assemble(values_, scenes_[i], in_turn_text_)};
  }
  const std::size_t count = workers_.size();
  Worker& worker = *workers_[i % count];
  const std::size_t k = i / count;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return worker.made > k; });
  if (worker.failure && worker.made == k + 1) {
    std::rethrow_exception(worker.failure);
  }
  Made made = worker.results[k % scenes_ahead];
  worker.results[k % scenes_ahead].fd = -1;  // the caller's now
  return made;
}

void ScenePool::done(std::size_t i) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken_ = i + 1;
  }
  changed_.notify_all();
}

}  // namespace korvel
