// Reading the site's words from its configuration: each file's [redaction] table checked on
// its own, so a problem names its file and line, then applied in order, a later file's key
// replacing an earlier one's as every drop-in directory does.
#include "host/redaction/site_knowledge.h"

#include <re2/re2.h>

#include <optional>

#include "base/config/drop_in_directory.h"
#include "base/config/toml_file.h"

namespace redact {
namespace {

// Turns TOML tables into the lists of words, patterns, domains and allowed texts, and collects
// problems beside them instead of stopping at the first. readSiteKnowledge tells a directory from
// a single file and passes each parsed file to apply, which fetches every known key through
// textsOf; patterns are also compiled once by patternProblem. One SiteKnowledgeRead goes through
// all the files, so their order decides which list remains. A list with a bad entry is dropped
// whole, and the one from an earlier file then stays.
constexpr std::size_t kMaxEntries = 10000;
constexpr std::size_t kMaxEntryBytes = 1024;

// One key's list of texts; a problem at the value that is not one.
std::optional<std::vector<std::string>> textsOf(const config::TomlFile& file,
                                                const toml::table& table, std::string_view key,
                                                std::vector<config::ConfigProblem>& problems) {
  const toml::node* node = table.get(key);
  // A key left out gives nothing and no problem, so the caller keeps what it had; an empty array
  // gives an empty list, which does replace the earlier one.
  if (node == nullptr) return std::nullopt;
  const toml::array* array = node->as_array();
  if (array == nullptr) {
    problems.push_back(config::problemAt(
        file.path, *node, "redaction." + std::string(key) + " is not a list of texts"));
    return std::nullopt;
  }
  std::vector<std::string> texts;
  for (const toml::node& element : *array) {
    const std::optional<std::string_view> text = element.value<std::string_view>();
    // The length counts bytes, not characters. The count is tested before adding, so 10000 entries
    // pass and one more rejects the whole list.
    if (!text || text->empty() || text->size() > kMaxEntryBytes || texts.size() >= kMaxEntries) {
      problems.push_back(
          config::problemAt(file.path, element,
                            "redaction." + std::string(key) +
                                " holds something that is not a short, non-empty text"));
      return std::nullopt;
    }
    // Checked here, while the element is at hand, so the problem points at the pattern itself and
    // not at the list.
    if (key == "patterns") {
      if (std::optional<std::string> problem = patternProblem(std::string(*text))) {
        problems.push_back(config::problemAt(file.path, element, "bad pattern: " + *problem));
        return std::nullopt;
      }
    }
    texts.emplace_back(*text);
  }
  return texts;
}

void apply(const config::TomlFile& file, SiteKnowledgeRead& read) {
  const toml::node* node = file.table->get("redaction");
  if (node == nullptr) return;
  const toml::table* table = node->as_table();
  if (table == nullptr) {
    read.problems.push_back(config::problemAt(file.path, *node, "redaction is not a table"));
    return;
  }
  // An unknown key is only reported; the known keys beside it still apply.
  for (const auto& [key, value] : *table) {
    const std::string_view name = key.str();
    if (name != "words" && name != "patterns" && name != "domains" && name != "allow") {
      read.problems.push_back(
          config::problemAt(file.path, value, "unknown key redaction." + std::string(name)));
    }
  }
  SiteKnowledge& k = read.knowledge;
  // Lists are replaced, not joined: ["a", "b"] followed by a later file's ["c"] leaves ["c"].
  if (auto words = textsOf(file, *table, "words", read.problems)) k.words = std::move(*words);
  if (auto patterns = textsOf(file, *table, "patterns", read.problems)) {
    k.patterns = std::move(*patterns);
  }
  if (auto domains = textsOf(file, *table, "domains", read.problems))
    k.domains = std::move(*domains);
  if (auto allow = textsOf(file, *table, "allow", read.problems)) k.allow = std::move(*allow);
}

}  // namespace

// Duplicates are kept. `more` must be another object, as a vector cannot insert a range of its own
// elements.
void SiteKnowledge::add(const SiteKnowledge& more) {
  words.insert(words.end(), more.words.begin(), more.words.end());
  patterns.insert(patterns.end(), more.patterns.begin(), more.patterns.end());
  domains.insert(domains.end(), more.domains.begin(), more.domains.end());
  allow.insert(allow.end(), more.allow.begin(), more.allow.end());
}

// Refuses `x*`, which accepts the empty text, and takes `x+`. Errors come back as the result, so
// RE2's own logging is turned off.
std::optional<std::string> patternProblem(const std::string& pattern) {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  const RE2 re(pattern, options);
  if (!re.ok()) return re.error();
  // A pattern that matches the empty text would match everywhere and hide nothing useful.
  if (RE2::FullMatch("", re)) return "it matches the empty text";
  return std::nullopt;
}

SiteKnowledgeRead readSiteKnowledge(const platform::FileSystem& files, const std::string& place,
                                    bool mayBeMissing) {
  SiteKnowledgeRead read;
  if (mayBeMissing && !files.attributesOfResolvedPath(place) && !files.listDirectory(place)) {
    return read;
  }
  if (files.listDirectory(place)) {
    const config::DropIns dropIns = config::readDropInDirectory(files, place);
    // Assigned, not appended, so it must come before apply, which adds its problems to the same
    // list.
    read.problems = dropIns.problems;
    for (const config::TomlFile& file : dropIns.files) apply(file, read);
    return read;
  }
  const config::TomlFile file = config::readTomlFile(files, place);
  if (file.problem) {
    read.problems.push_back(*file.problem);
  } else {
    apply(file, read);
  }
  return read;
}

}  // namespace redact
