// One TOML file: its table when it parses, else one problem naming the file and the line,
// always a single visible line whatever the file's name or bytes hold.
#include "base/config/toml_file.h"

#include <gtest/gtest.h>

#include <string>

#include "base/system/posix_file_system.h"
#include "tests/support/temp_dir.h"

namespace config {
namespace {

TEST(TomlFileTest, ParsesATableWithItsValuesAndTheirLines) {
  const TomlFile file = parseToml(
      "# site logs\n[[file]]\npath = \"/var/log/app.log\"\nlimit = 4096\n", "/etc/x.conf");
  // The streamed text is evaluated only if the assertion fails, so problem is dereferenced only
  // when there is no table.
  ASSERT_TRUE(file.table) << file.problem->text();
  EXPECT_FALSE(file.problem);
  // "[[file]]" makes an array of tables, hence the index. The reference points into file.table, so
  // file must outlive it.
  const toml::table& entry = *(*file.table)["file"][0].as_table();
  EXPECT_EQ(entry["path"].value<std::string>(), "/var/log/app.log");
  EXPECT_EQ(entry["limit"].value<std::int64_t>(), 4096);
  EXPECT_EQ(problemAt("/etc/x.conf", *entry.get("limit"), "too small").text(),
            "/etc/x.conf:4: too small");
}

TEST(TomlFileTest, ABadFileIsOneProblemAtTheLineOfTheError) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t line;
  };
  const Case cases[] = {
      {"unclosed string", "a = 1\nb = \"open\n", 2},
      {"duplicate key", "a = 1\n\n\na = 2\n", 4},
      {"no value", "[t]\nkey =\n", 2},
      {"invalid UTF-8", "a = 1\nb = \"\xC3\x28\"\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TomlFile file = parseToml(c.bytes, "/etc/qzlogs/sources.d/10-bad.conf");
    EXPECT_FALSE(file.table);
    ASSERT_TRUE(file.problem);
    EXPECT_EQ(file.problem->file, "/etc/qzlogs/sources.d/10-bad.conf");
    EXPECT_EQ(file.problem->line, c.line);
    EXPECT_FALSE(file.problem->what.empty());
    EXPECT_TRUE(file.problem->text().starts_with(
        "/etc/qzlogs/sources.d/10-bad.conf:" + std::to_string(c.line) + ": "))
        << file.problem->text();
  }
}

TEST(TomlFileTest, AProblemLineShowsControlsAndForeignBytesEscaped) {
  // A hex escape in a C++ literal takes every hex digit after it, so each one here is followed by
  // a character that is not a hex digit. Keep that when changing the text.
  const ConfigProblem problem{"/etc/a\x1b[31m\nb\xff.conf", 3, "saw '\x07'\nforged line"};
  const std::string line = problem.text();
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
  EXPECT_EQ(line.find('\x07'), std::string::npos);
  EXPECT_EQ(line.find('\xff'), std::string::npos);
  EXPECT_EQ(line, "/etc/a\\x1b[31m\\x0ab\\xff.conf:3: saw '\\x07'\\x0aforged line");
  EXPECT_EQ((ConfigProblem{"/etc/a.conf", 0, "cannot be read"}.text()),
            "/etc/a.conf: cannot be read");
}

TEST(TomlFileTest, ReadsThroughTheFileSystemAndRefusesWhatItCannotOrShouldNotRead) {
  qztest::TempDir root;
  const platform::PosixFileSystem files(root.path(), "/home/tester");
  root.writeFile("etc/good.conf", "a = 1\n");
  // One byte over the limit, and all "#", which would parse as a comment. The problem can then
  // come only from the size.
  root.writeFile("etc/huge.conf", std::string(kMaxConfigFileBytes + 1, '#'));
  root.makeDirectory("etc/dir.conf");

  const TomlFile good = readTomlFile(files, "/etc/good.conf");
  ASSERT_TRUE(good.table);
  EXPECT_EQ((*good.table)["a"].value<int>(), 1);
  EXPECT_EQ(good.path, "/etc/good.conf");

  EXPECT_EQ(readTomlFile(files, "/etc/huge.conf").problem,
            (ConfigProblem{"/etc/huge.conf", 0, "larger than 1048576 bytes"}));
  EXPECT_EQ(readTomlFile(files, "/etc/missing.conf").problem,
            (ConfigProblem{"/etc/missing.conf", 0, "cannot be read"}));
  // A directory gives the same problem as a missing file, not an empty table.
  EXPECT_EQ(readTomlFile(files, "/etc/dir.conf").problem,
            (ConfigProblem{"/etc/dir.conf", 0, "cannot be read"}));
}

}  // namespace
}  // namespace config
