// The platform's logging facility: where the system's one log line goes.
#pragma once

#include <string_view>

namespace platform {

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void writeLine(std::string_view line) = 0;
};

}  // namespace platform
