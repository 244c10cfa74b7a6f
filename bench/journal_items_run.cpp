// One process that makes the two system log items from the journal in a directory and
// exits, so that the journal benchmark can measure a whole run's time and peak memory.
// Prints the line count of each item and the process's own peak resident memory in KiB
// (its VmHWM: the figure a parent's rusage gives would count the parent's own memory too,
// which a spawned child shares until it runs this program).
#include <algorithm>
#include <cstdio>

#include "base/system/system.h"
#include "bench/support/process_memory.h"
#include "collectors/system_log.h"
#include "platform/vek/default_store.h"

namespace {

std::size_t lineCount(const std::optional<logs::LogItem>& item) {
  if (!item) return 0;
  const logs::Text& text = *item->find(u"contents")->text();
  return text.empty() ? 0
                      : static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n')) + 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: journal_items_run JOURNAL-DIRECTORY\n");
    return 2;
  }
  vek::ScopedDefaultJournal store(argv[1]);
  const std::unique_ptr<platform::System> system = platform::makePosixSystem();
  const std::size_t all = lineCount(logs::vekMessagesItem(*system, 131072));
  const std::size_t kernel = lineCount(logs::kernelMessagesItem(*system, 32768));
  std::printf("%zu %zu %zu\n", all, kernel, qzbench::statusBytes("VmHWM:") / 1024);
  return 0;
}
