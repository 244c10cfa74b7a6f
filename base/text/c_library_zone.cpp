// TZ as the C library reads it, and whether ICU's time zone database names the same zone.
#include "base/text/c_library_zone.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>

#include "base/text/icu_library.h"
#include "base/text/utf8.h"

namespace platform {

bool cLibraryZoneIsBeyondIcu() {
  tzset();
  const char* value = std::getenv("TZ");
  // Unset: both read the system's local time file.
  if (value == nullptr) return false;
  std::string_view id(value);
  // "TZ=:name" names a zone as "TZ=name" does.
  if (id.starts_with(':')) id.remove_prefix(1);
  if (id.empty()) return true;  // the C library takes an empty TZ as UTC
  // Only a zone of the database counts: ICU also reads custom ids such as "GMT+5", with the
  // sign the other way round from the POSIX rule of the same text. Bytes that are no UTF-8
  // name no zone of the database.
  const IcuFunctions* icu = icuFunctions();
  const std::optional<Text> zone = decodeUtf8Strict(id);
  if (icu == nullptr || !zone) return true;
  UChar canonical[128];
  UBool isSystemId = false;
  UErrorCode status = U_ZERO_ERROR;
  icu->canonicalZoneId(reinterpret_cast<const UChar*>(zone->data()),
                       static_cast<std::int32_t>(zone->size()), canonical, 128, &isSystemId,
                       &status);
  // A canonical id longer than the room is still a zone of the database.
  return (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) || !isSystemId;
}

std::optional<std::int32_t> cLibraryOffsetAt(double secondsSince1970) {
  // Far inside time_t and the C library's years; the offset is the same for every fraction of
  // a second, as zones change at whole seconds.
  constexpr double kLargest = 1e15;
  const double whole = std::floor(secondsSince1970);
  if (!std::isfinite(whole) || std::fabs(whole) > kLargest) return std::nullopt;
  const auto seconds = static_cast<std::time_t>(whole);
  std::tm parts{};
  if (localtime_r(&seconds, &parts) == nullptr) return std::nullopt;
  return static_cast<std::int32_t>(parts.tm_gmtoff);
}

}  // namespace platform
