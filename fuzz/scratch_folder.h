// A temporary folder made once per process, in which a fuzzer runs each
// input: Visit makes it the current folder and, when it ends, empties it and
// goes back, so that the fuzzer's own relative paths keep working. The
// folder is removed when the process exits.
#ifndef KORVEL_FUZZ_SCRATCH_FOLDER_H_
#define KORVEL_FUZZ_SCRATCH_FOLDER_H_

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvel-fuzz-XXXXXX")
            .string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  class Visit {
   public:
    explicit Visit(const ScratchFolder& folder)
        : folder_(folder), previous_(::open(".", O_RDONLY | O_DIRECTORY)) {
      if (previous_ < 0 || ::chdir(folder.path_.c_str()) != 0) std::abort();
    }
    ~Visit() {
      for (const auto& entry :
           std::filesystem::directory_iterator(folder_.path_)) {
        std::filesystem::remove_all(entry.path());
      }
      if (::fchdir(previous_) != 0) std::abort();
      ::close(previous_);
    }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;

   private:
    const ScratchFolder& folder_;
    int previous_;
  };

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

#endif  // KORVEL_FUZZ_SCRATCH_FOLDER_H_
