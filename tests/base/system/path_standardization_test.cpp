// Path standardisation: "~" expansion, empty and "." components removed, ".." resolved.
#include "base/system/path_standardization.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

struct PathCase {
  const char* path;
  const char* home;
  const char* expected;
};

TEST(PathStandardizationTest, StandardisesPathsByComponents) {
  const std::vector<PathCase> cases = {
      {"/var/log/mail.log", "/home/ann", "/var/log/mail.log"},
      {"~/Library/Logs/DiscRecording.log", "/home/ann", "/home/ann/Library/Logs/DiscRecording.log"},
      {"~", "/home/ann", "/home/ann"},
      {"~/", "/home/ann", "/home/ann"},
      {"~/x", "/home/ann/", "/home/ann/x"},  // a home with a trailing slash
      {"~/x", "/", "/x"},
      {"~/../bob/x", "/home/ann", "/home/bob/x"},
      {"~bob/x", "/home/ann", "~bob/x"},  // another user's home is not expanded
      {"/a/~/b", "/home/ann", "/a/~/b"},  // only a leading "~" stands for the home
      {"//var///log//", "/h", "/var/log"},
      {"/var/./log/.", "/h", "/var/log"},
      {"/var/log/../tmp", "/h", "/var/tmp"},
      {"/var/log/cups/../../tmp/./x", "/h", "/var/tmp/x"},
      {"/..", "/h", "/"},
      {"/../../etc", "/h", "/etc"},
      {"/", "/h", "/"},
      {"/.../x", "/h", "/.../x"},  // three dots name a file
      {"a/../../b", "/h", "../b"},
      {"./a/.", "/h", "a"},
      {".", "/h", "."},
      {"", "/h", ""},
      {"/Library/Logs/Software Update.log", "/h", "/Library/Logs/Software Update.log"},
      {"/caf\xC3\xA9/./x", "/h", "/caf\xC3\xA9/x"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(standardizePath(c.path, c.home), c.expected);
  }
}

TEST(PathStandardizationTest, AHomePathWithoutAnAbsoluteHomeNamesNoFile) {
  const struct {
    const char* path;
    const char* home;
    std::optional<std::string> expected;
  } cases[] = {
      {"~/Library/Logs/x.log", "", std::nullopt},
      {"~", "", std::nullopt},
      {"~/", "home/ann", std::nullopt},
      {"~/x", ".", std::nullopt},
      {"~/x", "~", std::nullopt},
      // Paths that need no home are standardised as ever.
      {"/var/log/mail.log", "", "/var/log/mail.log"},
      {"~bob/x", "", "~bob/x"},
      {"a/./b", "home/ann", "a/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " with the home '" + c.home + "'");
    EXPECT_EQ(standardizePath(c.path, c.home), c.expected);
  }
}

}  // namespace
}  // namespace platform
