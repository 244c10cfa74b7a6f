// ICU loaded by its versioned library name, the version the build's headers give, and its
// functions found by their versioned names, as the headers rename them.
#include "base/text/icu_library.h"

#include <dlfcn.h>
#include <unicode/uvernum.h>

namespace platform {
namespace {

#define QZ_ICU_TEXT2(x) #x
#define QZ_ICU_TEXT(x) QZ_ICU_TEXT2(x)
// The i18n library; its dependency, the common library, comes with it.
constexpr const char* kLibrary = "libicui18n.so." QZ_ICU_TEXT(U_ICU_VERSION_MAJOR_NUM);

template <typename Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const IcuFunctions* load() {
  // Never closed: the formats made from it live as long as their owners.
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static IcuFunctions loaded;
  // Each name stands as ICU's headers rename it (udat_open becomes udat_open_72).
  const bool found =
      find(library, QZ_ICU_TEXT(udat_open), loaded.openFormat) &&
      find(library, QZ_ICU_TEXT(udat_close), loaded.closeFormat) &&
      find(library, QZ_ICU_TEXT(udat_format), loaded.format) &&
      find(library, QZ_ICU_TEXT(udat_getCalendar), loaded.calendarOf) &&
      find(library, QZ_ICU_TEXT(udat_setCalendar), loaded.setCalendar) &&
      find(library, QZ_ICU_TEXT(ucal_clone), loaded.cloneCalendar) &&
      find(library, QZ_ICU_TEXT(ucal_setTimeZone), loaded.setTimeZone) &&
      find(library, QZ_ICU_TEXT(ucal_close), loaded.closeCalendar) &&
      find(library, QZ_ICU_TEXT(ucal_getCanonicalTimeZoneID), loaded.canonicalZoneId);
  return found ? &loaded : nullptr;
}

}  // namespace

const IcuFunctions* icuFunctions() {
  static const IcuFunctions* const loaded = load();
  return loaded;
}

}  // namespace platform
