// The report header: each of the host's facts read through its source, and the module's
// facts shown as the module gives them, or not at all.
#include "host/render/report_header.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

// 2026-12-22 15:46:37.75 UTC: the header shows whole seconds.
constexpr Date kTaken{1797954397.75};

// A fixed machine and a fixed clock.
HeaderSources fixedSources() {
  HeaderSources sources;
  sources.machine = [] {
    // A host name that is not UTF-8 keeps its byte as a lone surrogate, as file names do.
    return platform::MachineNames{"build-7\xFF", "6.1.0-27-amd64"};
  };
  sources.now = [] { return kTaken; };
  return sources;
}

TEST(ReportHeaderTest, TheMachineTheTimeAndTheProgramComeFromTheirSources) {
  const ReportHeader header = gatherReportHeader(fixedSources());
  EXPECT_EQ(header.program, u"qzreport");
  ASSERT_TRUE(header.version.has_value());
  EXPECT_TRUE(header.version->starts_with(u"" QZ_TEST_VERSION)) << "the version --version gives";
  EXPECT_EQ(header.hostName, u"build-7\xDCFF");
  EXPECT_EQ(header.kernelRelease, u"6.1.0-27-amd64");
  EXPECT_EQ(header.reportTime, u"2026-12-22T15:46:37Z");
  // The store is the module's to name: the host alone names none.
  EXPECT_EQ(header.systemLogStore, std::nullopt);
  EXPECT_EQ(header.systemLogStorePlace, std::nullopt);
  EXPECT_EQ(headerDictionary(header).size(), 5U);
}

TEST(ReportHeaderTest, TheModuleFactsGiveTheStoreLinesAndNothingElse) {
  struct Case {
    const char* what;
    std::optional<PropertyValue> facts;
    std::optional<Text> store;
    std::optional<Text> place;
  };
  Dictionary both;
  both.set(u"systemLogStore", u"journal");
  both.set(u"systemLogStorePlace", u"/var/log/journal/0123, /run/log/journal/0123");
  Dictionary none;
  none.set(u"systemLogStore", u"none");
  none.set(u"systemLogStorePlace", u"");
  Dictionary odd;  // a value that is no text, a host field, and a key the header does not know
  odd.set(u"systemLogStore", Number(3));
  odd.set(u"systemLogStorePlace", u"/var/log/vek");
  odd.set(u"hostName", u"elsewhere");
  odd.set(u"weather", u"fine");
  const Case cases[] = {
      {"no facts", std::nullopt, std::nullopt, std::nullopt},
      {"facts that are no dictionary", PropertyValue(u"journal"), std::nullopt, std::nullopt},
      {"an empty dictionary", PropertyValue(Dictionary{}), std::nullopt, std::nullopt},
      {"both store facts", PropertyValue(both), u"journal",
       u"/var/log/journal/0123, /run/log/journal/0123"},
      {"no store", PropertyValue(none), u"none", u""},
      {"odd facts", PropertyValue(odd), std::nullopt, u"/var/log/vek"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReportHeader header = gatherReportHeader(fixedSources());
    const ReportHeader before = header;
    addReportFacts(c.facts ? &*c.facts : nullptr, header);
    EXPECT_EQ(header.systemLogStore, c.store);
    EXPECT_EQ(header.systemLogStorePlace, c.place);
    header.systemLogStore = before.systemLogStore;
    header.systemLogStorePlace = before.systemLogStorePlace;
    EXPECT_EQ(header, before) << "the host's own fields are the host's";
  }
}

TEST(ReportHeaderTest, TheFieldTableCoversEveryFieldOnce) {
  ReportHeader header;
  for (const HeaderField& field : kHeaderFields) {
    EXPECT_FALSE((header.*field.text).has_value()) << field.label << " named twice";
    header.*field.text = std::u16string(field.key);
  }
  EXPECT_EQ(header, (ReportHeader{u"program", u"version", u"hostName", u"kernelRelease",
                                  u"reportTime", u"systemLogStore", u"systemLogStorePlace",
                                  u"catalogue", u"narrowing", u"redaction"}));
}

}  // namespace
}  // namespace qz
