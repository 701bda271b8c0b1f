#include "status/dependencies.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <ostream>

#include "common/text.h"

namespace korvel {

namespace {

// Each file is read in pieces of this size.
constexpr std::size_t piece_size = 64 * 1024;

// The extensions POV-Ray 3.7 tries for a file of `kind`, in its order.
std::vector<std::string_view> extensions(FileKind kind) {
  switch (kind) {
    case FileKind::plain:
      return {};
    case FileKind::include:
      return {".inc", ".INC"};
    case FileKind::gif:
      return {".gif", ".GIF"};
    case FileKind::tga:
      return {".tga", ".TGA"};
    case FileKind::iff:
      return {".iff", ".IFF"};
    case FileKind::ppm:
      return {".ppm", ".PPM"};
    case FileKind::pgm:
      return {".pgm", ".PGM"};
    case FileKind::png:
      return {".png", ".PNG"};
    case FileKind::jpeg:
      return {".jpg", ".JPG", ".jpeg", ".JPEG"};
    case FileKind::tiff:
      return {".tif", ".TIF", ".tiff", ".TIFF"};
    case FileKind::exr:
      return {".exr", ".EXR"};
    case FileKind::hdr:
      return {".hdr", ".HDR"};
    case FileKind::bmp:
      return {".bmp", ".BMP"};
    case FileKind::ttf:
      return {".ttf", ".TTF"};
    case FileKind::df3:
      return {".df3", ".DF3"};
  }
  return {};
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Closes a descriptor however the reading ends, keeping errno.
struct Closer {
  int fd;
  ~Closer() {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
};

}  // namespace

FileFacts file_facts(const std::string& name) {
  FileFacts facts;
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) {
    facts.error = errno;
    return facts;
  }
  facts.regular = S_ISREG(st.st_mode);
  facts.device = st.st_dev;
  facts.inode = st.st_ino;
  facts.size = static_cast<std::uint64_t>(st.st_size);
  facts.mtime = st.st_mtim;
  return facts;
}

bool older(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

int FileReading::open_regular(const std::string& name) {
  // O_NONBLOCK: should a FIFO have come to stand at the name since its
  // status was seen, the open does not wait for a writer.
  const int fd =
      ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  if (hook_) hook_(name);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISREG(st.st_mode) ? errno : ENOTSUP;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool FileReading::read_pieces(
    int fd, const std::function<void(std::string_view)>& use) {
  Closer closer{fd};
  const std::unique_ptr<char[]> buffer(new char[piece_size]);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.get(), piece_size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    use(std::string_view(buffer.get(), static_cast<std::size_t>(got)));
  }
}

void FileReading::warn(const std::string& name, int error) {
  if (!warned_.insert(name).second) return;
  err_ << (error == ENOTSUP
               ? "korvel-status: " + name + ": not a regular file\n"
               : file_error_line(name, error, "korvel-status"))
       << std::flush;
}

int DependencyFinder::scene_node(const std::string& scene) {
  const auto known = node_by_name_.find(scene);
  if (known != node_by_name_.end()) return known->second;
  return node_at(scene, file_facts(scene));
}

int DependencyFinder::node_at(const std::string& name, const FileFacts& facts) {
  const auto [place, added] =
      node_by_name_.emplace(name, static_cast<int>(nodes_.size()));
  if (!added) return place->second;
  nodes_.push_back({name, facts, -1});
  seen_.push_back(0);
  if (facts.error == 0 && facts.regular && ::access(name.c_str(), R_OK) != 0) {
    reading_.warn(name, errno);
  }
  return place->second;
}

int DependencyFinder::find(const std::string& name, FileKind kind) {
  std::string key(1, static_cast<char>(kind));
  key += name;
  const auto known = found_.find(key);
  if (known != found_.end()) return known->second;
  int result = -1;
  if (!name.empty()) {
    const std::vector<std::string_view> added = extensions(kind);
    std::vector<std::string> forms;
    bool as_written_first = false;
    for (std::string_view extension : added) {
      if (ends_with(name, extension)) as_written_first = true;
    }
    if (as_written_first) forms.push_back(name);
    for (std::string_view extension : added) {
      forms.push_back(name + std::string(extension));
    }
    if (!as_written_first) forms.push_back(name);
    const bool absolute = name[0] == '/';
    bool done = false;
    for (const std::string& form : forms) {
      for (std::size_t folder = 0; !done && folder <= library_.size();
           ++folder) {
        if (folder > 0 && absolute) break;
        std::string path;
        if (folder > 0) {
          path = library_[folder - 1];
          if (path.back() != '/') path += '/';
        }
        path += form;
        const FileFacts facts = file_facts(path);
        if (facts.error != 0) {
          // POV-Ray goes on to the next name; a link circle or a folder it
          // may not enter is told, as the user would not expect it.
          if (facts.error == ELOOP || facts.error == EACCES) {
            reading_.warn(path, facts.error);
          }
          continue;
        }
        done = true;
        if (facts.regular) result = node_at(path, facts);
      }
      if (done) break;
    }
  }
  found_.emplace(std::move(key), result);
  return result;
}

int DependencyFinder::content_of(int id) {
  Node* node = &nodes_[static_cast<std::size_t>(id)];
  if (node->content >= 0) return node->content;
  const FileIdentity identity{node->facts.device, node->facts.inode, {}};
  const auto known = content_by_inode_.find(identity);
  if (known != content_by_inode_.end()) {
    node->content = known->second;
    return node->content;
  }
  const int content = static_cast<int>(contents_.size());
  contents_.emplace_back();
  content_by_inode_.emplace(identity, content);
  node->content = content;
  const std::string name = node->name;  // nodes_ grows while it is read
  std::vector<Reference> references;
  const int fd = reading_.open_regular(name);
  if (fd < 0) {
    reading_.warn(name, errno);
  } else {
    StringScanner scanner([&](SceneString string) {
      const int found = find(string.name, string.kind);
      if (found >= 0) {
        references.push_back({found, string.kind == FileKind::include});
      }
    });
    if (!reading_.read_pieces(
            fd, [&](std::string_view piece) { scanner.feed(piece); })) {
      reading_.warn(name, errno);
    }
    scanner.finish();
  }
  contents_[static_cast<std::size_t>(content)] = std::move(references);
  return content;
}

void DependencyFinder::dependencies(int scene_node, std::vector<int>& out) {
  out.clear();
  if (++frame_mark_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    frame_mark_ = 1;
  }
  // Depth first, each include's files right after it: a stack of the files
  // being read and the next reference of each.
  std::vector<std::pair<int, std::size_t>> stack;
  seen_[static_cast<std::size_t>(scene_node)] = frame_mark_;
  out.push_back(scene_node);
  stack.emplace_back(content_of(scene_node), 0);
  while (!stack.empty()) {
    auto& [content, next] = stack.back();
    const std::vector<Reference>& references =
        contents_[static_cast<std::size_t>(content)];
    if (next == references.size()) {
      stack.pop_back();
      continue;
    }
    const Reference reference = references[next++];
    std::uint32_t& mark = seen_[static_cast<std::size_t>(reference.node)];
    if (mark == frame_mark_) continue;
    mark = frame_mark_;
    out.push_back(reference.node);
    if (reference.include) {
      const int included = content_of(reference.node);
      stack.emplace_back(included, 0);
    }
  }
}

}  // namespace korvel
