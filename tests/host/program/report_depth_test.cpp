// The report's nesting, measured without recursion: a report at the bound passes, one level
// more is refused, and a report of many levels is measured without a deep stack.
#include "host/program/report_depth.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

// A report `levels` deep: a dictionary, a dictionary in it under "next", and so on, the
// innermost value a text.
Dictionary nested(std::size_t levels) {
  if (levels == 1) return Dictionary{};
  PropertyValue value(u"leaf");
  for (std::size_t level = levels - 1; level > 1; --level) {
    Dictionary d;
    d.set(u"next", std::move(value));
    value = PropertyValue(std::move(d));
  }
  Dictionary top;
  top.set(u"next", std::move(value));
  return top;
}

TEST(ReportDepthTest, TheBoundIsCountedFromTheReportItself) {
  const struct {
    std::size_t levels;  // of the report, itself level 1
    std::size_t limit;
    bool deeper;
  } cases[] = {
      {1, 1, false},
      {2, 1, true},
      {3, 3, false},
      {4, 3, true},
      {256, kMaxReportDepth, false},
      {257, kMaxReportDepth, true},
      {5000, kMaxReportDepth, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.levels) + " levels, limit " + std::to_string(c.limit));
    const Dictionary report = nested(c.levels);
    EXPECT_EQ(nestsDeeperThan(report, c.limit), c.deeper);
    EXPECT_EQ(nestsDeeperThan(PropertyValue(report), c.limit), c.deeper);
  }
  // Lists count as levels too, and a wide report of shallow items passes.
  List items;
  for (int i = 0; i < 1000; ++i) items.push_back(List{List{PropertyValue(u"x")}});
  Dictionary wide;
  wide.set(u"_items", std::move(items));
  EXPECT_FALSE(nestsDeeperThan(wide, 5));  // the report, its list, an item, a list, a text
  EXPECT_TRUE(nestsDeeperThan(wide, 4));
  EXPECT_TRUE(nestsDeeperThan(Dictionary{}, 0));
}

}  // namespace
}  // namespace qz
