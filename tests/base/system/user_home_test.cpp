// The home "~" stands for, from a user database entry: only an absolute path is a home.
#include "base/system/user_home.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(UserHomeTest, OnlyAnAbsoluteHomeOfAnEntryIsKept) {
  struct Case {
    const char* name;
    bool hasEntry;
    const char* home;  // the entry's pw_dir
    std::string expected;
  };
  const Case cases[] = {
      {"no entry for the user", false, nullptr, ""},
      {"an entry without a home", true, nullptr, ""},
      {"an empty home", true, "", ""},
      {"a relative home", true, "home/ann", ""},
      {"a home relative to the working directory", true, "./ann", ""},
      {"a home that is itself a tilde", true, "~ann", ""},
      {"an absolute home", true, "/home/ann", "/home/ann"},
      {"the root as home", true, "/", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    passwd entry{};
    entry.pw_dir = const_cast<char*>(c.home);
    EXPECT_EQ(homeOfUserEntry(c.hasEntry ? &entry : nullptr), c.expected);
  }
}

}  // namespace
}  // namespace platform
