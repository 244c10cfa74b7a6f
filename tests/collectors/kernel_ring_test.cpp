// Kernel records as dmesg lines: time since boot from the header, properties left out, the
// oldest lines dropped behind "..." past the limit, and records of another form kept whole.
#include "collectors/kernel_ring.h"

#include <gtest/gtest.h>

namespace logs {
namespace {

TEST(KernelRingTest, RecordsBecomeLinesOldestFirst) {
  struct Case {
    const char* what;
    std::string records;
    std::uint64_t maxSize;
    Text text;
    std::optional<std::uint64_t> newest;
  };
  const Case cases[] = {
      {"two records and a property", "6,1,0,-;first\n SUBSYSTEM=cpu\n4,2,1234567,c;second\n", 1000,
       u"[    0.000000] first\n[    1.234567] second", 1234567},
      {"more fields in the header", "6,9,99000000,-,caller=T1;late\n", 1000, u"[   99.000000] late",
       99000000},
      {"a long uptime", "6,9,123456789000000,-;old machine\n", 1000,
       u"[123456789.000000] old machine", 123456789000000},
      {"no header", "just text\n6,1,5,-;x\n", 1000, u"just text\n[    0.000005] x", 5},
      {"a time that is no number", "6,1,abc,-;x\n", 1000, u"6,1,abc,-;x", std::nullopt},
      {"the oldest go past the limit", "6,1,0,-;aaaaaaaaaa\n6,2,0,-;bbbbbbbbbb\n6,3,0,-;cc\n", 30,
       u"...\n[    0.000000] cc", 0},
      {"bytes that are not UTF-8 by the code page", "6,1,0,-;caf\xE9\n", 1000,
       u"[    0.000000] caf\u00C8", 0},  // 0xE9 is U+00C8 in the code page
      {"nothing", "", 1000, u"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::uint64_t> newest;
    EXPECT_EQ(kernelRingText(c.records, c.maxSize, &newest), c.text);
    EXPECT_EQ(newest, c.newest);
  }
}

}  // namespace
}  // namespace logs
