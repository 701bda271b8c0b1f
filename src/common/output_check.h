// output_check: the check that an output does not replace what its run
// must keep: the run's inputs, and the outputs it wrote before. Each writer
// gives its rows, in the order they are checked: what its output may not
// replace, and for each the refusal, that is the printf format of the
// message, the stream it is printed on and the exit status, all of them
// the program's own. The check is made where and when the output is
// written (output_file.h), and by a writer's check before anything is
// written.
#ifndef KORVEL_COMMON_OUTPUT_CHECK_H_
#define KORVEL_COMMON_OUTPUT_CHECK_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "common/name_walk.h"
#include "common/run_end.h"
#include "common/text.h"

namespace korvel {

// Called with where a write will land; ends the run (end_run) when it must
// not land there.
using OutputCheck = std::function<void(const OutputTarget&)>;

// Where the outputs of a run went, each under the number its writer gave
// it, so that a later output can be checked against them: the folder by
// its identity, the name in it by a 64-bit hash (two names taken for one
// only when their hashes agree too). About 50 bytes an output.
class WrittenOutputs {
 public:
  // Records that the output numbered `number` went to `location`.
  void add(const FileIdentity& location, std::int64_t number);
  // The smallest number of an output that went to `location`, if any.
  std::optional<std::int64_t> find(const FileIdentity& location) const;

 private:
  struct Folder {
    std::uint64_t device;
    std::uint64_t inode;
    std::int64_t number;
  };
  std::unordered_multimap<std::uint64_t, Folder> outputs_;
};

// How an output is refused: the run ends with `status`, one of the
// program's exit statuses, and the text that the printf format `format`
// makes, printed on `stream`. What the format is given is said by the row
// that refuses (below).
struct Refusal {
  const char* format;
  Stream stream;
  ExitStatus status;
};

// Ends the run by `refusal`, its format given `args`.
template <typename... Args>
[[noreturn]] void refuse(const Refusal& refusal, Args... args) {
  end_run(refusal.status.value, format(refusal.format, args...),
          refusal.stream);
}

// One row of a check: what an output may not replace, and its refusal.
// Made by the functions below.
struct KeptFile {
  enum class Kind { file, location, outputs, numbered_outputs };
  Kind kind;
  std::optional<FileIdentity> identity;     // for a file or a location
  const WrittenOutputs* outputs = nullptr;  // for outputs
  Refusal refusal;
};

// A row that refuses an output that would replace the file `file`, an
// input known by its device and inode; it refuses nothing when the run has
// no such file. Its format is given the output's name (%s).
KeptFile keep_file(const std::optional<FileIdentity>& file,
                   const Refusal& refusal);

// A row that refuses an output that would go to `location`, the folder and
// name that an earlier output went to; it refuses nothing when there is
// none. Its format is given the output's name (%s).
KeptFile keep_location(const std::optional<FileIdentity>& location,
                       const Refusal& refusal);

// A row that refuses an output that would go where one of `outputs` went;
// `outputs` must outlive the row, and may grow meanwhile. Its format is
// given the output's name (%s).
KeptFile keep_outputs(const WrittenOutputs& outputs, const Refusal& refusal);

// Same as above, the format given the number of the earliest output that
// went there and the output's own number (%lld each), then the name as its
// links led (%s).
KeptFile keep_numbered_outputs(const WrittenOutputs& outputs,
                               const Refusal& refusal);

// Ends the run by the first of `rows` that the output `name`, found at
// `target`, would break; returns when it breaks none. `number` is the
// output's own, for a numbered row.
void check_output(const std::string& name, const OutputTarget& target,
                  std::span<const KeptFile> rows, std::int64_t number = 0);

}  // namespace korvel

#endif  // KORVEL_COMMON_OUTPUT_CHECK_H_
