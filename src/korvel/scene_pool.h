// scene_pool: the scenes of a run made ahead of the scene writer by up to
// max_workers workers, each making every workers-th scene: the worker
// assembles the scene and, when its name is one in the current folder at
// which the scene check found nothing or a file that does not hold the
// scene, writes it into an unnamed file there. The scene writer takes the
// scenes in order and gives each to write_output, which links an unnamed
// file to its name after the output's checks (or leaves a file that holds
// the scene by then) and writes any other scene itself, so that messages,
// refusals and what stands on disk when a run ends early are those of
// scenes made in turn: a scene after the one the run ended at is never
// linked, and its unnamed file goes with the process. A speed trick (its gain
// is in the README's Performance section), for runs on at least
// fewest_cpus_for_threads CPUs.
#ifndef KORVEL_KORVEL_SCENE_POOL_H_
#define KORVEL_KORVEL_SCENE_POOL_H_

#include <sys/uio.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "korvel/run_files.h"
#include "korvel/scene_assembler.h"
#include "korvel/scene_list.h"
#include "korvel/scene_name.h"
#include "korvel/value_table.h"
#include "korvel/variables.h"

namespace korvel {

class ScenePool {
 public:
  // The most workers of a pool: more gain nothing, as the links and the
  // writes of the scene writer bound the run by then.
  static constexpr int max_workers = 4;
  // The scenes each worker may be ahead of the scene writer.
  static constexpr std::size_t scenes_ahead = 4;

  // What a worker made of one scene: the unnamed file that holds it, or
  // -1, and its pieces, valid until done() is called for it (none for a
  // scene written where nothing stood).
  struct Made {
    int fd = -1;
    std::span<const iovec> pieces;
  };

  // Starts `workers` workers for the scenes of `scenes`, on the data,
  // variables and values given, which must outlive the pool. With `found`
  // (found[i]: what the scene check found at the name of scene i, named
  // by `naming`), the scenes are written into unnamed files as above;
  // without, every scene comes as its pieces. With no workers, or where no
  // thread can be had, take() makes each scene itself.
  ScenePool(const SceneList& scenes, std::string_view data,
            const VariableTable& variables, const ValueTable& values,
            int decimals, const std::vector<SceneFileAt>* found,
            const SceneNaming& naming, int workers);
  // Stops the workers and closes the unnamed files not taken.
  ~ScenePool();
  ScenePool(const ScenePool&) = delete;
  ScenePool& operator=(const ScenePool&) = delete;

  // Waits for scene i (taken in order from 0) and returns it; rethrows
  // what making it threw. An fd returned is the caller's.
  Made take(std::size_t i);
  // Tells that the pieces of scene i are no longer needed.
  void done(std::size_t i);

 private:
  struct Worker {
    std::unique_ptr<SceneAssembler> assembler;
    // Its k-th scene is made in texts[k % 2], so that it can make one
    // while the writer writes the pieces of the one before.
    SceneText texts[2];
    // What it made of its scenes k (scene w + k * workers) for k from
    // `made` - scenes_ahead to `made` - 1, each at k % scenes_ahead.
    Made results[scenes_ahead];
    std::size_t made = 0;
    std::exception_ptr failure;  // what making scene `made` threw
    std::thread thread;
  };

  void run(std::size_t w);
  // Stops the workers and joins them, and closes the files not taken.
  void stop_workers();
  // Makes scene i with `assembler` into `text`, and writes it into an
  // unnamed file when its name was found free.
  Made make(SceneAssembler& assembler, SceneText& text, std::size_t i);

  const SceneList& scenes_;
  const ValueTable& values_;
  const std::vector<SceneFileAt>* found_;
  const SceneNaming& naming_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t taken_ = 0;  // scenes the writer is done with
  bool stop_ = false;
  // Where no worker could be started, the scenes are made in take().
  std::unique_ptr<SceneAssembler> in_turn_;
  SceneText in_turn_text_;
};

}  // namespace korvel

#endif  // KORVEL_KORVEL_SCENE_POOL_H_
