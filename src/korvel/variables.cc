#include "korvel/variables.h"

#include <ostream>

#include "korvel/status.h"

namespace korvel {

std::string_view reference_name(std::string_view data, std::size_t open,
                                std::size_t close) {
  std::size_t length = close - open - 1;
  return data.substr(open + 1,
                     length < max_name_length ? length : max_name_length);
}

std::size_t quick_scan(const SceneSyntax& syntax, std::string_view data,
                       std::ostream& out) {
  long long marks = count_marks(syntax, data);
  if (marks < 2) {
    end_run_in_data(Status::ok,
                    "No variables or one REPLACE MARK found from "
                    "data-file...Terminating...\n");
  }
  out << format("%lld Variables found from data-file after quick scan...\n",
                marks / 2);
  return static_cast<std::size_t>(marks / 2);
}

VariableTable collect_variables(const SceneSyntax& syntax,
                                std::string_view data, std::ostream& out,
                                std::size_t expected) {
  VariableTable variables;
  // A speed trick (its gain is in the README's Performance section): room
  // set aside once, as the references' record and the names grown by
  // doubling cost a copy of each and fresh pages at every step.
  variables.reserve(expected);
  // A speed trick (its gain is in the README's Performance section): the
  // references are looked up a batch at a time, the index slot of each
  // name being fetched into the cache while the ones before it are found,
  // as the slot a name needs is seldom in the cache.
  constexpr std::size_t batch_size = 16;
  struct Pending {
    std::size_t open, close;
    std::uint64_t hash;
  };
  Pending batch[batch_size];
  std::size_t pending = 0;
  const auto look_up = [&] {
    for (std::size_t k = 0; k < pending; ++k) {
      const Pending& p = batch[k];
      const std::size_t count = variables.var_count();
      const std::size_t v =
          variables.variable_of(reference_name(data, p.open, p.close), p.hash);
      if (v == count && p.close - p.open - 1 > max_name_length) {
        variables.keep_whole_name(
            v, data.substr(p.open + 1, p.close - p.open - 1));
      }
      variables.add_reference({p.open, p.close, v});
    }
    pending = 0;
  };
  for_each_reference(syntax, data, [&](std::size_t open, std::size_t close) {
    const std::uint64_t hash =
        VariableTable::hash_of(reference_name(data, open, close));
    variables.prefetch(hash);
    batch[pending++] = {open, close, hash};
    if (pending == batch_size) look_up();
  });
  look_up();
  out << format(
      "%zu real variables found from data-file (duplicates not "
      "included)\n",
      variables.var_count());
  return variables;
}

}  // namespace korvel
