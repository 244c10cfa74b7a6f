// Log lines on the process's standard error, one line each, never mixed into a report.
#pragma once

#include "base/system/log_sink.h"

namespace platform {

class StandardErrorLogSink : public LogSink {
 public:
  void writeLine(std::string_view line) override;
};

}  // namespace platform
