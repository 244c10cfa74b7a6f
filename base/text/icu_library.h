// ICU's date functions, taken from its libraries when a date is first to be formatted: a run
// that formats no date never maps, relocates or initialises ICU, which costs a process some
// milliseconds at its start when the libraries are linked.
#pragma once

#include <unicode/ucal.h>
#include <unicode/udat.h>

namespace platform {

// The functions this project calls, by ICU's C interface (whose names hold ICU's version).
struct IcuFunctions {
  decltype(&udat_open) openFormat;
  decltype(&udat_close) closeFormat;
  decltype(&udat_format) format;
  decltype(&udat_getCalendar) calendarOf;
  decltype(&udat_setCalendar) setCalendar;
  decltype(&ucal_clone) cloneCalendar;
  decltype(&ucal_setTimeZone) setTimeZone;
  decltype(&ucal_close) closeCalendar;
  decltype(&ucal_getCanonicalTimeZoneID) canonicalZoneId;
};

// The functions, ICU loaded at the first call (once per process, safe from any thread);
// NULL where ICU's libraries or one of the functions cannot be found.
const IcuFunctions* icuFunctions();

}  // namespace platform
