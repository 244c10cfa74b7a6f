// The one line of a configuration problem, made visible: a file name or a parser's message
// may hold any bytes, and the line goes to standard error.
#include "base/config/config_problem.h"

#include "base/text/visible_controls.h"

namespace config {

std::string ConfigProblem::text() const {
  std::string out = platform::visibleName(file);
  if (line != 0) {
    out += ':';
    out += std::to_string(line);
  }
  out += ": ";
  out += platform::visibleName(what);
  return out;
}

}  // namespace config
