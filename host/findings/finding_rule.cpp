// The severity names, as rules files and every output format spell them.
#include "host/findings/finding_rule.h"

#include <array>
#include <utility>

namespace findings {
namespace {

constexpr std::array<std::pair<Severity, std::string_view>, 4> kSeverityNames = {{
    {Severity::kCritical, "critical"},
    {Severity::kError, "error"},
    {Severity::kWarning, "warning"},
    {Severity::kNotice, "notice"},
}};

}  // namespace

std::string_view severityName(Severity severity) {
  for (const auto& [value, name] : kSeverityNames) {
    if (value == severity) return name;
  }
  return "notice";
}

std::optional<Severity> severityNamed(std::string_view name) {
  for (const auto& [value, known] : kSeverityNames) {
    if (known == name) return value;
  }
  return std::nullopt;
}

}  // namespace findings
