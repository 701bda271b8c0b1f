// dependencies: the files a frame's image is made from, found as POV-Ray
// 3.7 finds them. The scene file comes first; then each regular file that
// a double-quoted string of the scene names (scene_strings.h), in the
// file's order, and after each include file the files that its own strings
// name, depth first, as POV-Ray reads them. Every file is read at most once
// a run, however many frames share it (by device and inode, whatever name
// leads to it), and a circle of includes is followed once. FIFOs, folders
// and devices are never opened and are no dependency.
//
// A string is looked for as POV-Ray looks for it: in the current folder,
// then in each library folder in turn (+L, --library), an absolute name in
// no library. When the string's kind has extensions (.inc and .INC for an
// include, .png and .PNG for a PNG, ...), a name that ends in one of them
// is tried as it is first and then with each extension added, any other
// name with each extension added first and then as it is; each form in
// every folder before the next form. The first name that is there is the
// file POV-Ray opens: a regular file is a dependency, anything else ends
// the search with none.
#ifndef KORVEL_STATUS_DEPENDENCIES_H_
#define KORVEL_STATUS_DEPENDENCIES_H_

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/name_walk.h"
#include "status/scene_strings.h"

namespace korvel {

// What a status call on a name found, links followed.
struct FileFacts {
  int error = 0;  // the errno of the status call; 0 when the name is there
  bool regular = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  struct timespec mtime {};
};

// Returns the status of `name`.
FileFacts file_facts(const std::string& name);

// Whether `a` was modified before `b`.
bool older(const struct timespec& a, const struct timespec& b);

// Called with the name of every file the run opens for reading, as it opens
// it. Tests count the opens through it.
using OpenHook = std::function<void(const std::string& name)>;

// How the run reads its files: each open told to the hook, each file that
// cannot be read told once on standard error. Safe to use from several
// threads at once but for read_pieces, which one thread calls.
class FileReading {
 public:
  FileReading(std::ostream& err, OpenHook hook)
      : err_(err), hook_(std::move(hook)) {}

  // Opens `name` for reading, when it is a regular file: never a FIFO or a
  // device, which would give what it holds to no one else. Returns the
  // descriptor, or -1 with errno (ENOTSUP for a file that is not regular);
  // sets `*size` to the file's size.
  int open_regular(const std::string& name, std::uint64_t* size = nullptr);

  // Opens `name`, whose status was just seen to be a regular file's, for
  // reads at offsets of at most a known length: without looking at it again,
  // which spares a status call for each image. Should a FIFO or a device
  // have come to stand at the name since, the open does not wait and those
  // reads take nothing from it. Returns the descriptor, or -1 with errno.
  int open_seen(const std::string& name);

  // Reads the file `fd`, of `size` bytes when open_regular told so, to its
  // end a piece at a time, and closes it. May run on several threads. A regular
  // file is read up to the size that open_regular saw, which spares the read
  // that would find its end; korvel replaces a file by renaming a new one over
  // it, never by writing more into it. False, with errno, on a read error.
  bool read_pieces(int fd, const std::function<void(std::string_view)>& use,
                   std::uint64_t size = UINT64_MAX);

  // Writes "korvel-status: NAME: REASON" to standard error, once a run for
  // each name.
  void warn(const std::string& name, int error);

 private:
  std::ostream& err_;
  OpenHook hook_;
  std::mutex lock_;  // of the hook, the warnings and warned_
  std::unordered_set<std::string> warned_;
};

// Reads the strings of the file `name`, opened by `reading`, handing each to
// `found` until it returns false. False, with `error`, when the file cannot
// be opened or read (the strings before a read error are handed over).
bool scan_strings(const std::string& name, FileReading& reading,
                  const std::function<bool(SceneString)>& found, int& error);

// The strings of a scene file read ahead of its frame's turn, on another
// thread: at most this many bytes of them, names and records.
inline constexpr std::size_t strings_read_ahead = 1 << 20;

// A file's strings read ahead, or `read` false when they are not (a file
// whose strings outgrow strings_read_ahead is read again in its turn).
struct ReadStrings {
  bool read = false;
  int error = 0;  // why the file could not be read whole, or 0
  std::vector<SceneString> strings;
};

// Reads the strings of `name` ahead. May run on several threads.
ReadStrings read_strings(const std::string& name, FileReading& reading);

// The dependencies of the run's frames, each file looked at and read once.
class DependencyFinder {
 public:
  // A file of the run, by the name it was found under.
  struct Node {
    std::string name;
    FileFacts facts;
    int content = -1;  // its strings' files, once read (include or scene)
  };

  DependencyFinder(std::vector<std::string> library, FileReading& reading)
      : library_(std::move(library)), reading_(reading) {}

  // The node of the scene file `scene`, named as it is (no library),
  // whatever stands there: `facts` says what.
  int scene_node(const std::string& scene, const FileFacts& facts);

  // Puts into `out` the nodes of the dependencies of the scene at
  // `scene_node`, a regular file: the scene, then the files its strings
  // name, each include's own after it, each once. The scene's strings come
  // from `ahead` when it read them and the scene was not read before.
  void dependencies(int scene_node, std::vector<int>& out,
                    const ReadStrings* ahead = nullptr);

  const Node& node(int id) const {
    return nodes_[static_cast<std::size_t>(id)];
  }

  // The node of the file that `name`, a string of kind `kind`, names, or -1
  // when there is none or it is not a regular file. Tests use it.
  int find(const std::string& name, FileKind kind);

 private:
  // A file that a string of a read file names.
  struct Reference {
    int node;
    bool include;
  };

  int node_at(const std::string& name, const FileFacts& facts);
  // The references of the node's file, read at the first call (from
  // `ahead`, when given and read).
  int content_of(int id, const ReadStrings* ahead);

  std::vector<std::string> library_;
  FileReading& reading_;
  std::vector<Node> nodes_;
  std::unordered_map<std::string, int> node_by_name_;
  // For each kind, by the string: the node found, or -1.
  std::unordered_map<std::string, int> found_[kind_count];
  std::vector<std::vector<Reference>> contents_;
  // The content read from a file, by its device and inode.
  std::unordered_map<FileIdentity, int, FileIdentityHash> content_by_inode_;
  // Marks of the nodes already put into a frame's list.
  std::vector<std::uint32_t> seen_;
  std::uint32_t frame_mark_ = 0;
  // Whether a node that is never read was looked at for reading.
  std::vector<bool> access_checked_;
  // The files being read in dependencies() and the next reference of each.
  std::vector<std::pair<int, std::size_t>> stack_;
};

}  // namespace korvel

#endif  // KORVEL_STATUS_DEPENDENCIES_H_
