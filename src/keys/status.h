// status: korvel-keys' exit statuses.
#ifndef KORVEL_KEYS_STATUS_H_
#define KORVEL_KEYS_STATUS_H_

#include "common/run_end.h"
#include "common/text.h"

namespace korvel {

// korvel-keys' exit statuses.
enum class KeysStatus : int {
  ok = 0,
  key_file_fault = 1,  // a fault in the key file
  file_failed = 1,     // a file that cannot be read or written
  usage = 2,           // a usage error
};

}  // namespace korvel

#endif  // KORVEL_KEYS_STATUS_H_
