// Site sources: each kind read from its TOML table into an entry, each mistake one problem
// at its file and line while the rest is still read, and a file that others could change
// not read at all.
#include "reporter/site_sources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/system/posix_file_system.h"
#include "tests/support/temp_dir.h"

namespace logs {
namespace {

// Writes drop-in files under a temporary root, reads the whole directory as one, and checks both
// halves of the result: the entries, and the problems with their file and line. The reader goes
// through the files in name order and carries on after a mistake, so every test can put good files
// beside a bad one. Paths in problem texts are as seen from inside the root, since files_ maps
// them there. Modes are changed with chmod on the real files, because reading depends on who may
// write them.
class SiteSourcesTest : public ::testing::Test {
 protected:
  SiteSources read(const std::string& directory = "/etc/qzlogs/sources.d") {
    // Starts from an empty result each time, so entries and problems of an earlier read can't add
    // up in a test that reads twice.
    SiteSources sources;
    readSiteSources(files_, directory, sources);
    return sources;
  }
  static std::vector<std::string> problemLines(const SiteSources& sources) {
    std::vector<std::string> lines;
    for (const config::ConfigProblem& problem : sources.problems) lines.push_back(problem.text());
    return lines;
  }

  qztest::TempDir root_;
  platform::PosixFileSystem files_{root_.path(), "/home/tester"};
};

TEST_F(SiteSourcesTest, EachKindBecomesItsEntryInTheOrderOfTheFile) {
  // The kinds stand in neither alphabetical nor any grouped order, so the indexes below hold only
  // if entries follow the text of the file. The unit has no limit of its own, which leaves the
  // default to be checked.
  root_.writeFile("etc/qzlogs/sources.d/50-webapp.conf", R"(# The web application's own logs.
[[unit]]
name = "webapp_unit"
unit = "webapp.service"

[[file]]
name = "webapp_log"
path = "/srv/webapp/log/app.log"
limit = 65536

[[command]]
name = "queue_status_description"
command = "/usr/local/bin/queue-status"
arguments = ["--all", "two words"]
limit = 4096
time_limit = 10

[[newest]]
name = "webapp_jobs"
glob = "/srv/webapp/log/jobs/*.log"
count = 3
)");
  const SiteSources sources = read();
  // The message after << is evaluated only when the check fails, so front() isn't called on an
  // empty list.
  EXPECT_TRUE(sources.problems.empty()) << problemLines(sources).front();
  ASSERT_EQ(sources.entries.size(), 4U);

  // get_if gives null for an entry of another kind, so each null check also checks the kind and
  // has to stop the test before the fields are read.
  const auto* unit = std::get_if<StoreSelectionSource>(&sources.entries[0]);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->selection, StoreSelectionSource::Selection::kUnitMessages);
  EXPECT_EQ(unit->unit, u"webapp.service");
  // "_description" is added to the name given in the file; the command below already ends in it
  // and doesn't get it twice.
  EXPECT_EQ(unit->name, u"webapp_unit_description");
  EXPECT_EQ(unit->maxSize, 32768U) << "the default limit";

  const auto* file = std::get_if<TailedFileSource>(&sources.entries[1]);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->path, u"/srv/webapp/log/app.log");
  EXPECT_EQ(file->name, u"webapp_log_description");
  EXPECT_EQ(file->maxSize, 65536U);

  const auto* command = std::get_if<TimedCommandSource>(&sources.entries[2]);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->executable, u"/usr/local/bin/queue-status");
  // "two words" stays one argument, as the list is passed on without being split at spaces.
  EXPECT_EQ(command->arguments, (std::vector<std::u16string>{u"--all", u"two words"}));
  EXPECT_EQ(command->name, u"queue_status_description") << "a name ending in _description stays";
  EXPECT_EQ(command->maxSize, 4096U);
  EXPECT_EQ(command->timeLimit, std::chrono::seconds(10));

  const auto* newest = std::get_if<NewestFilesSource>(&sources.entries[3]);
  ASSERT_NE(newest, nullptr);
  // The glob is split at its last slash, with the folder before it and the pattern after it. That
  // is why wildcards are allowed in the last part alone.
  EXPECT_EQ(newest->directory, u"/srv/webapp/log/jobs");
  EXPECT_EQ(newest->pattern, u"*.log");
  EXPECT_EQ(newest->count, 3U);
}

TEST_F(SiteSourcesTest, AMistakeIsOneProblemAtItsLineAndTheRestIsStillRead) {
  struct Case {
    const char* what;
    std::string text;
    // Left empty for the syntax case, whose wording isn't fixed here; then just the file name at
    // the front is compared.
    std::string problem;  // after "FILE:"
  };
  const Case cases[] = {
      {"syntax", "[[file]]\nname = \"a\"\npath = \"/x\nlimit = 1\n", ""},
      {"missing key", "[[file]]\nname = \"a\"\nlimit = 1\n", "1: 'path' is missing"},
      {"unknown key", "[[file]]\nname = \"a\"\npath = \"/x\"\nlimt = 1\n",
       "4: unknown key 'limt' in a [[file]] source"},
      {"relative path", "[[file]]\nname = \"a\"\npath = \"var/log/x\"\n",
       "3: 'path' must be an absolute path"},
      {"limit out of range", "[[file]]\nname = \"a\"\npath = \"/x\"\nlimit = 0\n",
       "4: 'limit' must be a whole number from 1 to 16777216"},
      {"limit of the wrong type", "[[file]]\nname = \"a\"\npath = \"/x\"\nlimit = \"big\"\n",
       "4: 'limit' must be a whole number from 1 to 16777216"},
      {"bad name", "[[unit]]\nname = \"Web App\"\nunit = \"a.service\"\n",
       "2: 'name' must be 1 to 64 of a-z, 0-9 and _"},
      {"bad unit", "[[unit]]\nname = \"a\"\nunit = \"a.service; rm -rf /\"\n",
       "3: 'unit' is no unit name"},
      {"wildcard in a folder", "[[newest]]\nname = \"a\"\nglob = \"/var/*/x.log\"\n",
       "3: 'glob' may hold wildcards only in its last part"},
      {"arguments not texts",
       "[[command]]\nname = \"a\"\ncommand = \"/bin/true\"\narguments = [1]\n",
       "4: each of 'arguments' must be a text without NUL"},
      {"unknown kind", "[[script]]\nname = \"a\"\n",
       "1: 'script' is no kind of source (each source is a [[file]], [[newest]], [[command]] "
       "or [[unit]] table)"},
      {"time limit too long",
       "[[command]]\nname = \"a\"\ncommand = \"/bin/true\"\ntime_limit = 7200\n",
       "4: 'time_limit' must be a whole number from 1 to 3600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_.writeFile("etc/qzlogs/sources.d/10-good.conf",
                    "[[file]]\nname = \"good\"\npath = \"/var/log/good.log\"\n");
    // Overwritten in each round. The numbers in front of the names put it between the two good
    // files, so reading has to get past it to reach the last one.
    root_.writeFile("etc/qzlogs/sources.d/20-bad.conf", c.text);
    root_.writeFile("etc/qzlogs/sources.d/30-good.conf",
                    "[[file]]\nname = \"later\"\npath = \"/var/log/later.log\"\n");
    const SiteSources sources = read();
    ASSERT_EQ(sources.problems.size(), 1U);
    const std::string line = sources.problems[0].text();
    const std::string prefix = "/etc/qzlogs/sources.d/20-bad.conf:";
    EXPECT_TRUE(line.starts_with(prefix)) << line;
    if (!c.problem.empty()) {
      EXPECT_EQ(line, prefix + c.problem);
    }
    // The bad source yields no entry at all, even where its one mistake is an unknown key and the
    // rest of the table is complete.
    ASSERT_EQ(sources.entries.size(), 2U) << "the good files around it still count";
    EXPECT_EQ(std::get<TailedFileSource>(sources.entries[1]).name, u"later_description");
  }
}

TEST_F(SiteSourcesTest, AFileOrFolderOthersCouldChangeIsNotRead) {
  const std::string file = root_.writeFile("etc/qzlogs/sources.d/50-open.conf",
                                           "[[command]]\nname = \"a\"\ncommand = \"/bin/id\"\n");
  root_.writeFile("etc/qzlogs/sources.d/60-fine.conf",
                  "[[file]]\nname = \"b\"\npath = \"/var/log/b.log\"\n");
  // Adds write permission for the group. The text itself is valid, so the mode is the one reason
  // for it to be left out, and 60-fine.conf beside it is still read.
  ASSERT_EQ(chmod(file.c_str(), 0664), 0);
  SiteSources sources = read();
  EXPECT_EQ(problemLines(sources),
            (std::vector<std::string>{
                "/etc/qzlogs/sources.d/50-open.conf: not read: its group may write it"}));
  ASSERT_EQ(sources.entries.size(), 1U);

  // Once everyone may write the folder, none of its files count, not even 60-fine.conf, which was
  // read a moment ago. There is one problem for the folder and none for the single files.
  ASSERT_EQ(chmod(root_.pathOf("etc/qzlogs/sources.d").c_str(), 0777), 0);
  sources = read();
  EXPECT_EQ(problemLines(sources),
            (std::vector<std::string>{"/etc/qzlogs/sources.d: not read: everyone may write it"}));
  EXPECT_TRUE(sources.entries.empty());
}

TEST_F(SiteSourcesTest, AMissingOrEmptyDirectoryHasNoSourcesAndNoProblems) {
  // The directory doesn't exist yet, which counts as having no sources and not as a mistake.
  EXPECT_TRUE(read().entries.empty());
  EXPECT_TRUE(read().problems.empty());
  root_.makeDirectory("etc/qzlogs/sources.d");
  // This text is no valid TOML, so an empty list of problems shows that a file without the .conf
  // ending isn't parsed.
  root_.writeFile("etc/qzlogs/sources.d/README", "not a drop-in\n");
  EXPECT_TRUE(read().problems.empty());
}

}  // namespace
}  // namespace logs
