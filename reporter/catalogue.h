// The source catalogue: the fixed, ordered list of log sources that one update walks.
// Every path, command, argument, name key and limit is part of the program.
#pragma once

#include <cstdint>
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

using CatalogueEntry = std::variant<SystemLogSource, DiagnosticMessagesSource, LogFileSource,
                                    PanicReportsSource, CommandSource, RetriedCommandSource>;

const std::vector<CatalogueEntry>& sourceCatalogue();

}  // namespace logs
