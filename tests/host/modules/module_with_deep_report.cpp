// A loadable module whose report holds one item nested 300 levels deep, past what the host's
// walkers may meet, for the end-to-end test of the host's bound on a report's nesting.
#include "platform/qzsupport/plugin_factory.h"

namespace {

constexpr int kLevels = 300;

class DeepReporter final : public qz::QZReporter {
 public:
  qz::Dictionary* updateDictionary(qz::PropertyValue& hostObject) override {
    qz::Dictionary* report = QZReporter::updateDictionary(hostObject);
    if (report == nullptr) return nullptr;
    qz::PropertyValue value(u"the innermost text");
    for (int level = 0; level < kLevels; ++level) value = qz::PropertyValue(qz::List{value});
    qz::Dictionary item;
    item.set(u"_name", u"deep_item");
    item.set(u"contents", std::move(value));
    report->find(u"_items")->list()->push_back(std::move(item));
    return report;
  }
};

}  // namespace

QZ_REPORTER_MODULE_INTERFACE();

extern "C" __attribute__((visibility("default"))) qz::QZReporter* QZCreateReporter() {
  return new DeepReporter();
}
