// The benchmark journal's entries and the run of systemd-journal-remote that stores them,
// fed through a pipe so that no export file of the whole journal is ever written.
#include "bench/support/journal_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "tests/support/journal_files.h"

// Builds a synthetic journal once and keeps it for later runs. buildBenchJournal starts the
// converter as a child, has appendEntry turn entry numbers into export text, sends that text
// through the pipe in chunks, then closes the pipe and waits for the child. An entry's fields
// follow from its number and the boot arguments alone, so equal arguments give equal entries. When
// the converter cannot be started, fed or finished, giveUp ends the process before the marker file
// is written.
extern char** environ;

namespace qzbench {
namespace {

constexpr std::uint64_t kFirstRealtime = 1797954397'000000;  // 2026-12-22 15:46:37 UTC
constexpr std::uint64_t kMicrosecondsApart = 20'000;         // 50 entries a second

const char* const kUnits[] = {"cron",   "sshd",           "dbus",   "systemd-logind", "rsyslog",
                              "chrony", "NetworkManager", "polkit", "udisksd"};

// Entry n, with the fields the journal daemon gives a syslog or a kernel message; of boot
// `boot` when there are several.
void appendEntry(std::int64_t n, std::string& out, int boots = 1, int boot = 0,
                 std::uint64_t monotonic = 0) {
  const bool kernel = n % 100 == 0;
  // Remainder 1 keeps errors apart from kernel entries, whose numbers are multiples of 100:
  // entries 1, 501 and 1001 are errors.
  const bool error = boots > 1 && n % 500 == 1;
  const std::uint64_t realtime =
      kFirstRealtime + static_cast<std::uint64_t>(n) * kMicrosecondsApart;
  std::vector<std::pair<std::string, std::string>> fields = {
      {"_MACHINE_ID", "5c1e0f3a9d2b4e7f8a6c1d0e9f8a7b6c"},
      {"_HOSTNAME", "bench-host"},
      {"PRIORITY", kernel  ? "6"
                   : error ? "3"
                           : "5"},
  };
  if (kernel) {
    fields.insert(fields.end(), {{"_TRANSPORT", "kernel"},
                                 {"SYSLOG_FACILITY", "0"},
                                 {"SYSLOG_IDENTIFIER", "kernel"},
                                 {"_SOURCE_MONOTONIC_TIMESTAMP", std::to_string(n * 20000)},
                                 {"MESSAGE", "ACPI: CPU" + std::to_string(n % 16) +
                                                 " (power states: C1[C1] C2[C2]) enabled"}});
  } else {
    // The 9 is the length of kUnits and has to change with it. As it divides 900, a process ID
    // stays with one unit: entries 1 and 901 are both sshd with ID 101.
    const std::string unit = kUnits[n % 9];
    const std::string pid = std::to_string(100 + n % 900);
    fields.insert(fields.end(), {{"_TRANSPORT", "syslog"},
                                 {"SYSLOG_FACILITY", "3"},
                                 {"SYSLOG_IDENTIFIER", unit},
                                 {"SYSLOG_PID", pid},
                                 {"_PID", pid},
                                 {"_UID", "0"},
                                 {"_GID", "0"},
                                 {"_COMM", unit},
                                 {"_EXE", "/usr/sbin/" + unit},
                                 {"_CMDLINE", "/usr/sbin/" + unit + " --foreground"},
                                 {"_SYSTEMD_UNIT", unit + ".service"},
                                 {"_SYSTEMD_CGROUP", "/system.slice/" + unit + ".service"},
                                 {"_SOURCE_REALTIME_TIMESTAMP", std::to_string(realtime - 3)},
                                 {"MESSAGE", "request " + std::to_string(n) + " handled in " +
                                                 std::to_string(n % 97) + " ms"}});
  }
  if (boots > 1) {
    out += qztest::exportText({{realtime, fields}}, {{monotonic, benchBootId(boot)}});
  } else {
    out += qztest::exportText({{realtime, fields}});
  }
}

[[noreturn]] void giveUp(const char* why) {
  std::fprintf(stderr, "cannot build the benchmark journal: %s\n", why);
  std::abort();
}

// A write may take only part of the bytes, so the loop goes on from where it stopped. Empty input
// succeeds without a call, as a last chunk with nothing in it needs.
bool writeAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Runs the converter with its standard input from a pipe; gives the pipe's write end.
pid_t startConverter(const std::string& journal, int& input) {
  const std::string tool = qztest::journalRemotePath();
  if (tool.empty()) giveUp("systemd-journal-remote is not installed");
  int ends[2];
  // Close-on-exec keeps the write end out of the child, which would otherwise never see the end of
  // its own input. The copy made at descriptor 0 does not carry the flag.
  if (pipe2(ends, O_CLOEXEC) != 0) giveUp("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string output = "--output=" + journal;
  char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(output.c_str()),
                  const_cast<char*>("-"), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ) != 0) {
    giveUp("cannot start systemd-journal-remote");
  }
  posix_spawn_file_actions_destroy(&actions);
  // With the child as the only reader, a write after its exit cannot block on a full pipe.
  close(ends[0]);
  input = ends[1];
  return pid;
}

}  // namespace

JournalSize journalSize(const std::string& directory) {
  JournalSize size;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    // Rotated files count too, while the marker file has no extension and is left out.
    if (entry.path().extension() != ".journal") continue;
    size.bytes += entry.file_size();
    ++size.files;
  }
  return size;
}

std::string benchBootId(int boot) {
  char id[33];
  // Six fixed characters and 26 zero-padded digits make 32, plus the terminator. Boot 10 ends in
  // 0a.
  std::snprintf(id, sizeof id, "b00710%026x", boot);
  return id;
}

void buildBenchJournal(const std::string& directory, std::int64_t entries, int boots) {
  const std::string complete = directory + "/complete";
  // Only the marker's existence is tested, so each combination of entries and boots needs a
  // directory of its own.
  if (std::filesystem::exists(complete)) return;
  // Without the marker, whatever is in the directory counts as an unfinished build and is deleted.
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  const auto start = std::chrono::steady_clock::now();
  int input = -1;
  const pid_t converter = startConverter(directory + "/system.journal", input);
  std::string chunk;
  // Rounded up so that the boot index stays below boots: 10 entries in 3 boots give 4 per boot,
  // and the boots get 4, 4 and 2.
  const std::int64_t perBoot = boots > 1 ? (entries + boots - 1) / boots : entries;
  for (std::int64_t n = 0; n < entries; ++n) {
    const int boot = static_cast<int>(n / perBoot);
    // Each boot's clock starts again at one second; its third entry is at 1,040,000 microseconds.
    const auto monotonic = static_cast<std::uint64_t>(1000000 + (n % perBoot) * kMicrosecondsApart);
    appendEntry(n, chunk, boots, boot, monotonic);
    if (chunk.size() > (1 << 20)) {
      if (!writeAll(input, chunk)) giveUp("systemd-journal-remote stopped reading");
      chunk.clear();
    }
  }
  if (!writeAll(input, chunk)) giveUp("systemd-journal-remote stopped reading");
  // Closing the pipe is what tells the converter that its input has ended, so it must come before
  // the wait, or both processes would wait forever.
  close(input);
  int status = 0;
  if (waitpid(converter, &status, 0) != converter || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    giveUp("systemd-journal-remote failed");
  }
  std::ofstream(complete) << entries << "\n";
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const JournalSize size = journalSize(directory);
  std::fprintf(stderr, "built a journal of %lld entries (%d files, %.0f MB) in %.1f s\n",
               static_cast<long long>(entries), size.files, size.bytes / 1e6, seconds);
}

}  // namespace qzbench
