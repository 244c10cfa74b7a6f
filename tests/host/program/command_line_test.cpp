// qzreport's options: every accepted form, and a clear error for each rejected one.
#include "host/program/command_line.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

CommandLineOptions optionsWith(ReportFormat format, std::optional<std::string> output = {},
                               std::optional<std::string> plugin = {}, bool help = false,
                               bool version = false) {
  return CommandLineOptions{
      format, std::move(output), std::move(plugin), help, version, false, {}, {}, {}};
}

TEST(CommandLineTest, AcceptedArguments) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    CommandLineOptions expected;
  };
  const std::vector<Case> cases = {
      {"defaults", {}, optionsWith(ReportFormat::kText)},
      {"json", {"--format", "json"}, optionsWith(ReportFormat::kJson)},
      {"html",
       {"--format=html", "--output", "report.html"},
       optionsWith(ReportFormat::kHtml, "report.html")},
      {"text named", {"--format=text"}, optionsWith(ReportFormat::kText)},
      {"all three, both spellings",
       {"--output=out.json", "--format", "json", "--plugin", "/m.so"},
       optionsWith(ReportFormat::kJson, "out.json", "/m.so")},
      {"value that looks like an option",
       {"--output", "--format"},
       optionsWith(ReportFormat::kText, "--format")},
      {"value holding '='", {"--output=a=b"}, optionsWith(ReportFormat::kText, "a=b")},
      {"help", {"--help"}, optionsWith(ReportFormat::kText, {}, {}, true)},
      {"short help", {"-h"}, optionsWith(ReportFormat::kText, {}, {}, true)},
      {"a prefix of a name", {"--form=json", "--out", "r"}, optionsWith(ReportFormat::kJson, "r")},
      {"value after --",
       {"--output", "--", "--format=json"},
       optionsWith(ReportFormat::kJson, "--")},
      {"version", {"--version"}, optionsWith(ReportFormat::kText, {}, {}, false, true)},
      {"version stops the parsing",
       {"--version", "--bogus"},
       optionsWith(ReportFormat::kText, {}, {}, false, true)},
      {"help stops the parsing",
       {"--format", "json", "--help", "--bogus"},
       optionsWith(ReportFormat::kJson, {}, {}, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parseCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineOptions>(parsed))
        << std::get<CommandLineError>(parsed).message;
    EXPECT_EQ(std::get<CommandLineOptions>(parsed), c.expected);
  }
}

TEST(CommandLineTest, TheRedactionOptionsEachImplyRedaction) {
  const auto parsed = parseCommandLine({"--redact-dry-run=values", "--redact-words", "a,,b",
                                        "--redact-allow=c", "--redact-domains", "x.example",
                                        "--redact-pattern", "T-[0-9]+", "--redact-config", "d"});
  ASSERT_TRUE(std::holds_alternative<CommandLineOptions>(parsed))
      << std::get<CommandLineError>(parsed).message;
  const CommandLineOptions& o = std::get<CommandLineOptions>(parsed);
  EXPECT_TRUE(o.redact && o.redactDryRun && o.redactShowValues);
  EXPECT_EQ(o.redactWords, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(o.redactAllow, (std::vector<std::string>{"c"}));
  EXPECT_EQ(o.redactDomains, (std::vector<std::string>{"x.example"}));
  EXPECT_EQ(o.redactPattern, "T-[0-9]+");
  EXPECT_EQ(o.redactConfigPath, "d");
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--redact-words", "a"},
                                                    {"--redact-config", "c"},
                                                    {"--redact-dry-run"}}) {
    const auto one = parseCommandLine(arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineOptions>(one)) << arguments[0];
    EXPECT_TRUE(std::get<CommandLineOptions>(one).redact) << arguments[0];
    EXPECT_FALSE(std::get<CommandLineOptions>(one).redactShowValues) << arguments[0];
  }
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--redact-dry-run=all"},
        {"--redact-words", ","},
        {"--redact-dry-run", "--redact-map", "m.tsv"}}) {
    EXPECT_TRUE(std::holds_alternative<CommandLineError>(parseCommandLine(arguments)))
        << arguments[0];
  }
}

TEST(CommandLineTest, RejectedArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"report.txt"}, "unexpected argument 'report.txt'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--format", "xml"}, "unknown format 'xml' (expected text, json, html or ndjson)"},
      {{"--format", "JSON"}, "unknown format 'JSON' (expected text, json, html or ndjson)"},
      {{"--format"}, "option --format needs a value"},
      {{"--output"}, "option --output needs a value"},
      {{"--output="}, "option --output needs a non-empty value"},
      {{"--plugin", ""}, "option --plugin needs a non-empty value"},
      {{"--format", "json", "--format", "text"}, "option --format given more than once"},
      {{"--output", "a", "--output=b"}, "option --output given more than once"},
      {{"--help=yes"}, "option --help takes no value"},
      {{"--version=1"}, "option --version takes no value"},
      {{"--form", "json", "--format=text"}, "option --format given more than once"},
      {{"--", "--format=json"}, "unexpected argument '--format=json'"},
      {{"--output", "r", "r\x1b[0m"}, "unexpected argument 'r\\x1B[0m'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const auto parsed = parseCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(parsed));
    EXPECT_EQ(std::get<CommandLineError>(parsed).message, c.message);
  }
}

TEST(CommandLineTest, RedactionOptions) {
  struct Case {
    std::vector<std::string> arguments;
    bool redact;
    std::optional<std::string> mapPath;
  };
  const Case cases[] = {
      {{}, false, {}},
      {{"--redact"}, true, {}},
      {{"--redact", "--format", "json"}, true, {}},
      {{"--redact-map", "map.tsv"}, true, "map.tsv"},  // a map means a redacted report
      {{"--redact", "--redact-map=map.tsv"}, true, "map.tsv"},
  };
  for (const Case& c : cases) {
    const auto parsed = parseCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineOptions>(parsed)) << c.arguments.size();
    EXPECT_EQ(std::get<CommandLineOptions>(parsed).redact, c.redact);
    EXPECT_EQ(std::get<CommandLineOptions>(parsed).redactMapPath, c.mapPath);
  }
  for (const std::vector<std::string>& rejected :
       std::vector<std::vector<std::string>>{{"--redact=yes"},
                                             {"--redact-map"},
                                             {"--redact-map="},
                                             {"--redact-map", "a", "--redact-map", "b"}}) {
    EXPECT_TRUE(std::holds_alternative<CommandLineError>(parseCommandLine(rejected)))
        << rejected[0];
  }
}

TEST(CommandLineTest, SavedReportAndIndexOptions) {
  const auto parsed = [](std::vector<std::string> arguments) {
    return parseCommandLine(arguments);
  };
  {
    const auto given = parsed({"--from-json", "r.json", "--format", "html", "--output", "r.html"});
    ASSERT_TRUE(std::holds_alternative<CommandLineOptions>(given));
    const CommandLineOptions& options = std::get<CommandLineOptions>(given);
    EXPECT_EQ(options.fromJsonPath, "r.json");
    EXPECT_EQ(options.format, ReportFormat::kHtml);
    EXPECT_EQ(options.outputPath, "r.html");
  }
  {
    const auto given = parsed({"--index=fleet"});
    ASSERT_TRUE(std::holds_alternative<CommandLineOptions>(given));
    EXPECT_EQ(std::get<CommandLineOptions>(given).indexDirectory, "fleet");
  }
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } rejected[] = {
      {{"--index", "fleet", "--format", "json"}, "option --index takes no other option"},
      {{"--output", "x", "--index", "fleet"}, "option --index takes no other option"},
      {{"--index", ""}, "option --index needs a non-empty value"},
      {{"--from-json", "r.json", "--plugin", "m.so"},
       "option --from-json cannot be given with --plugin"},
      {{"--from-json", "r.json", "--redact"},
       "option --from-json cannot be given with --redact or --redact-map"},
      {{"--redact-map", "m.tsv", "--from-json", "r.json"},
       "option --from-json cannot be given with --redact or --redact-map"},
      {{"--redact-map", "r.txt", "--output", "r.txt"},
       "options --redact-map and --output name one file"},
  };
  for (const auto& c : rejected) {
    SCOPED_TRACE(c.message);
    const auto given = parsed(c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(given));
    EXPECT_EQ(std::get<CommandLineError>(given).message, c.message);
  }
}

TEST(CommandLineTest, UsageNamesEveryOption) {
  const std::string usage = usageText("qzreport");
  EXPECT_TRUE(usage.starts_with("Usage: qzreport "));
  for (const char* option : {"--format", "--output", "--plugin", "--redact", "--redact-map",
                             "--from-json", "--index", "--help"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

TEST(CommandLineTest, CatalogueAndSiteSourcesOptions) {
  const auto options = [](const std::vector<std::string>& arguments) {
    auto parsed = parseCommandLine(arguments);
    EXPECT_TRUE(std::holds_alternative<CommandLineOptions>(parsed));
    return std::get<CommandLineOptions>(parsed);
  };
  EXPECT_EQ(options({}).catalogue, std::nullopt) << "without the option the module decides";
  EXPECT_EQ(options({"--catalogue", "linux"}).catalogue, "linux");
  EXPECT_EQ(options({"--catalogue=standard"}).catalogue, "standard");
  const CommandLineOptions withSources = options({"--catalogue=linux", "--sources", "/srv/s.d"});
  EXPECT_EQ(withSources.sourcesDirectory, "/srv/s.d");

  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case rejected[] = {
      {{"--catalogue", "desktop"}, "unknown catalogue 'desktop' (expected standard or linux)"},
      {{"--catalogue", "specified"}, "unknown catalogue 'specified' (expected standard or linux)"},
      {{"--catalogue", ""}, "option --catalogue needs a non-empty value"},
      {{"--sources", "/srv/s.d"}, "option --sources needs --catalogue linux"},
      {{"--catalogue", "standard", "--sources", "d"}, "option --sources needs --catalogue linux"},
      {{"--catalogue", "linux", "--catalogue", "linux"}, "option --catalogue given more than once"},
  };
  for (const Case& c : rejected) {
    SCOPED_TRACE(c.message);
    const auto parsed = parseCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(parsed));
    EXPECT_EQ(std::get<CommandLineError>(parsed).message, c.message);
  }
}

}  // namespace
}  // namespace qz
