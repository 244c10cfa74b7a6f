// Redaction of a whole report: every text in it (item contents, sources, paths, names, at
// any depth of lists and dictionaries) goes through one Redactor, so every format renders
// the same redacted report. Keys, numbers and dates are left alone.
#pragma once

#include "host/redaction/redactor.h"
#include "platform/qzsupport/property_value.h"

namespace redact {

void redactDictionary(qz::Dictionary& dictionary, Redactor& redactor);

}  // namespace redact
