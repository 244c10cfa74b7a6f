// The base reporter: the report dictionary is the host's object when it is a dictionary.
#include "platform/qzsupport/qz_reporter.h"

namespace qz {

QZReporter::~QZReporter() = default;

Dictionary* QZReporter::updateDictionary(PropertyValue& hostObject) {
  return hostObject.dictionary();
}

}  // namespace qz
