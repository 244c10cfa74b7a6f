// The base reporter: the report dictionary is the host's object when it is a dictionary;
// settings are ignored and there are no facts.
#include "platform/qzsupport/qz_reporter.h"

namespace qz {

QZReporter::~QZReporter() = default;

void QZReporter::configure(const PropertyValue& /*settings*/) {}

Dictionary* QZReporter::updateDictionary(PropertyValue& hostObject) {
  return hostObject.dictionary();
}

const PropertyValue* QZReporter::reportFacts() const { return nullptr; }

}  // namespace qz
