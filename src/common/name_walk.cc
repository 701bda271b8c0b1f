#include "common/name_walk.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvel {

namespace {

// The kernel's limit on the links followed for one name.
constexpr int max_links = 40;

// Reads the target of the link `name` in `folder` whole, however long it
// is and whatever size the link reports.
bool read_link(int folder, const char* name, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t length = ::readlinkat(folder, name, buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The sticky-folder rule: a link in a sticky folder writable by others is
// followed only when it belongs to the user running Korvel or to the
// folder's owner.
bool may_follow(int folder, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return true;
  struct stat st;
  if (::fstatat(folder, folder == AT_FDCWD ? "." : "", &st,
                folder == AT_FDCWD ? 0 : AT_EMPTY_PATH) != 0) {
    return false;
  }
  if ((st.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  if (link.st_uid == st.st_uid) return true;
  errno = EACCES;
  return false;
}

// What is left of a name being followed (`rest` from `at`), the folders
// passed so far, for the path of messages, and the links followed.
struct Progress {
  std::string rest;
  std::size_t at = 0;
  std::vector<std::string> folders;
  bool absolute = false;
  int links = 0;
};

// Goes on from the root folder, for a name or a link target that begins
// with '/'.
bool restart_at_root(WalkedName& w, Progress& p) {
  int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  w.folder.reset(root);
  p.folders.clear();
  p.absolute = true;
  return root >= 0;
}

// Puts the target of the link `part`, of status `st`, which ends at `end`
// of what is left, in its place.
bool follow_link(WalkedName& w, Progress& p, const std::string& part,
                 const struct stat& st, std::size_t end) {
  if (++p.links > max_links) return errno = ELOOP, false;
  std::string target;
  if (!may_follow(w.folder.get(), st)) return false;
  if (!read_link(w.folder.get(), part.c_str(), target)) {
    // EINVAL: the link was replaced by what is not a link since it was
    // looked at; the component is looked at again, as if the link had
    // led there (it counts as a link, so endless flips end as ELOOP).
    return errno == EINVAL;
  }
  if (target.empty()) return errno = ENOENT, false;
  p.rest = target + p.rest.substr(end);
  p.at = 0;
  return target[0] != '/' || restart_at_root(w, p);
}

// Enters the folder `part`: a real folder followed by ".." drops out of
// the path again, as it does for the kernel.
bool enter_folder(WalkedName& w, Progress& p, const std::string& part) {
  int folder = ::openat(w.folder.get(), part.c_str(),
                        O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  w.folder.reset(folder);
  if (part == ".") return true;
  if (part == ".." && !p.folders.empty() && p.folders.back() != "..") {
    p.folders.pop_back();
  } else if (part != ".." || !p.absolute) {
    p.folders.push_back(part);
  }
  return true;
}

// Follows `name` one component at a time, each looked at without following
// a link, every link read and its target put in its place. Returns false,
// with errno set, when the name cannot be opened for writing.
bool walk_in(const std::string& name, WalkedName& w) {
  Progress p;
  p.rest = name;
  if (!name.empty() && name[0] == '/' && !restart_at_root(w, p)) return false;
  for (;;) {
    while (p.at < p.rest.size() && p.rest[p.at] == '/') ++p.at;
    if (p.at == p.rest.size()) {
      errno = p.rest.empty() ? ENOENT : EISDIR;
      return false;
    }
    const std::size_t end = std::min(p.rest.find('/', p.at), p.rest.size());
    const std::string part = p.rest.substr(p.at, end - p.at);
    std::size_t next = end;
    while (next < p.rest.size() && p.rest[next] == '/') ++next;
    const bool last = next == p.rest.size();
    const bool slash_after = end != p.rest.size();
    struct stat st;
    if (::fstatat(w.folder.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) !=
        0) {
      if (errno != ENOENT || !last) return false;
      if (slash_after) return errno = EISDIR, false;
      w.exists = false;
    } else if (S_ISLNK(st.st_mode)) {
      if (!follow_link(w, p, part, st, end)) return false;
      continue;
    } else if (last && !slash_after) {
      w.exists = true;
      w.st = st;
    } else if (last || !S_ISDIR(st.st_mode)) {
      return errno = S_ISDIR(st.st_mode) ? EISDIR : ENOTDIR, false;
    } else {
      if (!enter_folder(w, p, part)) return false;
      p.at = next;
      continue;
    }
    w.name = part;
    break;
  }
  w.path.clear();
  if (p.absolute) w.path.push_back('/');
  for (const std::string& folder : p.folders) w.path += folder + "/";
  w.path += w.name;
  return true;
}

}  // namespace

std::size_t FileIdentityHash::operator()(const FileIdentity& id) const {
  std::size_t h = std::hash<std::uint64_t>()(id.inode);
  h = h * 31 + std::hash<std::uint64_t>()(id.device);
  return h * 31 + std::hash<std::string>()(id.name);
}

FileIdentity open_file_identity(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return {};
  return {st.st_dev, st.st_ino, {}};
}

void FolderFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool FolderFd::hold_copy(int fd) {
  const int copy = fd == AT_FDCWD
                       ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                       : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return false;
  reset(copy);
  return true;
}

bool walk_name(const std::string& name, WalkedName& w) {
  w.exists = false;
  return walk_in(name, w);
}

namespace {

// Looks up the device and inode of the folder `fd` (AT_FDCWD: the current
// folder).
bool folder_identity(int fd, std::uint64_t& device, std::uint64_t& inode) {
  struct stat folder;
  if (::fstatat(fd, fd == AT_FDCWD ? "." : "", &folder,
                fd == AT_FDCWD ? 0 : AT_EMPTY_PATH) != 0) {
    return false;
  }
  device = folder.st_dev;
  inode = folder.st_ino;
  return true;
}

}  // namespace

bool CurrentFolder::identity(std::uint64_t& device, std::uint64_t& inode) {
  if (!known_ && !folder_identity(AT_FDCWD, device_, inode_)) return false;
  known_ = true;
  device = device_;
  inode = inode_;
  return true;
}

std::optional<OutputTarget> output_target(const WalkedName& w,
                                          CurrentFolder* here) {
  if (w.exists && !S_ISREG(w.st.st_mode)) return std::nullopt;
  std::uint64_t device;
  std::uint64_t inode;
  const int fd = w.folder.get();
  if (!(fd == AT_FDCWD && here ? here->identity(device, inode)
                               : folder_identity(fd, device, inode))) {
    return std::nullopt;
  }
  OutputTarget target;
  target.location = {device, inode, w.name};
  target.file =
      w.exists ? FileIdentity{w.st.st_dev, w.st.st_ino, {}} : target.location;
  target.path = w.path;
  return target;
}

std::optional<OutputTarget> find_output(const std::string& name,
                                        CurrentFolder* here) {
  WalkedName w;
  if (!walk_name(name, w)) return std::nullopt;
  return output_target(w, here);
}

}  // namespace korvel
