// New private files: exactly mode 0600 whatever the umask, and never made over anything
// already at the path.
#include "base/system/private_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// Checks writeNewPrivateFile on a real file system: the mode and bytes of a file it makes, and the
// error text when it refuses. Each test works in its own temporary directory, and this helper
// reads a whole file back for comparison. A file that cannot be opened reads as empty text, which
// fails every comparison here because each expects some bytes.
std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(PrivateFileTest, ANewFileIsTheOwnersAloneWhateverTheUmask) {
  qztest::TempDir dir;
  // A umask only takes bits away: under 0277 a requested 0600 would come out as 0400, so the exact
  // mode takes more than asking for it at creation.
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    const std::string path = dir.pathOf("map-" + std::to_string(mask));
    const mode_t previous = umask(mask);
    const qz::Status written = writeNewPrivateFile(path, "a\tb\n");
    // The umask belongs to the whole process, so it goes back before an assertion can leave the
    // test.
    umask(previous);
    ASSERT_TRUE(written.ok()) << written.error();
    struct stat attributes {};
    ASSERT_EQ(stat(path.c_str(), &attributes), 0);
    EXPECT_EQ(attributes.st_mode & 07777, 0600u);
    EXPECT_EQ(contentsOf(path), "a\tb\n");
  }
}

TEST(PrivateFileTest, NothingAtThePathIsEverWrittenOver) {
  qztest::TempDir dir;
  const std::string file = dir.writeFile("existing", "kept");
  const std::string target = dir.writeFile("target", "kept too");
  const std::string link = dir.pathOf("link");
  std::filesystem::create_symlink(target, link);
  const std::string dangling = dir.pathOf("dangling");
  std::filesystem::create_symlink(dir.pathOf("nowhere"), dangling);
  for (const std::string& path : {file, link, dangling, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    const qz::Status written = writeNewPrivateFile(path, "secret");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "cannot write '" + path + "': File exists");
  }
  EXPECT_EQ(contentsOf(file), "kept");
  EXPECT_EQ(contentsOf(target), "kept too");
  // A create that followed the dangling link would have made this file.
  EXPECT_FALSE(std::filesystem::exists(dir.pathOf("nowhere")));
}

TEST(PrivateFileTest, AFolderThatIsMissingIsAnError) {
  qztest::TempDir dir;
  const std::string path = dir.pathOf("missing/map");
  EXPECT_EQ(writeNewPrivateFile(path, "x").error(),
            "cannot write '" + path + "': No such file or directory");
}

}  // namespace
}  // namespace platform
