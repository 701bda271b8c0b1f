#include "variables.h"

#include <ostream>

#include "run_end.h"

namespace {

std::string folded(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::optional<std::size_t> VariableTable::find_variable(
    std::string_view name) const {
  auto hit = index_.find(folded(name));
  if (hit == index_.end()) return std::nullopt;
  return hit->second;
}

bool VariableTable::add_variable(std::string_view name) {
  if (!index_.emplace(folded(name), names_.size()).second) return false;
  names_.emplace_back(name);
  return true;
}

std::string_view reference_name(std::string_view data, std::size_t open,
                                std::size_t close) {
  std::size_t length = close - open - 1;
  return data.substr(open + 1,
                     length < max_name_length ? length : max_name_length);
}

void quick_scan(const SceneSyntax& syntax, std::string_view data,
                std::ostream& out) {
  long long marks = count_marks(syntax, data);
  if (marks < 2) {
    end_run_in_data(Status::ok,
                    "No variables or one REPLACE MARK found from "
                    "data-file...Terminating...\n");
  }
  out << format("%lld Variables found from data-file after quick scan...\n",
                marks / 2);
}

VariableTable collect_variables(const SceneSyntax& syntax,
                                std::string_view data, std::ostream& out) {
  VariableTable variables;
  for_each_reference(syntax, data, [&](std::size_t open, std::size_t close) {
    variables.add_variable(reference_name(data, open, close));
  });
  out << format(
      "%zu real variables found from data-file (duplicates not "
      "included)\n",
      variables.var_count());
  return variables;
}
