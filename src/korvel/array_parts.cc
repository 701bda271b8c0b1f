#include "korvel/array_parts.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "common/buffered_input.h"
#include "common/cpus.h"
#include "common/number_syntax.h"

namespace korvel {

namespace {

// Zero bytes after those read, so that a value's reading may look
// short_value_room bytes ahead at the file's end.
constexpr std::size_t padding = 64;

static_assert(padding >= short_value_room);

bool is_blank(char c) {
  return c != '\n' && is_space(static_cast<unsigned char>(c));
}

// The bytes of the file from one offset on, as many as a window holds.
class Window {
 public:
  Window(int fd, std::size_t file_size, std::vector<char>& buffer)
      : fd_(fd),
        file_end_(file_size),
        buffer_(buffer),
        size_(buffer.size() - padding) {}

  // The end of the bytes read, at most the file's end.
  std::size_t end() const { return base_ + length_; }
  // Whether end() is the end of the file.
  bool at_file_end() const { return end() >= file_end_; }
  // The byte at `offset`, which lies between the window's start and end().
  const char* at(std::size_t offset) const {
    return buffer_.data() + (offset - base_);
  }
  // Makes the `need` bytes from `offset` readable, or every byte up to the
  // file's end. Returns false when the file cannot be read.
  bool keep(std::size_t offset, std::size_t need) {
    if (offset >= base_ && (offset + need <= end() || at_file_end())) {
      return true;
    }
    return fill(offset);
  }

 private:
  // Reads the window from `offset` on; a file that ends early ends there.
  bool fill(std::size_t offset) {
    base_ = offset;
    length_ = 0;
    const std::size_t wanted = std::min(size_, file_end_ - offset);
    while (length_ < wanted) {
      const ssize_t got =
          ::pread(fd_, buffer_.data() + length_, wanted - length_,
                  static_cast<off_t>(offset + length_));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      if (got == 0) {
        file_end_ = offset + length_;
        break;
      }
      length_ += static_cast<std::size_t>(got);
    }
    std::memset(buffer_.data() + length_, 0, padding);
    return true;
  }

  const int fd_;
  std::size_t file_end_;
  std::vector<char>& buffer_;
  const std::size_t size_;
  std::size_t base_ = 0;
  std::size_t length_ = 0;
};

}  // namespace

ArrayParts::ArrayParts(int fd, std::size_t file_size, int threads,
                       const PartLayout& layout)
    : fd_(fd),
      file_size_(file_size),
      layout_(layout),
      part_count_((file_size + layout.part_size - 1) / layout.part_size),
      slot_count_(static_cast<std::size_t>(std::max(threads, 1)) *
                  std::max<std::size_t>(layout.parts_ahead, 1)),
      slots_(new Slot[slot_count_]) {
  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  ::pthread_attr_setstacksize(&attributes, helper_stack);
  threads_.reserve(static_cast<std::size_t>(std::max(threads, 0)));
  {
    const HelpersStartQuiet quiet;
    for (int k = 0; k < threads; ++k) {
      pthread_t thread;
      // No more threads to be had: those made do the parts.
      if (::pthread_create(&thread, &attributes, start_helper, this) != 0) {
        break;
      }
      threads_.push_back(thread);
    }
  }
  ::pthread_attr_destroy(&attributes);
}

ArrayParts::~ArrayParts() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (pthread_t thread : threads_) ::pthread_join(thread, nullptr);
}

void ArrayParts::come_to(std::size_t part) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    first_kept_ = part;
    next_part_ = std::max(next_part_, part);
  }
  changed_.notify_all();
}

const PartLines& ArrayParts::lines_of(std::size_t part) {
  static const PartLines none;
  if (part >= part_count_) return none;
  come_to(part);
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return parsed(part) != nullptr; });
  return *parsed(part);
}

void* ArrayParts::start_helper(void* parts) {
  static_cast<ArrayParts*>(parts)->run_helper();
  return nullptr;
}

void ArrayParts::run_helper() {
  std::vector<char> window;
  try {
    window.resize(layout_.window_size + padding);
  } catch (const std::bad_alloc&) {
    return;  // no memory for a window: the other helpers and the reader
  }
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] {
      return stop_ || (next_part_ < part_count_ &&
                       next_part_ < first_kept_ + slot_count_ &&
                       !slots_[next_part_ % slot_count_].busy);
    });
    if (stop_) return;
    const std::size_t part = next_part_++;
    Slot& slot = slots_[part % slot_count_];
    slot.busy = true;
    slot.parsed.store(no_part, std::memory_order_relaxed);
    lock.unlock();
    try {
      parse(part, slot.lines, window);
    } catch (const std::bad_alloc&) {
      slot.lines.lines.clear();
    }
    lock.lock();
    slot.busy = false;
    slot.parsed.store(part, std::memory_order_release);
    changed_.notify_all();
  }
}

void ArrayParts::parse(std::size_t part, PartLines& lines,
                       std::vector<char>& buffer) {
  lines.lines.clear();
  lines.values.clear();
  lines.lines.reserve(layout_.most_kept / sizeof(PlainLine));
  lines.values.reserve(layout_.most_kept / sizeof(float));
  Window window(fd_, file_size_, buffer);
  const std::size_t begin = part * layout_.part_size;
  const std::size_t end = std::min(begin + layout_.part_size, file_size_);
  // The part's first line starts after the first line end from the byte
  // before it on.
  std::size_t at = begin;
  if (part > 0) {
    at = begin - 1;
    for (;;) {
      if (at + 1 >= end || !window.keep(at, 1) || at >= window.end()) return;
      const char* from = window.at(at);
      const std::size_t length = std::min(window.end(), end - 1) - at;
      const void* line_end = std::memchr(from, '\n', length);
      if (line_end) {
        at += static_cast<std::size_t>(static_cast<const char*>(line_end) -
                                       from) +
              1;
        break;
      }
      at += length;
    }
  }
  std::size_t kept = 0;  // bytes of lines and values
  while (at < end && !stop_ && part >= first_kept_) {
    const std::size_t values_begin = lines.values.size();
    std::size_t first = 0;
    std::uint32_t count = 0;
    bool plain = true;
    std::size_t p = at;
    for (;;) {
      if (!window.keep(p, short_value_room)) {
        lines.values.resize(values_begin);
        return;
      }
      const char* c = window.at(p);
      const char* const limit = window.at(window.end());
      if (c == limit) {  // a last line without its line end
        lines.values.resize(values_begin);
        return;
      }
      if (!plain) {
        const void* line_end =
            std::memchr(c, '\n', static_cast<std::size_t>(limit - c));
        if (!line_end) {
          if (stop_ || part < first_kept_) {
            lines.values.resize(values_begin);
            return;
          }
          p = window.end();
          continue;
        }
        p += static_cast<std::size_t>(static_cast<const char*>(line_end) - c) +
             1;
        break;
      }
      if (is_blank(*c)) {
        while (c != limit && is_blank(*c)) ++c;
        p = window.end() - static_cast<std::size_t>(limit - c);
        continue;
      }
      if (*c == '\n') {
        ++p;
        break;
      }
      float value;
      const std::size_t length = read_signed_short_value(c, value);
      if (length == 0) {
        plain = false;
        continue;
      }
      if (kept + (count + 1) * sizeof(float) + sizeof(PlainLine) >
          layout_.most_kept) {
        lines.values.resize(values_begin);
        return;  // the rest of the part is the reader's
      }
      if (count == 0) first = p;
      lines.values.push_back(value);
      ++count;
      p += length;
    }
    if (plain && count > 0) {
      lines.lines.push_back(
          {first, p, static_cast<std::uint32_t>(values_begin), count});
      kept += count * sizeof(float) + sizeof(PlainLine);
    } else {
      lines.values.resize(values_begin);
    }
    at = p;
  }
}

}  // namespace korvel
