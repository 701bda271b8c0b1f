// status: korvel-status' exit statuses.
#ifndef KORVEL_STATUS_STATUS_H_
#define KORVEL_STATUS_STATUS_H_

#include "common/run_end.h"

namespace korvel {

// korvel-status' exit statuses. --todo and --make end with all_done
// whatever the frames' states, so that a script under `set -e` can take
// their output.
enum class StatusCode : int {
  all_done = 0,      // every frame is done; also --help, --version
  not_all_done = 1,  // some frame is stale, broken, started or missing
  fault = 2,         // no manifest, not a manifest, a bad option, a write
                     // that failed
};

}  // namespace korvel

#endif  // KORVEL_STATUS_STATUS_H_
