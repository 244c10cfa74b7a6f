// strerror's text for the C locale's messages, which the programs never change.
#include "base/errors/errno_text.h"

#include <cstring>

namespace qz {

std::string errnoText(std::string_view what, int error) {
  std::string text(what);
  text += ": ";
  text += std::strerror(error);
  return text;
}

}  // namespace qz
