// Site sources from TOML tables: each kind's keys checked for type and range, every problem
// located at the line of the value (or the table) it is about.
#include "reporter/site_sources.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "base/config/drop_in_directory.h"
#include "base/text/file_name_text.h"
#include "base/text/utf8.h"

namespace logs {
namespace {

// Each limit is checked against this 16 MiB ceiling (16777216) before it is narrowed, so the casts
// to 32 bits in readFile and readNewest cannot lose digits. Raising it past 4294967295 would break
// that.
constexpr std::int64_t kMaxLimit = 16 * 1024 * 1024;
constexpr std::int64_t kMaxCount = 100;
constexpr std::int64_t kMaxTimeLimitSeconds = 3600;
// Counts the name as written in the drop-in. The suffix comes on top, so a finished name key can
// reach 64 + 12 = 76 characters.
constexpr std::size_t kMaxNameLength = 64;
constexpr std::u16string_view kNameKeySuffix = u"_description";

// One table of a drop-in, checked key by key; the first problem ends it.
class TableReader {
 public:
  // Entries go to `entries` with the line of their table, so that the sources of a file can
  // be walked in the order they stand in it (a table keeps its keys sorted, not in order).
  TableReader(const std::string& path, const toml::table& table, SiteSources& into,
              std::vector<std::pair<std::size_t, CatalogueEntry>>& entries)
      : path_(path), table_(table), into_(into), entries_(entries) {}

  // The readers call their getters first and ask this once before dereferencing the results: while
  // it is true, each required value is present and within its range.
  bool ok() const { return ok_; }

  void add(CatalogueEntry entry) {
    entries_.emplace_back(table_.source().begin.line, std::move(entry));
  }

  // Only the first call for a table records a problem. The getters still run after it, and this
  // guard keeps their follow-up complaints out of the list.
  void fail(const toml::node& node, std::string what) {
    if (!ok_) return;
    ok_ = false;
    into_.problems.push_back(config::problemAt(path_, node, std::move(what)));
  }

  // Only the keys of the kind: a misspelt key would otherwise be silently without effect.
  void allowOnly(std::initializer_list<std::string_view> keys, std::string_view kind) {
    // The loop runs on after an unknown key, but fail() keeps just the first, which is the first
    // in the table's sorted key order and not in the file's.
    for (const auto& [key, value] : table_) {
      if (std::find(keys.begin(), keys.end(), key.str()) == keys.end()) {
        fail(value, "unknown key '" + std::string(key.str()) + "' in a [[" + std::string(kind) +
                        "]] source");
      }
    }
  }

  // Gives nothing once the table has failed, even when this key itself is in order. A value handed
  // back is therefore non-empty and free of NUL.
  std::optional<std::string> text(std::string_view key, bool required = true) {
    const toml::node* node = table_.get(key);
    if (node == nullptr) {
      if (required) fail(table_, "'" + std::string(key) + "' is missing");
      return std::nullopt;
    }
    const std::optional<std::string> value = node->value<std::string>();
    if (!value) fail(*node, "'" + std::string(key) + "' must be a text");
    if (value && value->empty()) fail(*node, "'" + std::string(key) + "' is empty");
    // A C string ends at its first NUL, so a path like "/a\0b" would shrink to "/a" wherever it is
    // passed on as one.
    if (value && value->find('\0') != std::string::npos) {
      fail(*node, "'" + std::string(key) + "' holds a NUL character");
    }
    return ok_ ? value : std::nullopt;
  }

  // An absent key gives `otherwise`, which is not checked against the range; with no `otherwise`
  // the key is required. Unlike text(), this can return a value after an earlier failure, so a
  // result alone does not prove that the table is good.
  std::optional<std::int64_t> integer(std::string_view key, std::int64_t low, std::int64_t high,
                                      std::optional<std::int64_t> otherwise) {
    const toml::node* node = table_.get(key);
    if (node == nullptr) {
      if (!otherwise) fail(table_, "'" + std::string(key) + "' is missing");
      return otherwise;
    }
    // The exact form takes TOML integers only: 10.0 is reported as a problem and not converted to
    // 10.
    const std::optional<std::int64_t> value = node->value_exact<std::int64_t>();
    if (!value || *value < low || *value > high) {
      fail(*node, "'" + std::string(key) + "' must be a whole number from " + std::to_string(low) +
                      " to " + std::to_string(high));
      return std::nullopt;
    }
    return value;
  }

  // The key is optional and an absent one gives an empty list. Empty texts are allowed as
  // elements. After a bad element the list is cut short, but the table has failed by then and the
  // list goes unused.
  std::vector<std::u16string> texts(std::string_view key) {
    std::vector<std::u16string> out;
    const toml::node* node = table_.get(key);
    if (node == nullptr) return out;
    const toml::array* array = node->as_array();
    if (array == nullptr) {
      fail(*node, "'" + std::string(key) + "' must be a list of texts");
      return out;
    }
    for (const toml::node& element : *array) {
      const std::optional<std::string> value = element.value<std::string>();
      if (!value || value->find('\0') != std::string::npos) {
        fail(element, "each of '" + std::string(key) + "' must be a text without NUL");
        return out;
      }
      out.push_back(utf16(*value));
    }
    return out;
  }

  // "name": lower-case letters, digits and "_", the name key without its "_description".
  std::optional<std::u16string> nameKey() {
    const std::optional<std::string> name = text("name");
    if (!name) return std::nullopt;
    const bool wellFormed =
        name->size() <= kMaxNameLength && std::all_of(name->begin(), name->end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        });
    if (!wellFormed) {
      fail(*table_.get("name"), "'name' must be 1 to 64 of a-z, 0-9 and _");
      return std::nullopt;
    }
    std::u16string key = utf16(*name);
    // "nginx" and "nginx_description" both end up as the key "nginx_description". Two sources with
    // the same key are not detected here.
    if (!key.ends_with(kNameKeySuffix)) key += kNameKeySuffix;
    return key;
  }

  std::optional<std::string> absolutePath(std::string_view key) {
    std::optional<std::string> path = text(key);
    // front() needs a non-empty text, which text() has already ensured.
    if (path && path->front() != '/') {
      fail(*table_.get(key), "'" + std::string(key) + "' must be an absolute path");
      return std::nullopt;
    }
    return path;
  }

  // Texts from the file reach the report as file names and arguments: UTF-8, as TOML is.
  static std::u16string utf16(const std::string& utf8) { return platform::decodeFileName(utf8); }

  const toml::table& table() const { return table_; }

 private:
  const std::string& path_;
  const toml::table& table_;
  SiteSources& into_;
  std::vector<std::pair<std::size_t, CatalogueEntry>>& entries_;
  bool ok_ = true;
};

// As in the other readers, the order of the calls decides which problem is reported: an unknown
// key first, then the name, then the rest. A limit left out becomes 32768.
void readFile(TableReader& in) {
  in.allowOnly({"name", "path", "limit"}, "file");
  const std::optional<std::u16string> name = in.nameKey();
  const std::optional<std::string> path = in.absolutePath("path");
  const std::optional<std::int64_t> limit = in.integer("limit", 1, kMaxLimit, 32768);
  if (!in.ok()) return;
  in.add(TailedFileSource{TableReader::utf16(*path), *name, static_cast<std::uint32_t>(*limit)});
}

void readNewest(TableReader& in) {
  in.allowOnly({"name", "glob", "count", "limit"}, "newest");
  const std::optional<std::u16string> name = in.nameKey();
  const std::optional<std::string> glob = in.absolutePath("glob");
  const std::optional<std::int64_t> count = in.integer("count", 1, kMaxCount, 1);
  const std::optional<std::int64_t> limit = in.integer("limit", 1, kMaxLimit, 32768);
  if (!in.ok()) return;
  // The path is known to start with '/', so rfind always finds one.
  const std::size_t slash = glob->rfind('/');
  const std::string directory = slash == 0 ? "/" : glob->substr(0, slash);
  const std::string pattern = glob->substr(slash + 1);
  if (directory.find_first_of("*?[") != std::string::npos || pattern.empty()) {
    in.fail(*in.table().get("glob"), "'glob' may hold wildcards only in its last part");
    return;
  }
  in.add(NewestFilesSource{TableReader::utf16(directory), TableReader::utf16(pattern),
                           static_cast<std::size_t>(*count), *name,
                           static_cast<std::uint32_t>(*limit), NewestFilesSource::Reading::kTail});
}

void readCommand(TableReader& in) {
  in.allowOnly({"name", "command", "arguments", "limit", "time_limit"}, "command");
  const std::optional<std::u16string> name = in.nameKey();
  const std::optional<std::string> command = in.absolutePath("command");
  std::vector<std::u16string> arguments = in.texts("arguments");
  const std::optional<std::int64_t> limit = in.integer("limit", 1, kMaxLimit, 32768);
  // The default is the Linux catalogue's own time limit, cut down to whole seconds.
  const std::optional<std::int64_t> seconds =
      in.integer("time_limit", 1, kMaxTimeLimitSeconds,
                 std::chrono::duration_cast<std::chrono::seconds>(kLinuxCommandTimeLimit).count());
  if (!in.ok()) return;
  in.add(TimedCommandSource{TableReader::utf16(*command), std::move(arguments), *name,
                            static_cast<std::uint64_t>(*limit), std::chrono::seconds(*seconds)});
}

void readUnit(TableReader& in) {
  in.allowOnly({"name", "unit", "limit"}, "unit");
  const std::optional<std::u16string> name = in.nameKey();
  const std::optional<std::string> unit = in.text("unit");
  const std::optional<std::int64_t> limit = in.integer("limit", 1, kMaxLimit, 32768);
  if (!in.ok()) return;
  // The backslash is let through because systemd escapes characters in unit names, as in
  // "a\x2db.service". Wildcards such as "a*.service" are refused. The cast matters: std::isalnum
  // is undefined for negative char values.
  const bool wellFormed =
      unit->size() <= 256 && std::all_of(unit->begin(), unit->end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               std::string_view(":-_.@\\").find(c) != std::string_view::npos;
      });
  if (!wellFormed) {
    in.fail(*in.table().get("unit"), "'unit' is no unit name");
    return;
  }
  in.add(StoreSelectionSource{StoreSelectionSource::Selection::kUnitMessages, *name,
                              static_cast<std::uint64_t>(*limit), TableReader::utf16(*unit)});
}

// Ties the name of an array of tables to the reader for its elements. A new kind needs a row in
// kKinds, and the text of the problem in siteSourcesOfTable lists the kinds too.
struct Kind {
  std::string_view key;
  void (*read)(TableReader&);
};

constexpr std::array<Kind, 4> kKinds = {{
    {"file", readFile},
    {"newest", readNewest},
    {"command", readCommand},
    {"unit", readUnit},
}};

}  // namespace

// Problems go to `into` at once, while entries are gathered aside and appended after sorting. A
// bad table costs only its own entry; the others of the file still count.
void siteSourcesOfTable(const std::string& path, const toml::table& table, SiteSources& into) {
  std::vector<std::pair<std::size_t, CatalogueEntry>> entries;
  for (const auto& [key, value] : table) {
    const auto kind = std::find_if(kKinds.begin(), kKinds.end(),
                                   [&](const Kind& k) { return k.key == key.str(); });
    const toml::array* tables = value.as_array();
    // A single [file] table is no array and is refused here as well. Past this check each element
    // is a table, which the as_table() dereference below relies on.
    if (kind == kKinds.end() || tables == nullptr || !tables->is_array_of_tables()) {
      into.problems.push_back(config::problemAt(
          path, value,
          "'" + std::string(key.str()) +
              "' is no kind of source (each source is a [[file]], [[newest]], [[command]] or "
              "[[unit]] table)"));
      continue;
    }
    for (const toml::node& element : *tables) {
      // A new reader for each table, since its failed state is permanent and would otherwise
      // silence the tables after it.
      TableReader reader(path, *element.as_table(), into, entries);
      kind->read(reader);
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [line, entry] : entries) into.entries.push_back(std::move(entry));
}

// Appends file by file in the order dropInFiles gives. Lines are sorted within one file only, so
// those of different files never mix.
void readSiteSources(const platform::FileSystem& files, const std::string& directory,
                     SiteSources& into) {
  const std::vector<std::string> paths = config::dropInFiles(files, directory);
  if (paths.empty()) return;
  if (const std::optional<std::string> reason = files.changeableByOthers(directory)) {
    into.problems.push_back({directory, 0, "not read: " + *reason});
    return;
  }
  for (const std::string& path : paths) {
    // Checked per file and before its content is read; a refused file leaves the remaining ones in
    // play.
    if (const std::optional<std::string> reason = files.changeableByOthers(path)) {
      into.problems.push_back({path, 0, "not read: " + *reason});
      continue;
    }
    config::TomlFile file = config::readTomlFile(files, path);
    if (file.problem) {
      into.problems.push_back(std::move(*file.problem));
      continue;
    }
    siteSourcesOfTable(path, *file.table, into);
  }
}

}  // namespace logs
