/*
 * Works out the expected outputs straight from a Workload. A scene text is one pass over w.data
 * that copies comments as they stand and puts a value's text in place of each reference, while the
 * script text repeats w.script for scenes 1 to scene_count. The functions only read the workload
 * and keep nothing between calls, so they can be called in any order.
 */
#include "reference.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>

std::string reference_value_text(float value) {
  // glibc prints the exact binary value: a float's expansion ends within
  // 150 decimals.
  char exact[400];
  std::snprintf(exact, sizeof exact, "%.160f", static_cast<double>(value));
  std::string digits = exact[0] == '-' ? exact + 1 : exact;
  std::size_t point = digits.find('.');
  // The digits are exact, so the fourth decimal alone decides: 0.0625 is cut to 0.062 and goes up
  // to 0.063.
  bool round_up = digits[point + 4] >= '5';
  digits.resize(point + 4);
  for (std::size_t k = digits.size(); round_up && k-- > 0;) {
    if (digits[k] == '.') continue;
    if (digits[k] == '9') {
      digits[k] = '0';
    } else {
      ++digits[k];
      round_up = false;
    }
  }
  // A carry is left over only when every kept digit was 9: 9.99951171875 is cut to 9.999, turns
  // into 0.000 and becomes 10.000.
  if (round_up) digits.insert(digits.begin(), '1');
  // Negative zero is not below 0 and gives "0.000", while -0.0004 keeps its sign as "-0.000".
  return value < 0 ? "-" + digits : digits;
}

std::string reference_base_name(const Workload& w, std::int64_t scene) {
  std::string number = std::to_string(scene);
  // The name gives way to the number within eight characters: "frame" and 1000 make "fram1000".
  std::size_t keep = number.size() < 8 ? 8 - number.size() : 0;
  return w.output_name.substr(0, keep) + number;
}

std::string reference_scene_text(const Workload& w, std::int64_t scene) {
  std::unordered_map<std::string, float> value_of;
  for (std::size_t v = 0; v < w.variables.size(); ++v) {
    std::string name = w.variables[v];
    for (char& c : name) c = static_cast<char>(std::tolower(c));
    value_of[name] = w.values[v * w.scene_count + scene - 1];
  }
  const std::string& d = w.data;
  const std::string& start = w.comment_start;
  const std::string& end = w.comment_end;
  const bool pov = w.povray_comments;
  std::string text;
  bool in_string = false;
  std::size_t i = 0;
  while (i < d.size()) {
    if (pov && !in_string && d.compare(i, 2, "//") == 0) {
      std::size_t close = std::min(d.find_first_of("\n\r", i), d.size());
      text += d.substr(i, close - i);
      i = close;
    } else if (pov && !in_string && d.compare(i, 2, "/*") == 0) {
      std::size_t close = i + 2;
      for (int depth = 1; depth > 0;) {
        if (close + 1 >= d.size()) throw std::runtime_error("open comment");
        if (d.compare(close, 2, "*/") == 0) {
          --depth;
          close += 2;
        } else if (d.compare(close, 2, "/*") == 0) {
          ++depth;
          close += 2;
        } else {
          ++close;
        }
      }
      text += d.substr(i, close - i);
      i = close;
    } else if (!start.empty() && d.compare(i, start.size(), start) == 0) {
      std::size_t close = d.find(end, i) + end.size();
      text += d.substr(i, close - i);
      i = close;
    } else if (d[i] == '#') {
      std::size_t close = d.find('#', i + 1);
      std::string name =
          d.substr(i + 1, std::min<std::size_t>(close - i - 1, 19));
      for (char& c : name) c = static_cast<char>(std::tolower(c));
      auto hit = value_of.find(name);
      if (hit == value_of.end()) throw std::runtime_error("no value: " + name);
      text += reference_value_text(hit->second);
      i = close + 1;
    } else {
      // Copying the backslash here leaves the escaped character to the copy below, so an escaped
      // quote does not end the string.
      if (pov && in_string && d[i] == '\\' && i + 1 < d.size() &&
          (d[i + 1] == '"' || d[i + 1] == '\\')) {
        text += d[i++];
      } else if (pov && d[i] == '"') {
        in_string = !in_string;
      } else if (pov && (d[i] == '\n' || d[i] == '\r')) {
        // An unclosed quote lasts no longer than its line.
        in_string = false;
      }
      text += d[i++];
    }
  }
  return text;
}

std::string reference_new_script(const Workload& w) {
  std::string text;
  for (std::int64_t scene = 1; scene <= w.scene_count; ++scene) {
    for (char c : w.script) {
      if (c == '#') {
        text += reference_base_name(w, scene);
      } else {
        text += c;
      }
    }
  }
  return text;
}
