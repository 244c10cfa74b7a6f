// Every name key the reporter can hand over has a title of its own.
#include "host/render/item_titles.h"

#include <gtest/gtest.h>

#include <set>
#include <variant>

#include "reporter/catalogue.h"

namespace qz {
namespace {

// The name keys of the catalogue's entries, and the three fixed inside the store collectors.
std::vector<std::u16string_view> allNameKeys() {
  std::vector<std::u16string_view> keys = {
      u"vek_messages_description", u"diagnostic_messages_description", u"kernel_log_description"};
  for (const logs::CatalogueEntry& entry : logs::sourceCatalogue()) {
    // std::get_if gives null when the entry holds another type, so an entry adds its key in the
    // one branch that matches it, and an entry of a type not asked for here adds none.
    if (const auto* file = std::get_if<logs::LogFileSource>(&entry)) keys.push_back(file->name);
    if (const auto* panic = std::get_if<logs::PanicReportsSource>(&entry)) {
      keys.push_back(panic->name);
    }
    if (const auto* command = std::get_if<logs::CommandSource>(&entry)) {
      keys.push_back(command->name);
    }
    if (const auto* retried = std::get_if<logs::RetriedCommandSource>(&entry)) {
      keys.push_back(retried->first.name);
    }
  }
  return keys;
}

TEST(ItemTitlesTest, EveryNameKeyHasItsOwnTitle) {
  const std::vector<std::u16string_view> keys = allNameKeys();
  // Three fixed keys and 19 from the catalogue. A key gained or lost changes the sum and stops the
  // test here, before the titles are compared.
  ASSERT_EQ(keys.size(), 22U);
  std::set<std::u16string> titles;
  for (std::u16string_view key : keys) {
    const std::u16string title = itemTitle(key);
    // itemTitle hands an unknown key back unchanged, so a result equal to the key means that no
    // title was found.
    EXPECT_NE(title, key) << "no title for a name key";
    EXPECT_TRUE(titles.insert(title).second) << "two name keys share a title";
  }
}

TEST(ItemTitlesTest, KnownAndUnknownKeys) {
  EXPECT_EQ(itemTitle(u"mail_log_description"), u"Mail Log");
  EXPECT_EQ(itemTitle(u"ioreg_output_description"), u"Device Registry");
  EXPECT_EQ(itemTitle(u"unheard_of_description"), u"unheard_of_description");
  // Keys are matched with their case: the capital M alone makes this one unknown.
  EXPECT_EQ(itemTitle(u"Mail_log_description"), u"Mail_log_description");
  EXPECT_EQ(itemTitle(u""), u"");
}

}  // namespace
}  // namespace qz
