// A loadable module whose reporter reports fixed log lines holding this machine's host name
// and a value of every kind the redactor hides, for the end-to-end tests of --redact.
#include <unistd.h>

#include <climits>
#include <string>

#include "base/text/utf8.h"
#include "platform/qzsupport/plugin_factory.h"

namespace {

class SeededReporter final : public qz::QZReporter {
 public:
  qz::Dictionary* updateDictionary(qz::PropertyValue& hostObject) override {
    qz::Dictionary* report = QZReporter::updateDictionary(hostObject);
    if (report == nullptr) return nullptr;
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    const std::string name(host);
    const std::string contents =
        "Dec 23 08:01:12 " + name + " sshd[1201]: Accepted publickey for root from " +
        "10.20.30.40 port 52114 ssh2\n"
        "Dec 23 08:02:40 " +
        name +
        " sshd[1250]: Failed password from fd12:3456:c17:1::5\n"
        "Dec 23 08:07:00 " +
        name +
        " dhcpd[700]: DHCPACK on 192.168.7.21 to 52:54:00:9a:bc:de\n"
        "Dec 23 08:08:00 " +
        name +
        " app[4410]: postgres://billing:S3cretPassw0rd@db.internal/x\n"
        "Dec 23 08:08:01 " +
        name + " app[4410]: mail to=<j.doe@mail.example.com> token=hunter22\n";
    qz::Dictionary item;
    item.set(u"_name", u"seeded_log");
    item.set(u"source", platform::textFromAscii(name));
    item.set(u"contents", *platform::decodeUtf8Strict(contents));
    report->find(u"_items")->list()->push_back(std::move(item));
    return report;
  }
};

}  // namespace

QZ_REPORTER_MODULE_INTERFACE();

extern "C" __attribute__((visibility("default"))) qz::QZReporter* QZCreateReporter() {
  return new SeededReporter();
}
