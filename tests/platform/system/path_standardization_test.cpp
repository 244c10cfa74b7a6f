// Path standardisation: "~" expansion, empty and "." components removed, ".." resolved.
#include "platform/system/path_standardization.h"

#include <gtest/gtest.h>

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
      {"~/Library/Logs/DiscRecording.log", "/home/ann",
       "/home/ann/Library/Logs/DiscRecording.log"},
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

}  // namespace
}  // namespace platform
