// The site's words to hide: read from drop-in files (each problem located by file and line,
// a later file's key replacing an earlier one's), and what the redactor does with them.
#include "host/redaction/site_knowledge.h"

#include <gtest/gtest.h>

#include "base/system/posix_file_system.h"
#include "base/text/utf8.h"
#include "host/redaction/redactor.h"
#include "host/redaction/report_redaction.h"
#include "tests/support/temp_dir.h"

namespace {

using redact::SiteKnowledge;

std::string redacted(std::string_view line, const SiteKnowledge& site) {
  platform::MachineIdentity machine;
  machine.hostName = "hydra";
  machine.people = {{"deploy", "/home/deploy"}, {"alice", "/home/alice"}};
  redact::Redactor redactor(machine, site);
  std::u16string text = *platform::decodeUtf8Strict(line);
  redactor.redact(text);
  return platform::encodeUtf8Lossy(text);
}

TEST(SiteKnowledgeTest, WordsPatternsDomainsAndTheAllowList) {
  SiteKnowledge site;
  site.words = {"falcon", "acme-billing"};
  site.patterns = {"TICKET-[0-9]{4,}", "cust[0-9]+"};
  site.domains = {"example-corp.io"};
  site.allow = {"alice", "10.0.0.7"};
  EXPECT_EQ(redacted("Falcon deploy to acme-billing.prod: TICKET-1234 for cust42; TICKET-12 "
                     "db.example-corp.io alice 10.0.0.7 10.0.0.8",
                     site),
            "word-1 deploy to word-2.prod: word-3 for word-4; TICKET-12 "
            "host-2.domain-1.example alice 10.0.0.7 192.0.2.1");
}

TEST(SiteKnowledgeTest, APatternMatchEndsBeforeACharacterOutsideAscii) {
  SiteKnowledge site;
  site.patterns = {"id=[^ ]+"};
  EXPECT_EQ(redacted("id=ab\xC3\xA9"
                     "cd id=x",
                     site),
            "word-1\xC3\xA9"
            "cd word-2");
}

TEST(SiteKnowledgeTest, DropInFilesApplyInOrderAndEachProblemNamesItsLine) {
  qztest::TempDir dir;
  dir.writeFile("d/10-base.conf",
                "[redaction]\nwords = [\"a1\", \"a2\"]\ndomains = [\"x.example\"]\n");
  dir.writeFile("d/20-site.conf", "[redaction]\nwords = [\"b1\"]\n");
  dir.writeFile("d/notes.txt", "[redaction]\nwords = 3\n");
  const platform::PosixFileSystem files;
  const redact::SiteKnowledgeRead read = redact::readSiteKnowledge(files, dir.pathOf("d"), false);
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.knowledge.words, (std::vector<std::string>{"b1"}));
  EXPECT_EQ(read.knowledge.domains, (std::vector<std::string>{"x.example"}));

  dir.writeFile("bad.conf",
                "[redaction]\nwords = [\"ok\"]\npatterns = [\"(\"]\nallow = [1]\ncolour = []\n");
  const redact::SiteKnowledgeRead bad =
      redact::readSiteKnowledge(files, dir.pathOf("bad.conf"), false);
  std::vector<std::string> problems;
  for (const auto& p : bad.problems) problems.push_back(p.text());
  const std::string path = dir.pathOf("bad.conf");
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0], path + ":5: unknown key redaction.colour");
  EXPECT_TRUE(problems[1].starts_with(path + ":3: bad pattern: ")) << problems[1];
  EXPECT_EQ(problems[2],
            path + ":4: redaction.allow holds something that is not a short, non-empty text");

  EXPECT_TRUE(redact::readSiteKnowledge(files, dir.pathOf("none.d"), true).problems.empty());
  EXPECT_EQ(redact::readSiteKnowledge(files, dir.pathOf("none.conf"), false).problems.size(), 1u);
}

TEST(SiteKnowledgeTest, APatternThatMatchesNothingInParticularIsRefused) {
  EXPECT_FALSE(redact::patternProblem("TICKET-[0-9]+").has_value());
  EXPECT_TRUE(redact::patternProblem("a*").has_value());
  EXPECT_TRUE(redact::patternProblem("[").has_value());
}

TEST(DryRunTest, CountsByCategoryWithTheFirstPlacesAndNoValuesUnlessAsked) {
  qz::Dictionary item;
  item.set(u"contents", u"from 10.0.0.7\nfrom 10.0.0.8\nfrom 10.0.0.7\npassword=hunter2\n");
  qz::Dictionary report;
  report.set(u"_items", qz::List{item});
  redact::Redactor redactor(platform::MachineIdentity{});
  redact::RedactionTally tally;
  std::u16string header = u"host 10.0.0.9";
  redact::redactText(header, redactor, &tally, "header");
  redact::redactDictionary(report, redactor, &tally);
  EXPECT_EQ(redact::dryRunText(tally, redactor, false),
            "category\treplaced\tdistinct\tfirst places\n"
            "ipv4\t4\t3\theader line 1, _items[0].contents line 1, _items[0].contents line 2\n"
            "secret\t1\t1\t_items[0].contents line 4\n");
  EXPECT_TRUE(redact::dryRunText(tally, redactor, true)
                  .starts_with("category\treplaced\tdistinct\tfirst places\n"
                               "ipv4\t4\t3\theader line 1 (10.0.0.9 -> 192.0.2.1), _items[0]"));
  redact::RedactionTally none;
  EXPECT_EQ(redact::dryRunText(none, redact::Redactor(platform::MachineIdentity{}), false),
            "category\treplaced\tdistinct\tfirst places\nnothing to replace\n");
}

}  // namespace
