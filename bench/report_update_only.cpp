// The reference for the host's output benchmark: the same module, the same fixture and the
// same update as qzreport, then exit without rendering. Its peak resident memory, taken by
// /usr/bin/time -v, is the report's own size in memory plus the process around it.
//
//   report_update_only MODULE
#include <cstdio>
#include <memory>
#include <string>
#include <variant>

#include "host/program/plugin_loader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: report_update_only MODULE\n", stderr);
    return 2;
  }
  qz::Result<std::unique_ptr<qz::LoadedPlugin>> loaded = qz::loadPlugin(argv[1]);
  if (!loaded) {
    std::fprintf(stderr, "%s\n", loaded.error().c_str());
    return 1;
  }
  const std::unique_ptr<qz::LoadedPlugin> plugin = std::move(loaded).value();
  const std::unique_ptr<qz::QZReporter> reporter(plugin->factory()());
  if (!reporter) return 1;
  qz::Dictionary hostObject;
  hostObject.set(u"_items", qz::List{});
  qz::PropertyValue host(std::move(hostObject));
  const qz::Dictionary* report = reporter->updateDictionary(host);
  if (report == nullptr) return 1;
  const qz::PropertyValue* items = report->find(u"_items");
  std::printf("%zu items\n", items != nullptr && items->list() ? items->list()->size() : 0);
  return 0;
}
