// PropertyValue and Dictionary: the order of keys, replacement in place, and numbers that
// keep their width, signedness and precision.
#include "platform/qzsupport/property_value.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qz {
namespace {

// Small dictionaries and values are built and read back to pin what callers rely on: a key keeps
// its first position until it is erased, find gives access to the stored value itself, and
// equality looks at the kind and the numeric type before the value. Numbers are therefore made
// from explicitly typed literals throughout, since a different literal type would make a different
// Number.
TEST(PropertyValueTest, DictionaryKeepsKeysInInsertionOrder) {
  Dictionary d;
  d.set(u"zeta", u"1");
  d.set(u"alpha", u"2");
  d.set(u"_items", List{});
  EXPECT_EQ(d.keys(), (std::vector<Text>{u"zeta", u"alpha", u"_items"}));
  EXPECT_EQ(d.valueAt(1), PropertyValue(u"2"));
  EXPECT_EQ(d.size(), 3U);
}

TEST(PropertyValueTest, SettingAnExistingKeyReplacesItsValueInPlace) {
  Dictionary d;
  d.set(u"_items", List{});
  d.set(u"_splitPercentage", Number(0.5));
  d.set(u"after", u"x");
  // The new value also changes type, from double to float, and the key still stays second instead
  // of moving behind "after".
  d.set(u"_splitPercentage", Number(0.2F));
  EXPECT_EQ(d.keys(), (std::vector<Text>{u"_items", u"_splitPercentage", u"after"}));
  EXPECT_EQ(*d.find(u"_splitPercentage"), PropertyValue(Number(0.2F)));
}

TEST(PropertyValueTest, EraseRemovesOnlyThatKeyAndKeepsTheRestInOrder) {
  Dictionary d;
  d.set(u"a", u"1");
  d.set(u"b", u"2");
  d.set(u"c", u"3");
  EXPECT_TRUE(d.erase(u"b"));
  // Erasing an absent key is harmless and reports false.
  EXPECT_FALSE(d.erase(u"b"));
  EXPECT_EQ(d.keys(), (std::vector<Text>{u"a", u"c"}));
  EXPECT_EQ(*d.find(u"c"), PropertyValue(u"3"));
  EXPECT_EQ(d.find(u"b"), nullptr);
}

TEST(PropertyValueTest, ListsInsideADictionaryCanBeAppendedToThroughFind) {
  Dictionary d;
  d.set(u"_items", List{});
  // The list is changed inside the dictionary through the pointers, with no set call afterwards; a
  // find or list that gave a copy would leave _items empty.
  d.find(u"_items")->list()->emplace_back(u"first");
  d.find(u"_items")->list()->emplace_back(u"second");
  EXPECT_EQ(*d.find(u"_items"), PropertyValue(List{u"first", u"second"}));
}

TEST(PropertyValueTest, NumbersKeepWidthAndSign) {
  const Number u64(std::uint64_t{5});
  const Number i64(std::int64_t{5});
  const Number i32(std::int32_t{5});
  EXPECT_TRUE(u64.holds<std::uint64_t>());
  EXPECT_TRUE(i64.holds<std::int64_t>());
  EXPECT_TRUE(i32.holds<std::int32_t>());
  // The same value in another width is another number.
  EXPECT_NE(u64, i64);
  EXPECT_NE(i64, i32);
  EXPECT_FALSE(u64.isSigned());
  EXPECT_TRUE(i32.isSigned());

  const Number negative(std::int8_t{-128});
  EXPECT_EQ(negative.as<std::int8_t>(), -128);
  EXPECT_EQ(negative.decimalText(), "-128");
  // A negative number has no unsigned value, so callers get nothing rather than a wrapped 128.
  EXPECT_EQ(negative.unsignedValue(), std::nullopt);
  EXPECT_EQ(Number(std::uint8_t{200}).decimalText(), "200");
  // The largest 64-bit count does not fit a signed 64-bit integer or a double exactly, so it must
  // be kept unsigned.
  EXPECT_EQ(Number(std::uint64_t{18446744073709551615ULL}).unsignedValue(),
            18446744073709551615ULL);
}

TEST(PropertyValueTest, AFloatStaysAFloat) {
  const PropertyValue split(Number(0.2F));
  ASSERT_NE(split.number(), nullptr);
  EXPECT_TRUE(split.number()->holds<float>());
  EXPECT_FALSE(split.number()->isInteger());
  EXPECT_EQ(split.number()->as<float>(), 0.2F);
  // Exactly the single-precision value, not the double nearest 0.2.
  EXPECT_EQ(static_cast<double>(split.number()->as<float>()), 0.20000000298023224);
  // Widening 0.2F to double gives 0.20000000298023224, which is not 0.2, so the precision is part
  // of the number.
  EXPECT_NE(Number(0.2F), Number(0.2));
  // The text is the short form for a float, not the digits of the widened double.
  EXPECT_EQ(split.number()->decimalText(), "0.2");
}

TEST(PropertyValueTest, ValuesOfDifferentKindsAreNeverEqual) {
  EXPECT_NE(PropertyValue(u"0"), PropertyValue(Number(std::int32_t{0})));
  // Both hold zero, yet a date and a number stay distinct.
  EXPECT_NE(PropertyValue(Date{0}), PropertyValue(Number(0.0)));
  EXPECT_NE(PropertyValue(List{}), PropertyValue(Dictionary{}));
  EXPECT_EQ(PropertyValue(Date{5}).date()->secondsSince1970, 5);
  EXPECT_EQ(PropertyValue(u"x").number(), nullptr);
}

}  // namespace
}  // namespace qz
