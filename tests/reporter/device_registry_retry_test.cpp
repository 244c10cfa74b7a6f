// The device-registry retry with real items: a script at /usr/sbin/ioreg under the test
// root prints as many code units as each test asks for its argument and notes every run.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "reporter/qz_logs_reporter.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

constexpr const char* kRunLog = "ioreg-runs.txt";

// Shell that prints exactly `units` UTF-16 code units (one of them the two-byte U+00E9, so
// that a count of bytes would come out one higher); a negative count fails instead.
std::string printCodeUnits(long units) {
  if (units < 0) return "printf 'partial'; exit 1";
  if (units == 0) return "true";
  return "printf '\\303\\251'; head -c " + std::to_string(units - 1) + " /dev/zero | tr '\\000' a";
}

class DeviceRegistryRetryTest : public ::testing::Test {
 protected:
  DeviceRegistryRetryTest() {
    system_.root().writeScript("/usr/sbin/nvram", "#!/bin/sh\nprintf 'firmware variables'\n");
    system_.root().writeScript("/usr/bin/pmset", "#!/bin/sh\nprintf 'power log'\n");
  }

  // `first` and `retry` are shell that print the output of the "-lxw0" and "-lxw550" runs.
  void ioreg(const std::string& first, const std::string& retry) {
    system_.root().writeScript(
        "/usr/sbin/ioreg", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" +
                               system_.root().pathOf(kRunLog) + "'\ncase \"$1\" in\n  -lxw0) " +
                               first + " ;;\n  -lxw550) " + retry + " ;;\n  *) exit 2 ;;\nesac\n");
  }

  std::string runs() const {
    std::ifstream in(system_.root().pathOf(kRunLog));
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // The report's items after one update on a host dictionary with an empty "_items".
  qz::List update() {
    qz::Dictionary hostDictionary;
    hostDictionary.set(u"_items", qz::List{});
    qz::PropertyValue host(hostDictionary);
    QZLogsReporter reporter(system_.system());
    qz::Dictionary* report = reporter.updateDictionary(host);
    if (report == nullptr || report->find(u"_items") == nullptr) return {};
    return *report->find(u"_items")->list();
  }

  static std::vector<const LogItem*> itemsNamed(const qz::List& items, const Text& name) {
    std::vector<const LogItem*> out;
    for (const qz::PropertyValue& value : items) {
      const LogItem* item = value.dictionary();
      if (item != nullptr && *item->find(u"_name") == qz::PropertyValue(name)) out.push_back(item);
    }
    return out;
  }

  qztest::TestSystem system_;
};

TEST_F(DeviceRegistryRetryTest, TheLengthOfTheFirstOutputDecidesOnTheSecondRun) {
  struct Case {
    const char* name;
    std::string first;
    std::string retry;
    std::string runs;
    std::optional<std::size_t> keptLength;  // nothing: no device-registry item
    Text keptSource;
  };
  const Case cases[] = {
      {"524287 code units stay after one run", printCodeUnits(524287), printCodeUnits(10),
       "-lxw0\n", 524287, u"/usr/sbin/ioreg -lxw0"},
      {"524288 code units run again and only the second result counts", printCodeUnits(524288),
       printCodeUnits(1000), "-lxw0\n-lxw550\n", 1000, u"/usr/sbin/ioreg -lxw550"},
      {"the length counts after tabs are widened",
       "printf '\\t'; head -c 524284 /dev/zero | tr '\\000' a", printCodeUnits(7),
       "-lxw0\n-lxw550\n", 7, u"/usr/sbin/ioreg -lxw550"},
      {"a failing second run leaves no item", printCodeUnits(524288), printCodeUnits(-1),
       "-lxw0\n-lxw550\n", std::nullopt, u""},
      {"a failing first run is not retried", printCodeUnits(-1), printCodeUnits(10), "-lxw0\n",
       std::nullopt, u""},
      {"an empty first output stays", printCodeUnits(0), printCodeUnits(10), "-lxw0\n", 0,
       u"/usr/sbin/ioreg -lxw0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(system_.root().pathOf(kRunLog).c_str());
    ioreg(c.first, c.retry);
    const qz::List items = update();
    EXPECT_EQ(runs(), c.runs);
    const std::vector<const LogItem*> registry = itemsNamed(items, u"ioreg_output_description");
    if (!c.keptLength) {
      EXPECT_TRUE(registry.empty());
    } else {
      ASSERT_EQ(registry.size(), 1U);
      EXPECT_EQ(registry[0]->find(u"contents")->text()->size(), *c.keptLength);
      EXPECT_EQ(*registry[0]->find(u"source"), qz::PropertyValue(c.keptSource));
    }
    // The commands around it are unaffected either way.
    EXPECT_EQ(itemsNamed(items, u"nvram_output_description").size(), 1U);
    EXPECT_EQ(itemsNamed(items, u"power_management_log_description").size(), 1U);
  }
}

TEST_F(DeviceRegistryRetryTest, TheThreeCommandItemsEndTheReportInCatalogueOrder) {
  ioreg("printf 'registry'", "exit 1");
  const qz::List items = update();
  ASSERT_GE(items.size(), 3U);
  struct Expected {
    Text name;
    Text source;
    Text contents;
  };
  const Expected expected[] = {
      {u"nvram_output_description", u"/usr/sbin/nvram -xp", u"firmware variables"},
      {u"ioreg_output_description", u"/usr/sbin/ioreg -lxw0", u"registry"},
      {u"power_management_log_description", u"/usr/bin/pmset -g log", u"power log"},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const LogItem* item = items[items.size() - 3 + i].dictionary();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(*item->find(u"_name"), qz::PropertyValue(expected[i].name));
    EXPECT_EQ(*item->find(u"source"), qz::PropertyValue(expected[i].source));
    EXPECT_EQ(*item->find(u"contents"), qz::PropertyValue(expected[i].contents));
  }
}

}  // namespace
}  // namespace logs
