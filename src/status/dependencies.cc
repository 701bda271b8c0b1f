/*
 * Turns a scene file into the list of files its image is made from. DependencyFinder::find
 * resolves a string to a node by trying name forms across folders, content_of reads a file's
 * strings and stores the references they lead to, and dependencies walks those references with an
 * explicit stack. Nodes, lookups and contents stay in the finder's tables, so later frames reuse
 * them. read_strings may collect a scene's strings on another thread beforehand, as it touches
 * none of those tables; content_of then resolves them. Files are opened through FileReading, whose
 * one lock covers the hook and the warnings.
 */
#include "status/dependencies.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <ostream>

#include "common/input_file.h"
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

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// its ending. The comparison is case-sensitive, so "a.Inc" ends in neither ".inc" nor ".INC".
bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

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

// A strict order: equal times are not older either way. Nanoseconds count only within the same
// second, so {5 s, 900 ns} is older than {6 s, 100 ns}.
bool older(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

int FileReading::open_regular(const std::string& name, std::uint64_t* size) {
  // O_NONBLOCK: should a FIFO have come to stand at the name since its
  // status was seen, the open does not wait for a writer.
  const int fd =
      ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  // The hook hears of an open before the type check, so a file refused below is reported too.
  // Holding the lock means hooks run one at a time.
  if (hook_) {
    const std::lock_guard<std::mutex> hold(lock_);
    hook_(name);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISREG(st.st_mode) ? errno : ENOTSUP;
    ::close(fd);
    // Set again after the close, which may itself change errno; warn words ENOTSUP as "not a
    // regular file".
    errno = error;
    return -1;
  }
  if (size) *size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

int FileReading::open_seen(const std::string& name) {
  const int fd =
      ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0 && hook_) {
    const std::lock_guard<std::mutex> hold(lock_);
    hook_(name);
  }
  return fd;
}

// Takes ownership of `fd`, which is closed on every way out. For a known size of 100 the buffer
// holds 100 bytes, and one full read brings the total to 100 and ends the loop without a further
// read. An unknown size, UINT64_MAX, gives a full 64 KiB buffer and reads until the end of the
// file.
bool FileReading::read_pieces(int fd,
                              const std::function<void(std::string_view)>& use,
                              std::uint64_t size) {
  FdCloser closer{fd};
  // A buffer of the run's thread would serve each file in turn, but
  // read_pieces runs on several threads; a small file takes a small one.
  const std::size_t capacity = static_cast<std::size_t>(
      std::min<std::uint64_t>(piece_size, std::max<std::uint64_t>(size, 1)));
  const std::unique_ptr<char[]> buffer(new char[capacity]);
  for (std::uint64_t total = 0; total < size;) {
    const ssize_t got = ::read(fd, buffer.get(), capacity);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    // The file may have become shorter than `size` since it was measured; its end then stops the
    // loop without an error.
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    use(std::string_view(buffer.get(), static_cast<std::size_t>(got)));
  }
  return true;
}

void FileReading::warn(const std::string& name, int error) {
  const std::lock_guard<std::mutex> hold(lock_);
  // The insertion doubles as the test: a name already in the set has been told, whatever its error
  // was then.
  if (!warned_.insert(name).second) return;
  err_ << (error == ENOTSUP
               ? "korvel-status: " + name + ": not a regular file\n"
               : file_error_line(name, error, "korvel-status"))
       << std::flush;
}

int DependencyFinder::scene_node(const std::string& scene,
                                 const FileFacts& facts) {
  return node_at(scene, facts);
}

// Gives a name its node, made on first sight; for a known name the earlier facts stay and `facts`
// is ignored. The id handed to emplace is the index the new node is about to take, so nodes_,
// seen_ and access_checked_ must grow together, one entry each.
int DependencyFinder::node_at(const std::string& name, const FileFacts& facts) {
  const auto [place, added] =
      node_by_name_.emplace(name, static_cast<int>(nodes_.size()));
  if (!added) return place->second;
  nodes_.push_back({name, facts, -1});
  // frame_mark_ is never 0 during a walk, so a node made in the middle of one counts as not yet
  // listed.
  seen_.push_back(0);
  access_checked_.push_back(false);
  return place->second;
}

// Answers are remembered per kind, since the same string can lead to different files under
// different extensions. For an include, "a" gives the forms a.inc, a.INC, a, while "a.inc" gives
// a.inc, a.inc.inc, a.inc.INC.
int DependencyFinder::find(const std::string& name, FileKind kind) {
  std::unordered_map<std::string, int>& found = found_[static_cast<int>(kind)];
  const auto known = found.find(name);
  if (known != found.end()) return known->second;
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
      // Folder 0 is the current folder, where the form is used unprefixed; folder k is library_[k
      // - 1].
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
        // Set before the type is looked at, so a directory or FIFO of that name also ends the
        // search, with the result left at -1.
        done = true;
        if (facts.regular) result = node_at(path, facts);
      }
      if (done) break;
    }
  }
  // Failures are stored as well, so a missing file costs its status calls only once a run.
  found.emplace(name, result);
  return result;
}

bool scan_strings(const std::string& name, FileReading& reading,
                  const std::function<bool(SceneString)>& found, int& error) {
  std::uint64_t size = 0;
  const int fd = reading.open_regular(name, &size);
  if (fd < 0) {
    error = errno;
    return false;
  }
  bool wanted = true;
  StringScanner scanner([&](SceneString string) {
    // One piece can hold several strings, so the scanner may hand over more after `found` has
    // refused one; those are dropped here, and later pieces are not scanned.
    if (wanted) wanted = found(std::move(string));
  });
  const bool read = reading.read_pieces(
      fd,
      [&](std::string_view piece) {
        if (wanted) scanner.feed(piece);
      },
      size);
  // Taken before finish(), which may still hand over a string and so run code that changes errno.
  // The value means something only when false is returned.
  error = errno;
  scanner.finish();
  return read;
}

ReadStrings read_strings(const std::string& name, FileReading& reading) {
  ReadStrings ahead;
  std::size_t bytes = 0;
  ahead.read = true;
  const bool read = scan_strings(
      name, reading,
      [&](SceneString string) {
        // Counts each record as well as its name, so a great many short names reach the limit too.
        bytes += string.name.size() + sizeof string;
        if (bytes > strings_read_ahead) {
          ahead.read = false;
          return false;
        }
        ahead.strings.push_back(std::move(string));
        return true;
      },
      ahead.error);
  // Over the limit the partial list is thrown away, and `read` false makes content_of scan the
  // file itself.
  if (!ahead.read) return ReadStrings();
  // scan_strings leaves whatever errno held even after a good read, and content_of would warn
  // about any value but 0.
  if (read) ahead.error = 0;
  return ahead;
}

int DependencyFinder::content_of(int id, const ReadStrings* ahead) {
  Node* node = &nodes_[static_cast<std::size_t>(id)];
  if (node->content >= 0) return node->content;
  const FileIdentity identity{node->facts.device, node->facts.inode, {}};
  // Two names for one file, such as a link and its target, are separate nodes but share one
  // content.
  const auto known = content_by_inode_.find(identity);
  if (known != content_by_inode_.end()) {
    node->content = known->second;
    return node->content;
  }
  const int content = static_cast<int>(contents_.size());
  contents_.emplace_back();
  // Recorded before the read, so a file that cannot be read is not tried again; it keeps the
  // references found before the error.
  content_by_inode_.emplace(identity, content);
  node->content = content;
  const std::string name = node->name;  // nodes_ grows while it is read
  std::vector<Reference> references;
  const auto add = [&](const SceneString& string) {
    // May add nodes and so move nodes_, after which `node` must not be used.
    const int found = find(string.name, string.kind);
    if (found >= 0) {
      references.push_back({found, string.kind == FileKind::include});
    }
    return true;
  };
  if (ahead && ahead->read) {
    for (const SceneString& string : ahead->strings) add(string);
    if (ahead->error != 0) reading_.warn(name, ahead->error);
  } else {
    int error = 0;
    if (!scan_strings(name, reading_, add, error)) reading_.warn(name, error);
  }
  contents_[static_cast<std::size_t>(content)] = std::move(references);
  return content;
}

void DependencyFinder::dependencies(int scene_node, std::vector<int>& out,
                                    const ReadStrings* ahead) {
  out.clear();
  // A new mark makes all earlier marks stale without clearing seen_ for each frame. Only when the
  // counter wraps to 0 are the old marks wiped, as they could otherwise match again.
  if (++frame_mark_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    frame_mark_ = 1;
  }
  // Depth first, each include's files right after it: a stack of the files
  // being read and the next reference of each.
  stack_.clear();
  // Marked at the start, so an include that leads back to the scene's own node is skipped.
  seen_[static_cast<std::size_t>(scene_node)] = frame_mark_;
  out.push_back(scene_node);
  stack_.emplace_back(content_of(scene_node, ahead), 0);
  while (!stack_.empty()) {
    auto& [content, next] = stack_.back();
    const std::vector<Reference>& references =
        contents_[static_cast<std::size_t>(content)];
    if (next == references.size()) {
      stack_.pop_back();
      continue;
    }
    // Copied, and `next` advanced, before content_of and emplace_back, which can move contents_
    // and stack_ and leave the references above dangling.
    const Reference reference = references[next++];
    const std::size_t node = static_cast<std::size_t>(reference.node);
    if (seen_[node] == frame_mark_) continue;
    seen_[node] = frame_mark_;
    out.push_back(reference.node);
    if (reference.include) {
      const int included = content_of(reference.node, nullptr);
      // Pushed on top, so the include's files come before the rest of its parent's: a scene naming
      // a.inc and b.png, with a.inc naming c.png, gives scene, a.inc, c.png, b.png.
      stack_.emplace_back(included, 0);
    } else if (!access_checked_[node]) {
      // A file that is not read is told once when it could not be.
      access_checked_[node] = true;
      if (::access(nodes_[node].name.c_str(), R_OK) != 0) {
        reading_.warn(nodes_[node].name, errno);
      }
    }
  }
}

}  // namespace korvel
