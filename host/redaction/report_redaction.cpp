// A walk over the report's values, depth first, in the order a renderer meets them, so that
// stand-ins are numbered in reading order.
#include "host/redaction/report_redaction.h"

#include <variant>

namespace redact {

void redactDictionary(qz::Dictionary& dictionary, Redactor& redactor) {
  for (const platform::Text& key : dictionary.keys()) {
    if (qz::PropertyValue* value = dictionary.find(key)) redactValue(*value, redactor);
  }
}

void redactValue(qz::PropertyValue& value, Redactor& redactor) {
  if (qz::List* list = value.list()) {
    for (qz::PropertyValue& element : *list) redactValue(element, redactor);
  } else if (qz::Dictionary* dictionary = value.dictionary()) {
    redactDictionary(*dictionary, redactor);
  } else if (value.text() != nullptr) {
    platform::Text text = *value.text();
    if (redactor.redact(text)) value = qz::PropertyValue(std::move(text));
  }
}

}  // namespace redact
