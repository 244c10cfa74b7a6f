// One problem in a configuration file, in the one form every reader of settings writes:
// "FILE:LINE: what is wrong", a single line whatever bytes the file's name or text hold.
#pragma once

#include <cstddef>
#include <string>

namespace config {

struct ConfigProblem {
  std::string file;      // the path as the reader was given it, bytes of any kind
  std::size_t line = 0;  // from 1; 0 when the problem is the file's as a whole
  std::string what;

  // "FILE:LINE: what" ("FILE: what" for the file as a whole), each control and each byte
  // that is not UTF-8 escaped, so the line can go to a terminal and stays one line.
  std::string text() const;

  friend bool operator==(const ConfigProblem&, const ConfigProblem&) = default;
};

}  // namespace config
