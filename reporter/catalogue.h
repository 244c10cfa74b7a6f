// The source catalogues: fixed, ordered lists of log sources that one update walks. The
// standard catalogue is the default; the Linux catalogue points the same collectors at a
// Linux machine's logs, and site drop-ins add entries of its kinds. Every path, command,
// argument, name key and limit of the two tables is part of the program.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace logs {

// The system log store: every message, or the kernel's alone (name keys fixed in the collector).
struct SystemLogSource {
  enum class Selection { kAllMessages, kKernelMessages };
  Selection selection;
  std::uint64_t maxSize;
};

// The diagnostic-messages store; its collector has a bound of its own.
struct DiagnosticMessagesSource {};

struct LogFileSource {
  std::u16string_view path;
  std::u16string_view name;
  std::uint32_t maxSize;
};

// Every panic report in one directory, each read as a log file.
struct PanicReportsSource {
  std::u16string_view directory;
  std::u16string_view extension;
  std::u16string_view name;
  std::uint32_t maxSize;
};

struct CommandSource {
  std::u16string_view executable;
  std::vector<std::u16string_view> arguments;
  std::u16string_view name;
  std::uint64_t maxSize;
};

// A command run again with other arguments when the first output reaches a length.
struct RetriedCommandSource {
  CommandSource first;
  std::vector<std::u16string_view> retryArguments;
  std::size_t retryFromLength;
};

// The kinds below are the Linux catalogue's and the site sources'. They own their texts,
// since a site source's come from a file read at the update.

// A log file's tail, as LogFileSource.
struct TailedFileSource {
  std::u16string path;
  std::u16string name;
  std::uint32_t maxSize;
};

// The newest `count` files of a directory whose names match a shell pattern, newest first,
// each an item of its own: its tail, or for crash reports the fields before the core dump.
struct NewestFilesSource {
  enum class Reading { kTail, kCrashReportFields };
  std::u16string directory;
  std::u16string pattern;
  std::size_t count;
  std::u16string name;
  std::uint32_t maxSize;
  Reading reading = Reading::kTail;
};

// A command whose run is ended at its time limit (its output so far kept, marked as cut).
struct TimedCommandSource {
  std::u16string executable;
  std::vector<std::u16string> arguments;
  std::u16string name;
  std::uint64_t maxSize;
  std::chrono::milliseconds timeLimit;
};

// The kernel's messages: from the journal where it is the system log store, else from the
// kernel's own ring buffer (/dev/kmsg, or the command given when that cannot be read).
struct KernelRingSource {
  std::uint64_t maxSize;
  TimedCommandSource fallback;
};

// A selection of the system log store's messages, newest kept, in the system log item's
// lines: the errors of this boot, the end of the previous boot, the messages of one unit,
// the crash records of the core dump handler.
struct StoreSelectionSource {
  enum class Selection { kBootErrors, kPreviousBootEnd, kUnitMessages, kCoredumpRecords };
  Selection selection;
  std::u16string name;
  std::uint64_t maxSize;
  std::u16string unit;  // kUnitMessages only
};

// The newest `count` boots of the store: ID, first and last time, one line each.
struct BootListSource {
  std::u16string name;
  std::size_t count;
};

// The failed units (the command's output), then for each of the first `maxUnits` of them its
// newest messages, each an item.
struct FailedUnitsSource {
  TimedCommandSource command;
  std::u16string unitName;
  std::uint64_t unitMaxSize;
  std::size_t maxUnits;
};

// The core dump handler's records from the store where it has any, else a listing (name,
// size, date) of the newest dump files in a directory.
struct CoredumpSource {
  StoreSelectionSource records;
  std::u16string directory;
  std::size_t count;
};

using CatalogueEntry =
    std::variant<SystemLogSource, DiagnosticMessagesSource, LogFileSource, PanicReportsSource,
                 CommandSource, RetriedCommandSource, TailedFileSource, NewestFilesSource,
                 TimedCommandSource, KernelRingSource, StoreSelectionSource, BootListSource,
                 FailedUnitsSource, CoredumpSource>;

enum class CatalogueChoice { kStandard, kLinux };

// The standard catalogue, of 22 entries.
const std::vector<CatalogueEntry>& sourceCatalogue();

// The Linux catalogue, before any site source.
const std::vector<CatalogueEntry>& linuxCatalogue();

// The time limit of each command of the Linux catalogue (and of a site command that gives
// none).
inline constexpr std::chrono::milliseconds kLinuxCommandTimeLimit{30000};

}  // namespace logs
