// output_template: the grammar of an output-name template, the name of a
// numbered file (a scene, a frame's image or log, a text column of frame
// names): the text before one number field, the number, then the text
// after it, nothing cut or added.
#ifndef KORVEL_COMMON_OUTPUT_TEMPLATE_H_
#define KORVEL_COMMON_OUTPUT_TEMPLATE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// A template read by read_output_template.
struct OutputTemplate {
  std::string before_number;  // the template's text before its number field
  std::string after_number;   // and after it
  // The number is zero-padded to this many digits (0: none); -1 pads it to
  // the width the caller gives.
  int number_width = 0;
};

// Reads TEMPLATE into `name`: one number field, "%d" or "%0Nd" with N from
// 1 to 9; "%%" stands for one '%'; every other byte is kept. Returns false,
// leaving `name` as it was, for a template with no number field, two of
// them or any other '%' sequence.
bool read_output_template(std::string_view text, OutputTemplate& name);

// Returns the name that `name` gives number `number`; a number_width of -1
// pads it with zeros to `default_width` digits.
std::string numbered_name(const OutputTemplate& name, std::int64_t number,
                          int default_width = 0);

// Where the last extension of `name` begins: its last '.' in the last path
// component, unless that '.' is the component's first byte; name.size()
// when it has none.
std::size_t extension_start(std::string_view name);

}  // namespace korvel

#endif  // KORVEL_COMMON_OUTPUT_TEMPLATE_H_
