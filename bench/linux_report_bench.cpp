// One whole update of the Linux catalogue on a tree shaped like a busy Debian server: every
// log file of the catalogue at ten times its limit, the newest PostgreSQL log among three, 20
// crash reports each with a 2 MiB core dump, a 1 MiB kernel ring, failed units, core dump
// files, and a journal of 1 million entries over 5 boots. Beside it, measured in the same run,
// the read floor of the bytes it keeps: each file's kept bytes read with one pread (the
// tail, or the head of a crash report), and for the journal items as many bytes as their
// texts keep, read from the end of the journal's files in 64 KiB preads.
//
// Peak memory: the resident high-water mark of one untimed update above what was resident
// before it (clear_refs, then VmHWM), and the bytes the update read (rchar).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/system/system.h"
#include "base/text/utf8.h"
#include "bench/support/journal_fixture.h"
#include "bench/support/process_io.h"
#include "bench/support/process_memory.h"
#include "bench/support/scratch_directory.h"
#include "platform/vek/default_store.h"
#include "reporter/catalogue.h"
#include "reporter/qz_logs_reporter.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kJournalEntries = 1'000'000;
constexpr int kBoots = 5;
constexpr int kCrashReports = 20;
constexpr std::size_t kCoreDumpBytes = 2 * 1024 * 1024;
constexpr std::size_t kCrashHead = 65536;

void writeFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Lines of a busy server's log, `size` bytes of them.
std::string logLines(std::size_t size, const std::string& program) {
  std::string text;
  text.reserve(size + 200);
  for (std::size_t n = 0; text.size() < size; ++n) {
    text += "Dec 24 10:" + std::to_string(10 + n % 50) + ":" + std::to_string(10 + n % 49) +
            " web1 " + program + "[" + std::to_string(1000 + n % 5000) + "]: request " +
            std::to_string(n) + " from 10.0.0." + std::to_string(n % 250) + " handled in " +
            std::to_string(n % 97) + " ms\n";
  }
  return text;
}

struct KeptRead {
  std::string hostPath;
  std::uint64_t offset;
  std::size_t length;
};

// The tree, built once for the run.
struct LinuxServer {
  LinuxServer() {
    journal = (fs::temp_directory_path() / "qzlogs-bench-journal-1m-5-boots").string();
    qzbench::buildBenchJournal(journal, kJournalEntries, kBoots);
    const std::string& r = root.path();
    for (const logs::CatalogueEntry& entry : logs::linuxCatalogue()) {
      if (const auto* file = std::get_if<logs::TailedFileSource>(&entry)) {
        const std::string path = r + *platform::encodeUtf8Strict(file->path);
        const std::size_t size = std::size_t{file->maxSize} * 10;
        writeFile(path, logLines(size, "app"));
        const std::uint64_t actual = fs::file_size(path);
        kept.push_back({path, actual - file->maxSize, file->maxSize});
      }
    }
    for (int i = 0; i < 3; ++i) {
      const std::string path =
          r + "/var/log/postgresql/postgresql-1" + std::to_string(3 + i) + "-main.log";
      writeFile(path, logLines(327680, "postgres"));
    }
    const std::string newest = r + "/var/log/postgresql/postgresql-15-main.log";
    kept.push_back({newest, fs::file_size(newest) - 32768, 32768});
    for (int i = 0; i < kCrashReports; ++i) {
      const std::string path = r + "/var/crash/_usr_bin_app" + std::to_string(i) + ".0.crash";
      std::string report =
          "ProblemType: Crash\nArchitecture: amd64\nDate: Thu Dec 24 10:00:00 2026\n"
          "ExecutablePath: /usr/bin/app" +
          std::to_string(i) + "\nProcCmdline: /usr/bin/app --serve\nSignal: 11\n";
      report += "CoreDump: base64\n";
      for (std::size_t at = 0; at < kCoreDumpBytes; at += 77) {
        report += " H4sICAAAAAAC/0NvcmVEdW1wAOz9C3hU1bk4jM/ee2bPfZKZSTK5kISEEAhJCCEEAhJCCEEAhJCC\n";
      }
      writeFile(path, report);
      kept.push_back({path, 0, kCrashHead});
    }
    std::string records;
    for (int n = 0; records.size() < 1024 * 1024; ++n) {
      records += "6," + std::to_string(n) + "," + std::to_string(n * 1000) +
                 ",-;usb 1-1: new high-speed USB device number " + std::to_string(n % 128) + "\n";
    }
    writeFile(r + "/dev/kmsg", records);
    writeFile(r + "/proc/stat", "cpu  1 2 3\nbtime 1797954000\n");
    std::string boot = qzbench::benchBootId(kBoots - 1);
    for (const std::size_t dash : {8, 13, 18, 23}) boot.insert(dash, "-");
    writeFile(r + "/proc/sys/kernel/random/boot_id", boot + "\n");
    fs::create_directories(r + "/run/systemd/system");
    writeFile(r + "/usr/bin/systemctl",
              "#!/bin/sh\nprintf '  UNIT          LOAD   ACTIVE SUB    DESCRIPTION\\n"
              "  cron.service  loaded failed failed Regular background program\\n"
              "  sshd.service  loaded failed failed OpenBSD Secure Shell server\\n'\n");
    fs::permissions(r + "/usr/bin/systemctl", fs::perms(0755));
    for (int i = 0; i < 5; ++i) {
      writeFile(r + "/var/lib/systemd/coredump/core.app" + std::to_string(i) + ".zst",
                std::string(4096, 'z'));
    }
  }

  qzbench::ScratchDirectory root{"qzlogs-linux-server"};
  std::string journal;
  std::vector<KeptRead> kept;
};

LinuxServer& server() {
  static LinuxServer instance;
  return instance;
}

// One update of the Linux catalogue over the tree (of its entry `only` alone, when given);
// the UTF-8 bytes the store items kept.
std::uint64_t updateOnce(std::uint64_t* storeBytes = nullptr, const char16_t* only = nullptr) {
  logs::QZLogsReporter reporter(platform::makePosixSystem(server().root.path(), "/home/bench"));
  qz::Dictionary settings;
  settings.set(u"catalogue", u"linux");
  if (only != nullptr) settings.set(u"only", qz::List{qz::PropertyValue(std::u16string(only))});
  reporter.configure(qz::PropertyValue(std::move(settings)));
  qz::PropertyValue host{qz::Dictionary{}};
  host.dictionary()->set(u"_items", qz::List{});
  reporter.updateDictionary(host);
  std::uint64_t items = 0;
  std::uint64_t store = 0;
  for (const qz::PropertyValue& item : *host.dictionary()->find(u"_items")->list()) {
    ++items;
    const qz::Dictionary& fields = *item.dictionary();
    const qz::PropertyValue* name = fields.find(u"_name");
    const qz::PropertyValue* contents = fields.find(u"contents");
    if (name == nullptr || contents == nullptr || contents->text() == nullptr) continue;
    static const std::vector<std::u16string> kStoreItems = {
        u"vek_messages_description", u"boot_errors_description", u"previous_boot_end_description",
        u"boot_list_description",    u"kernel_log_description",  u"failed_unit_log_description",
        u"coredump_description"};
    if (std::find(kStoreItems.begin(), kStoreItems.end(), *name->text()) != kStoreItems.end()) {
      store += platform::encodeUtf8Lossy(*contents->text()).size();
    }
  }
  if (storeBytes != nullptr) *storeBytes = store;
  return items;
}

std::vector<char>& buffer() {
  static std::vector<char> bytes(1 << 20);
  return bytes;
}

std::uint64_t preadRange(const std::string& path, std::uint64_t offset, std::uint64_t length) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  std::uint64_t done = 0;
  while (done < length) {
    const std::size_t chunk = std::min<std::uint64_t>(length - done, buffer().size());
    const ssize_t got = pread(fd, buffer().data(), chunk, static_cast<off_t>(offset + done));
    if (got <= 0) break;
    done += static_cast<std::uint64_t>(got);
  }
  close(fd);
  return done;
}

// The journal's kept bytes, read from the ends of its files, newest file first, 64 KiB a time.
std::uint64_t floorJournal(std::uint64_t bytes) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(server().journal)) {
    if (entry.path().extension() == ".journal") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::uint64_t done = 0;
  for (auto file = files.rbegin(); file != files.rend() && done < bytes; ++file) {
    const std::uint64_t size = fs::file_size(*file);
    for (std::uint64_t end = size; end > 0 && done < bytes;) {
      const std::uint64_t length = std::min<std::uint64_t>({65536, end, bytes - done});
      done += preadRange(file->string(), end - length, length);
      end -= length;
    }
  }
  return done;
}

void BM_LinuxReport(benchmark::State& state) {
  vek::ScopedDefaultJournal journal(server().journal);
  std::uint64_t storeBytes = 0;
  std::uint64_t items = 0;
  for (auto _ : state) items = updateOnce(&storeBytes);
  // One more, untimed, for the memory and the reads.
  const std::size_t before = qzbench::statusBytes("VmRSS:");
  qzbench::resetResidentHighWaterMark();
  const std::uint64_t readBefore = qzbench::bytesReadSoFar();
  updateOnce();
  const std::uint64_t read = qzbench::bytesReadSoFar() - readBefore;
  const std::size_t peak = qzbench::statusBytes("VmHWM:");
  state.counters["items"] = static_cast<double>(items);
  state.counters["store_kept_MiB"] = static_cast<double>(storeBytes) / (1 << 20);
  state.counters["read_MiB"] = static_cast<double>(read) / (1 << 20);
  state.counters["peak_above_start_MiB"] =
      peak > before ? static_cast<double>(peak - before) / (1 << 20) : 0;
}

void BM_ReadFloorOfTheKeptBytes(benchmark::State& state) {
  std::uint64_t storeBytes = 0;
  {
    vek::ScopedDefaultJournal journal(server().journal);
    updateOnce(&storeBytes);
  }
  std::uint64_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (const KeptRead& read : server().kept) {
      total += preadRange(read.hostPath, read.offset, read.length);
    }
    total += floorJournal(storeBytes);
  }
  state.counters["kept_MiB"] = static_cast<double>(total) / (1 << 20);
}

// Where the time goes: one entry at a time.
constexpr const char16_t* kParts[] = {
    u"vek_messages_description",  u"boot_errors_description",  u"previous_boot_end_description",
    u"boot_list_description",     u"kernel_log_description",   u"failed_units_description",
    u"syslog_description",        u"crash_report_description", u"coredump_description",
    u"postgresql_log_description"};

void BM_LinuxReportEntry(benchmark::State& state) {
  vek::ScopedDefaultJournal journal(server().journal);
  const char16_t* part = kParts[state.range(0)];
  state.SetLabel(*platform::encodeUtf8Strict(part));
  std::uint64_t items = 0;
  for (auto _ : state) items = updateOnce(nullptr, part);
  state.counters["items"] = static_cast<double>(items);
}

BENCHMARK(BM_LinuxReportEntry)->DenseRange(0, std::size(kParts) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinuxReport)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadFloorOfTheKeptBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
