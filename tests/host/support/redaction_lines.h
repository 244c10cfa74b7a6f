// The redactor's tests on single lines: a line as a fresh redactor leaves it, the rows of a
// table of lines and what each must become, and the check that look-alikes stay as they are.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "base/text/utf8.h"
#include "host/redaction/redactor.h"

namespace qztest {

// `line` (UTF-8) as a new redactor for `machine` leaves it.
inline std::string redactedLine(std::string_view line, const platform::MachineIdentity& machine) {
  redact::Redactor redactor(machine);
  std::u16string text = *platform::decodeUtf8Strict(line);
  redactor.redact(text);
  return platform::encodeUtf8Lossy(text);
}

// One row of a table of lines: the case's name in the test's name, the line, and what the
// redactor must make of it.
struct RedactionCase {
  const char* name;
  const char* input;
  const char* expected;
};

// The name a parameterised test gives a row: its own.
inline std::string redactionCaseName(const testing::TestParamInfo<RedactionCase>& info) {
  return info.param.name;
}

// Each line comes out of a new redactor for `machine` as it went in.
inline void expectLinesKept(std::span<const char* const> lines,
                            const platform::MachineIdentity& machine) {
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(redactedLine(line, machine), line);
  }
}

}  // namespace qztest
