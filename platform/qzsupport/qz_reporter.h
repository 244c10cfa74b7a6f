// QZReporter: the host framework's base class of every reporter plug-in. The host hands
// updateDictionary an object of its own; the base class answers with the report dictionary
// that the plug-in fills, or with nothing when the object is not one. Beside the report, two
// channels with do-nothing defaults: settings from the host before the update, and facts
// for the host after it.
#pragma once

#include "platform/qzsupport/property_value.h"

namespace qz {

class QZReporter {
 public:
  QZReporter() = default;
  QZReporter(const QZReporter&) = delete;
  QZReporter& operator=(const QZReporter&) = delete;
  virtual ~QZReporter();

  // Called once before updateDictionary with a dictionary of the host's settings; a key the
  // reporter does not know is ignored. The base class ignores them all.
  virtual void configure(const PropertyValue& settings);

  // The report dictionary is the host's object itself when that is a dictionary; the
  // result points into it and lives as long as it does.
  virtual Dictionary* updateDictionary(PropertyValue& hostObject);

  // After an update, a dictionary of facts about it for the host to show beside the report,
  // never inside it (for example which store was read); it lives until the next update or
  // the reporter's end. The base class has none: NULL.
  virtual const PropertyValue* reportFacts() const;
};

}  // namespace qz
