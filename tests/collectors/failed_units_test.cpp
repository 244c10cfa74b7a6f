// Failed units from systemctl's plain table: the rows' units, never the heading, the legend
// or a word that is no unit name.
#include "collectors/failed_units.h"

#include <gtest/gtest.h>

namespace logs {
namespace {

TEST(FailedUnitsTest, TheRowsOfTheTableNameTheUnits) {
  const std::u16string output =
      u"  UNIT                       LOAD   ACTIVE SUB    DESCRIPTION\n"
      u"  backup.service             loaded failed failed Nightly backup\n"
      u"  mnt-data.mount             loaded failed failed /mnt/data\n"
      u"  getty@tty1.service         loaded failed failed Getty on tty1\n"
      u"  x;rm.service               loaded failed failed forged\n"
      u"  notaunit                   loaded failed failed no type\n"
      u"  ok.service                 loaded active running fine\n"
      u"\n"
      u"LOAD   = Reflects whether the unit definition was properly loaded.\n"
      u"ACTIVE = The high-level unit activation state, i.e. generalization of SUB.\n"
      u"3 loaded units listed.\n";
  EXPECT_EQ(
      failedUnitsIn(output),
      (std::vector<std::u16string>{u"backup.service", u"mnt-data.mount", u"getty@tty1.service"}));
  EXPECT_TRUE(failedUnitsIn(u"0 loaded units listed.\n").empty());
  EXPECT_TRUE(failedUnitsIn(u"").empty());
}

}  // namespace
}  // namespace logs
