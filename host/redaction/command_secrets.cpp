// The tools as a table: each names the short options whose value is a password (given apart,
// "-p SECRET", or joined, "-pSECRET"), and a few read their password from a place of their
// own (a positional argument, the part after "user:"). A command's arguments are split at
// blanks, quotes kept together, and read once; a tool named among them (sshpass's command,
// a second tool after a wrapper) changes the rules from there.
#include "host/redaction/command_secrets.h"

#include <array>
#include <cstdint>

#include "host/redaction/ascii_class.h"

namespace redact {
namespace {

enum class Form {
  kFlags,         // the listed options' values
  kAfterColon,    // the listed options' values are "user:password"
  kAfterPercent,  // the listed options' values are "user%password"
  kHtpasswd,      // batch mode's last positional argument
  kEcho,          // "user:password" arguments, when piped into chpasswd
  kOpenssl,       // "-pass pass:SECRET" and its kin
};

struct Tool {
  std::u16string_view name;
  std::u16string_view flags;  // short options whose value is the password
  Form form;
  bool joined;                   // "-pSECRET" as well as "-p SECRET"
  std::u16string_view required;  // a word that must come first ("docker login")
};

constexpr std::array<Tool, 34> kTools = {{
    {u"mysql", u"p", Form::kFlags, true, {}},
    {u"mysqldump", u"p", Form::kFlags, true, {}},
    {u"mysqladmin", u"p", Form::kFlags, true, {}},
    {u"mysqlimport", u"p", Form::kFlags, true, {}},
    {u"mysqlshow", u"p", Form::kFlags, true, {}},
    {u"mysqlcheck", u"p", Form::kFlags, true, {}},
    {u"mariadb", u"p", Form::kFlags, true, {}},
    {u"mariadb-dump", u"p", Form::kFlags, true, {}},
    {u"mariadb-admin", u"p", Form::kFlags, true, {}},
    {u"sshpass", u"p", Form::kFlags, true, {}},
    {u"usermod", u"p", Form::kFlags, false, {}},
    {u"useradd", u"p", Form::kFlags, false, {}},
    {u"docker", u"p", Form::kFlags, false, u"login"},
    {u"podman", u"p", Form::kFlags, false, u"login"},
    {u"nerdctl", u"p", Form::kFlags, false, u"login"},
    {u"buildah", u"p", Form::kFlags, false, u"login"},
    {u"ldapsearch", u"w", Form::kFlags, true, {}},
    {u"ldapadd", u"w", Form::kFlags, true, {}},
    {u"ldapmodify", u"w", Form::kFlags, true, {}},
    {u"ldapdelete", u"w", Form::kFlags, true, {}},
    {u"ldapwhoami", u"w", Form::kFlags, true, {}},
    {u"ldapcompare", u"w", Form::kFlags, true, {}},
    {u"ldapmodrdn", u"w", Form::kFlags, true, {}},
    {u"ldappasswd", u"wsa", Form::kFlags, true, {}},
    {u"redis-cli", u"a", Form::kFlags, false, {}},
    {u"mongo", u"p", Form::kFlags, false, {}},
    {u"mongosh", u"p", Form::kFlags, false, {}},
    {u"mongodump", u"p", Form::kFlags, false, {}},
    {u"mongorestore", u"p", Form::kFlags, false, {}},
    {u"curl", u"u", Form::kAfterColon, true, {}},
    {u"smbclient", u"U", Form::kAfterPercent, true, {}},
    {u"htpasswd", {}, Form::kHtpasswd, false, {}},
    {u"echo", {}, Form::kEcho, false, {}},
    {u"openssl", {}, Form::kOpenssl, false, {}},
}};

const Tool* toolNamed(std::u16string_view word) {
  for (const Tool& tool : kTools) {
    if (tool.name == word) return &tool;
  }
  if (word == u"printf") return toolNamed(u"echo");
  return nullptr;
}

bool endsCommand(char16_t c) {
  return c == u'\n' || c == u'\r' || c == u';' || c == u'|' || c == u'&';
}
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool isQuote(char16_t c) { return c == u'\'' || c == u'"'; }

// One argument: where its text is (inside its quotes when it has them).
struct Argument {
  std::size_t begin;
  std::size_t end;
  std::u16string_view text;
};

class Arguments {
 public:
  explicit Arguments(std::u16string_view s) : s_(s) {}

  // The next argument of this command, or nothing at the command's end.
  bool next(Argument& out) {
    while (at_ < s_.size() && isBlank(s_[at_])) ++at_;
    if (at_ >= s_.size() || endsCommand(s_[at_])) return false;
    std::size_t begin = at_;
    std::size_t end;
    if (isQuote(s_[at_])) {
      const char16_t quote = s_[at_];
      begin = ++at_;
      while (at_ < s_.size() && s_[at_] != quote && s_[at_] != u'\n' && s_[at_] != u'\r') ++at_;
      end = at_;
      if (at_ < s_.size() && s_[at_] == quote) ++at_;
    } else {
      while (at_ < s_.size() && !isSpace(s_[at_]) && !endsCommand(s_[at_])) ++at_;
      end = at_;
      // The quote that closes a string the whole command stands in ("bash -c 'mysql -pX'").
      while (end > begin && isQuote(s_[end - 1])) --end;
    }
    out = {begin, end, s_.substr(begin, end - begin)};
    return true;
  }
  std::size_t at() const { return at_; }
  // Past a '|' ending the command: the next command's name, and where it ends.
  std::u16string_view pipedInto() {
    if (at_ >= s_.size() || s_[at_] != u'|') return {};
    std::size_t a = at_ + 1;
    while (a < s_.size() && isBlank(s_[a])) ++a;
    std::size_t b = a;
    while (b < s_.size() && !isSpace(s_[b]) && !endsCommand(s_[b])) ++b;
    at_ = b;
    std::u16string_view name = s_.substr(a, b - a);
    if (name == u"sudo") return pipedIntoAfter(b);
    return name;
  }

 private:
  std::u16string_view pipedIntoAfter(std::size_t a) {
    while (a < s_.size() && isBlank(s_[a])) ++a;
    std::size_t b = a;
    while (b < s_.size() && !isSpace(s_[b]) && !endsCommand(s_[b])) ++b;
    at_ = b;
    return s_.substr(a, b - a);
  }

  std::u16string_view s_;
  std::size_t at_ = 0;
};

std::u16string_view baseName(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

void addAfter(std::vector<Span>& out, const Argument& a, char16_t separator) {
  const std::size_t at = a.text.find(separator);
  if (at != std::u16string_view::npos && at + 1 < a.text.size()) {
    out.push_back({a.begin + at + 1, a.end});
  }
}

void addValue(std::vector<Span>& out, const Tool& tool, std::size_t begin, std::size_t end,
              std::u16string_view text) {
  if (begin >= end) return;
  const Argument a{begin, end, text};
  if (tool.form == Form::kAfterColon) {
    addAfter(out, a, u':');
  } else if (tool.form == Form::kAfterPercent) {
    addAfter(out, a, u'%');
  } else {
    out.push_back({begin, end});
  }
}

}  // namespace

// For each length of a tool's name, the first letters such names have: one test rules out
// nearly every word of a log before any name is compared.
struct NameFilter {
  std::uint32_t firsts[16] = {};
};
constexpr NameFilter kNameFilter = [] {
  NameFilter filter;
  for (const Tool& tool : kTools) filter.firsts[tool.name.size()] |= 1u << (tool.name[0] - u'a');
  filter.firsts[6] |= 1u << (u'p' - u'a');  // printf
  return filter;
}();

bool isPasswordCommand(std::u16string_view word) {
  if (word.size() < 4 || word.size() >= 16) return false;
  const char16_t first = word[0];
  if (first < u'a' || first > u'z' || !(kNameFilter.firsts[word.size()] >> (first - u'a') & 1)) {
    return false;
  }
  return toolNamed(word) != nullptr;
}

std::size_t commandSecrets(std::u16string_view command, std::u16string_view rest,
                           std::vector<Span>& secrets) {
  const Tool* tool = toolNamed(command);
  if (tool == nullptr) return 0;
  Arguments args(rest);
  Argument a{};
  bool requiredSeen = tool->required.empty();
  bool valueNext = false;  // the argument before was an option whose value is the password
  bool skipNext = false;   // the argument before was an option with another value
  bool batch = false, noFile = false;
  std::vector<Argument> positional;
  while (args.next(a)) {
    if (valueNext) {
      valueNext = false;
      if (!a.text.empty() && a.text[0] != u'-') {
        if (tool->form == Form::kOpenssl) {
          if (a.text.starts_with(u"pass:")) secrets.push_back({a.begin + 5, a.end});
        } else {
          addValue(secrets, *tool, a.begin, a.end, a.text);
        }
        continue;
      }
    }
    if (skipNext) {
      skipNext = false;
      continue;
    }
    const std::u16string_view t = a.text;
    if (t.size() >= 2 && t[0] == u'-' && t[1] != u'-') {
      if (tool->form == Form::kOpenssl) {
        valueNext = t == u"-pass" || t == u"-passin" || t == u"-passout" || t == u"-k";
        continue;
      }
      if (tool->form == Form::kHtpasswd) {
        batch = batch || t.find(u'b') != std::u16string_view::npos;
        noFile = noFile || t.find(u'n') != std::u16string_view::npos;
        skipNext = t == u"-C" || t == u"-r";
        continue;
      }
      if (!requiredSeen) continue;
      const char16_t flag = t[1];
      if (tool->flags.find(flag) == std::u16string_view::npos) continue;
      if (t.size() == 2) {
        valueNext = true;
      } else if (tool->joined) {
        addValue(secrets, *tool, a.begin + 2, a.end, t.substr(2));
      }
      continue;
    }
    if (t.starts_with(u"--")) {
      // curl's and smbclient's long form of the same option.
      if ((tool->form == Form::kAfterColon || tool->form == Form::kAfterPercent) &&
          t == u"--user") {
        valueNext = true;
      }
      continue;
    }
    if (!requiredSeen && t == tool->required) {
      requiredSeen = true;
      continue;
    }
    // A tool run by this one (sshpass -p X mysql -pY): its own rules from here on.
    if (const Tool* inner = toolNamed(baseName(t));
        inner != nullptr && inner->form != Form::kEcho && tool->form != Form::kHtpasswd &&
        tool->form != Form::kEcho) {
      tool = inner;
      requiredSeen = tool->required.empty();
      continue;
    }
    positional.push_back(a);
  }
  if (tool->form == Form::kHtpasswd && batch) {
    const std::size_t index = noFile ? 1 : 2;
    if (positional.size() > index) {
      secrets.push_back({positional[index].begin, positional[index].end});
    }
  }
  if (tool->form == Form::kEcho) {
    const std::u16string_view into = baseName(args.pipedInto());
    if (into == u"chpasswd") {
      for (const Argument& p : positional) {
        Argument line = p;
        if (line.text.ends_with(u"\\n")) {
          line.end -= 2;
          line.text.remove_suffix(2);
        }
        addAfter(secrets, line, u':');
      }
    }
  }
  return args.at();
}

}  // namespace redact
