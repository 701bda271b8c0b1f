/*
 * Turns the text of a manifest into rows of a frame number and an unescaped scene name.
 * read_frame_manifest loads the file and hands its bytes to parse_frame_manifest, which runs a
 * ManifestParser over them. The parser works on views into that text: a line is cut off, split at
 * its tabs and checked, and only then is its scene unescaped into a string the row owns. Because
 * the pieces still point into the text, a fault can turn a pointer back into an offset and so into
 * a place. The first fault found ends the run, so a caller gets all rows or none.
 */
#include "status/frame_manifest.h"

#include <cstring>
#include <optional>
#include <unordered_map>

#include "common/input_file.h"
#include "common/manifest_fields.h"
#include "common/source_position.h"
#include "common/text.h"
#include "status/status.h"

namespace korvel {

namespace {

// The longest piece of the file that a message quotes.
constexpr std::size_t quoted_bytes = 40;

constexpr std::int64_t largest_frame = 2147483647;

// Reads one manifest, a line at a time; every fault ends the run at its
// place.
class ManifestParser {
 public:
  // Keeps views, not copies, so the text and the name have to outlive the parser.
  ManifestParser(std::string_view text, std::string_view name)
      : text_(text), name_(name) {}

  std::vector<ManifestRow> rows() {
    // This test comes first because an empty view may hold a null pointer, which memchr below must
    // not be given.
    if (text_.empty()) {
      fault(0,
            "the file is empty: a manifest begins with a header 'frame', "
            "'scene', ...");
    }
    // Searches the whole text before any row is read, so a NUL in the last line is reported ahead
    // of a malformed second line.
    if (const void* nul = std::memchr(text_.data(), '\0', text_.size())) {
      fault(static_cast<const char*>(nul) - text_.data(),
            "a NUL byte: a manifest is text");
    }
    std::size_t start = 0;
    const std::vector<std::string_view> header = fields(next_line(start));
    if (header.size() < 2 || header[0] != "frame" || header[1] != "scene") {
      std::size_t first = 0;
      fault(0,
            "not a manifest: its header begins with 'frame\\tscene', "
            "not " +
                quoted(next_line(first), quoted_bytes));
    }
    check_escapes(header);
    std::vector<ManifestRow> rows;
    std::unordered_map<std::int64_t, long long> lines;  // frame -> its line
    long long line_number = 1;
    while (start < text_.size()) {
      ++line_number;
      const std::size_t line_start = start;
      const std::string_view line = next_line(start);
      const std::vector<std::string_view> row = fields(line);
      if (row.size() != header.size()) {
        // A short row is faulted at its end, a long one at its first surplus field: under a header
        // of 3 fields, a row of 5 is faulted at row[3].
        const std::size_t at =
            row.size() < header.size()
                ? line_start + line.size()
                : static_cast<std::size_t>(row[header.size()].data() -
                                           text_.data());
        fault(at,
              format("the row holds %zu field%s, the header %zu", row.size(),
                     row.size() == 1 ? "" : "s", header.size()));
      }
      check_escapes(row);
      const std::optional<std::int64_t> frame = frame_number(row[0]);
      if (!frame) {
        fault(line_start, quoted(row[0], quoted_bytes) +
                              " is not a frame "
                              "number");
      }
      // emplace leaves an existing entry alone, so on a repeat `first` still holds the earlier
      // row's line. The key is the number, not its spelling: 7 and 007 are the same frame.
      const auto [first, added] = lines.emplace(*frame, line_number);
      if (!added) {
        fault(line_start,
              format("frame %lld again, first on line %lld",
                     static_cast<long long>(*frame), first->second));
      }
      if (row[1].empty()) {
        fault(static_cast<std::size_t>(row[1].data() - text_.data()),
              "the scene field is empty");
      }
      // The result is dereferenced without a test, which relies on check_escapes having passed
      // this row.
      rows.push_back({*frame, *read_manifest_field(row[1])});
    }
    return rows;
  }

 private:
  // The line that begins at `start`, without its line end; moves `start`
  // past it.
  std::string_view next_line(std::size_t& start) const {
    const std::size_t end = text_.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    const std::string_view line = text_.substr(start, stop - start);
    start = end == std::string_view::npos ? text_.size() : end + 1;
    return line;
  }

  // Splits at each tab and keeps empty fields, so the result holds at least one field, even for an
  // empty line.
  static std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
      const std::size_t tab = line.find('\t');
      fields.push_back(line.substr(0, tab));
      if (tab == std::string_view::npos) return fields;
      line.remove_prefix(tab + 1);
    }
  }

  // Ends the run at the first backslash of `fields` that begins no escape
  // of a manifest.
  void check_escapes(const std::vector<std::string_view>& fields) const {
    for (std::string_view field : fields) {
      for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') continue;
        const bool known = i + 1 < field.size() &&
                           (field[i + 1] == 't' || field[i + 1] == 'n' ||
                            field[i + 1] == '\\');
        if (!known) {
          fault(static_cast<std::size_t>(field.data() + i - text_.data()),
                quoted(field.substr(i, 2)) +
                    " is no escape of a manifest (\\t, \\n or \\\\)");
        }
        // Steps over the escaped character, so that the second of two backslashes is not taken for
        // the start of another escape.
        ++i;
      }
    }
  }

  static std::optional<std::int64_t> frame_number(std::string_view field) {
    if (field.empty()) return std::nullopt;
    std::int64_t number = 0;
    for (char c : field) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
      // Tested after each digit, so `number` cannot pass 21474836479 and a field of any length
      // cannot overflow it.
      if (number > largest_frame) return std::nullopt;
    }
    if (number == 0) return std::nullopt;
    return number;
  }

  [[noreturn]] void fault(std::size_t offset, const std::string& what) const {
    end_run(StatusCode::fault, position_line("korvel-status", name_,
                                             position_at(text_, offset), what));
  }

  std::string_view text_;
  std::string_view name_;
};

}  // namespace

std::vector<ManifestRow> parse_frame_manifest(std::string_view text,
                                              std::string_view name) {
  return ManifestParser(text, name).rows();
}

std::vector<ManifestRow> read_frame_manifest(const std::string& name) {
  int error = 0;
  const std::optional<InputFile> file = read_whole_file(name, &error);
  if (!file) {
    end_run(StatusCode::fault, file_error_line(name, error, "korvel-status"));
  }
  // The rows own their scene names, so they stay valid when the file's bytes go away at this
  // return.
  return parse_frame_manifest(file->bytes, name);
}

}  // namespace korvel
