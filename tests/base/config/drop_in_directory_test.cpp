// Drop-in directories: only "*.conf" files, in the byte order of their names; a bad file is
// one problem and the files around it are still read; later files override earlier ones.
#include "base/config/drop_in_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/system/posix_file_system.h"
#include "tests/support/temp_dir.h"

namespace config {
namespace {

// root_ is declared before files_ because members are built in declaration order and files_ takes
// root_.path(). Tests write under "etc/d" in the temporary root and read the same files back as
// "/etc/d".
class DropInDirectoryTest : public ::testing::Test {
 protected:
  qztest::TempDir root_;
  platform::PosixFileSystem files_{root_.path(), "/home/tester"};
};

TEST_F(DropInDirectoryTest, ListsOnlyConfFilesInTheByteOrderOfTheirNames) {
  // Byte order puts digits (0x30 on) before "Z" (0x5A) and "a" (0x61), so Z.conf comes before
  // a.conf, where a dictionary order would reverse them. A name starting with a dot is left out
  // even when it ends in ".conf".
  for (const char* name : {"20-b.conf", "10-a.conf", "Z.conf", "a.conf", "notes.txt",
                           "30.conf.dpkg-old", ".hidden.conf", ".conf", "99-c.conf"}) {
    root_.writeFile(std::string("etc/d/") + name, "");
  }
  // The trailing slash of the directory is not doubled in the paths returned.
  EXPECT_EQ(dropInFiles(files_, "/etc/d/"),
            (std::vector<std::string>{"/etc/d/10-a.conf", "/etc/d/20-b.conf", "/etc/d/99-c.conf",
                                      "/etc/d/Z.conf", "/etc/d/a.conf"}));
  EXPECT_TRUE(dropInFiles(files_, "/etc/missing").empty());
}

TEST_F(DropInDirectoryTest, ABadFileIsOneProblemAndTheOthersAreStillRead) {
  root_.writeFile("etc/d/10-first.conf", "name = \"first\"\n");
  root_.writeFile("etc/d/20-broken.conf", "# fine\n# fine\nname = \n");
  root_.writeFile("etc/d/30-last.conf", "name = \"last\"\n");

  const DropIns dropIns = readDropInDirectory(files_, "/etc/d");
  ASSERT_EQ(dropIns.files.size(), 2U);
  EXPECT_EQ(dropIns.files[0].path, "/etc/d/10-first.conf");
  EXPECT_EQ(dropIns.files[1].path, "/etc/d/30-last.conf");
  ASSERT_EQ(dropIns.problems.size(), 1U);
  EXPECT_EQ(dropIns.problems[0].file, "/etc/d/20-broken.conf");
  EXPECT_EQ(dropIns.problems[0].line, 3U);
  EXPECT_TRUE(dropIns.problems[0].text().starts_with("/etc/d/20-broken.conf:3: "));
}

TEST_F(DropInDirectoryTest, LaterFilesOverrideEarlierOnesKeyByKey) {
  root_.writeFile("etc/d/10-base.conf",
                  "limit = 1\nwords = [\"a\", \"b\"]\n[web]\nport = 80\nname = \"base\"\n");
  root_.writeFile("etc/d/20-site.conf", "words = [\"c\"]\n[web]\nname = \"site\"\n");

  // Tables merge by key at every depth shown: web.port stays 80 from the first file while web.name
  // becomes "site". An array is replaced whole, so words ends as ["c"], not ["a", "b", "c"].
  const toml::table merged = mergedTable(readDropInDirectory(files_, "/etc/d"));
  EXPECT_EQ(merged["limit"].value<int>(), 1);
  EXPECT_EQ(merged["web"]["port"].value<int>(), 80);
  EXPECT_EQ(merged["web"]["name"].value<std::string>(), "site");
  const toml::array* words = merged["words"].as_array();
  ASSERT_NE(words, nullptr);
  ASSERT_EQ(words->size(), 1U);
  EXPECT_EQ((*words)[0].value<std::string>(), "c");
}

}  // namespace
}  // namespace config
