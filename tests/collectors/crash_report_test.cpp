// A crash report's fields up to its first binary one: never the encoded core dump, whatever
// its size, and a head cut short says so.
#include "collectors/crash_report.h"

#include <gtest/gtest.h>

namespace logs {
namespace {

TEST(CrashReportTest, FieldsBeforeTheFirstBinaryOne) {
  struct Case {
    const char* what;
    std::string head;
    bool whole;
    Text text;
  };
  const Case cases[] = {
      {"stops at the core dump",
       "ProblemType: Crash\nDate: Thu Dec 24 10:00:00 2026\nCoreDump: base64\n H4sICAAAAAAC\n",
       false,
       u"ProblemType: Crash\nDate: Thu Dec 24 10:00:00 2026\n... [CoreDump and the fields after it "
       u"left out]"},
      {"continuation lines stay with their field",
       "ProcMaps:\n 55d0-55d1 r--p app\n 55d1-55d2 r-xp app\nUserGroups: adm\n", true,
       u"ProcMaps:\n 55d0-55d1 r--p app\n 55d1-55d2 r-xp app\nUserGroups: adm\n"},
      {"a head cut inside a field ends with the marker",
       "ProblemType: Crash\nStacktrace:\n #0 main ()\n #1 0x00007f", false,
       u"ProblemType: Crash\nStacktrace:\n #0 main ()\n..."},
      {"a whole file without a last line feed", "ProblemType: Crash\nSignal: 6", true,
       u"ProblemType: Crash\nSignal: 6"},
      {"a value that only mentions base64 is text", "Title: decoder: base64 is broken\n", true,
       u"Title: decoder: base64 is broken\n"},
      {"an empty file", "", true, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(crashReportFields(c.head, c.whole), c.text);
  }
}

}  // namespace
}  // namespace logs
