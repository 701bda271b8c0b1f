/*
 * Keeps a record of where outputs landed, keyed by a hash of the location, and tests a new target
 * against rows in their order. The row makers tag each row with a kind; check_output switches on
 * it and ends the run at the first match. Rows for outputs point to the record, so later additions
 * count.
 */
#include "common/output_check.h"

namespace korvel {

void WrittenOutputs::add(const FileIdentity& location, std::int64_t number) {
  // A multimap keeps both entries when two outputs go to one location.
  outputs_.emplace(FileIdentityHash()(location),
                   Folder{location.device, location.inode, number});
}

std::optional<std::int64_t> WrittenOutputs::find(
    const FileIdentity& location) const {
  std::optional<std::int64_t> found;
  auto [begin, end] = outputs_.equal_range(FileIdentityHash()(location));
  for (auto it = begin; it != end; ++it) {
    const Folder& f = it->second;
    // Equal hashes alone do not match: the folder must agree too. Entries numbered 7 and 3 for one
    // location give 3, whichever comes first.
    if (f.device == location.device && f.inode == location.inode &&
        (!found || f.number < *found)) {
      found = f.number;
    }
  }
  return found;
}

KeptFile keep_file(const std::optional<FileIdentity>& file,
                   const Refusal& refusal) {
  return {KeptFile::Kind::file, file, nullptr, refusal};
}

KeptFile keep_location(const std::optional<FileIdentity>& location,
                       const Refusal& refusal) {
  return {KeptFile::Kind::location, location, nullptr, refusal};
}

KeptFile keep_outputs(const WrittenOutputs& outputs, const Refusal& refusal) {
  return {KeptFile::Kind::outputs, std::nullopt, &outputs, refusal};
}

KeptFile keep_numbered_outputs(const WrittenOutputs& outputs,
                               const Refusal& refusal) {
  return {KeptFile::Kind::numbered_outputs, std::nullopt, &outputs, refusal};
}

void check_output(const std::string& name, const OutputTarget& target,
                  std::span<const KeptFile> rows, std::int64_t number) {
  for (const KeptFile& row : rows) {
    switch (row.kind) {
      case KeptFile::Kind::file:
        if (target.file == row.identity) refuse(row.refusal, name.c_str());
        break;
      case KeptFile::Kind::location:
        // An empty optional equals no identity, so a row without a location passes.
        if (target.location == row.identity) refuse(row.refusal, name.c_str());
        break;
      case KeptFile::Kind::outputs:
        if (row.outputs->find(target.location)) {
          refuse(row.refusal, name.c_str());
        }
        break;
      case KeptFile::Kind::numbered_outputs:
        if (std::optional<std::int64_t> earlier =
                row.outputs->find(target.location)) {
          // The casts make the arguments match %lld where std::int64_t is a plain long.
          refuse(row.refusal, static_cast<long long>(*earlier),
                 static_cast<long long>(number), target.path.c_str());
        }
        break;
    }
  }
}

}  // namespace korvel
