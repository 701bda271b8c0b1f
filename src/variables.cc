#include "variables.h"

#include <ostream>

#include "data_buffer.h"

namespace {

std::string folded(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

}  // namespace

void quick_scan(const RunContext& ctx, std::string_view data,
                std::ostream& out) {
  long long marks = 0;
  std::size_t i = next_mark_or_comment(ctx, data, 0);
  while (i < data.size()) {
    if (std::size_t length = comment_length_at(ctx, data, i)) {
      i += length;
    } else {
      if (data[i] == '#') ++marks;
      ++i;
    }
    i = next_mark_or_comment(ctx, data, i);
  }
  if (marks < 2) {
    end_run(0,
            "No variables or one REPLACE MARK found from "
            "data-file...Terminating...\n");
  }
  out << format("%lld Variables found from data-file after quick scan...\n",
                marks / 2);
}

void for_each_reference(
    const RunContext& ctx, std::string_view data,
    const std::function<void(std::size_t open, std::size_t close)>&
        on_reference) {
  std::size_t i = next_mark_or_comment(ctx, data, 0);
  while (i < data.size()) {
    if (std::size_t length = comment_length_at(ctx, data, i)) {
      i += length;
    } else if (data[i] == '#') {
      if (i + 1 < data.size() && data[i + 1] == '#') {
        end_run(8, "Variables must have name! Terminating...\n");
      }
      std::size_t close = data.find('#', i + 1);
      if (close == std::string_view::npos) {
        end_run(8, "REPLACE MARK without a partner! Terminating...\n");
      }
      on_reference(i, close);
      i = close + 1;
    } else {
      ++i;
    }
    i = next_mark_or_comment(ctx, data, i);
  }
}

std::string_view reference_name(std::string_view data, std::size_t open,
                                std::size_t close) {
  std::size_t length = close - open - 1;
  return data.substr(open + 1,
                     length < max_name_length ? length : max_name_length);
}

void collect_variables(const RunContext& ctx, std::string_view data,
                       VariableTable& variables, std::ostream& out) {
  for_each_reference(ctx, data, [&](std::size_t open, std::size_t close) {
    add_variable(variables, reference_name(data, open, close));
  });
  out << format("%zu real variables found from data-file (duplicates not "
                "included)\n",
                variables.var_count());
}

std::optional<std::size_t> find_variable(const VariableTable& variables,
                                         std::string_view name) {
  auto hit = variables.index.find(folded(name));
  if (hit == variables.index.end()) return std::nullopt;
  return hit->second;
}

bool add_variable(VariableTable& variables, std::string_view name) {
  auto [slot, added] =
      variables.index.emplace(folded(name), variables.names.size());
  if (added) variables.names.emplace_back(name);
  return added;
}
