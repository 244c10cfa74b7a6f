// QZReporter: the host framework's base class of every reporter plug-in. The host hands
// updateDictionary an object of its own; the base class answers with the report dictionary
// that the plug-in fills, or with nothing when the object is not one.
#pragma once

#include "platform/qzsupport/property_value.h"

namespace qz {

class QZReporter {
 public:
  QZReporter() = default;
  QZReporter(const QZReporter&) = delete;
  QZReporter& operator=(const QZReporter&) = delete;
  virtual ~QZReporter();

  // The report dictionary is the host's object itself when that is a dictionary; the
  // result points into it and lives as long as it does.
  virtual Dictionary* updateDictionary(PropertyValue& hostObject);
};

}  // namespace qz
