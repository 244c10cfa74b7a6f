// The journal's rule for which of two entries comes first, and the cursor it reads them from.
#include "platform/vek/journal_entry_order.h"

#include <charconv>

namespace vek::journal {
namespace {

int compareNumbers(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

bool sameId(const std::string& a, const std::string& b) { return !a.empty() && a == b; }

bool isHexId(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<std::uint64_t> hexNumber(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
  return value;
}

}  // namespace

int compareEntries(const EntryOrder& a, const EntryOrder& b) {
  // Two entries of one sequence are as its numbers say; where even those agree (a file
  // copied, a damaged one), the clocks decide as for any other pair.
  if (sameId(a.seqnumId, b.seqnumId)) {
    if (const int r = compareNumbers(a.seqnum, b.seqnum); r != 0) return r;
  }
  if (const int r = compareClocks(a, b); r != 0) return r;
  return compareNumbers(a.xorHash, b.xorHash);
}

int compareClocks(const EntryOrder& a, const EntryOrder& b) {
  // Within one boot the monotonic clock never steps back, where the wall clock may.
  if (sameId(a.bootId, b.bootId)) {
    if (const int r = compareNumbers(a.monotonic, b.monotonic); r != 0) return r;
  }
  return compareNumbers(a.realtime, b.realtime);
}

bool mayHoldLater(const EntryOrder& tail, const EntryOrder& entry) {
  // Every entry of a file of the same sequence has a number at most its last one's.
  if (sameId(tail.seqnumId, entry.seqnumId) && tail.seqnum != entry.seqnum) {
    return tail.seqnum > entry.seqnum;
  }
  return tail.monotonic >= entry.monotonic || tail.realtime >= entry.realtime;
}

std::optional<EntryOrder> entryOrderOfCursor(std::string_view cursor) {
  EntryOrder order;
  if (!readEntryOrderOfCursor(cursor, order)) return {};
  return order;
}

bool readEntryOrderOfCursor(std::string_view cursor, EntryOrder& order) {
  unsigned seen = 0;
  while (!cursor.empty()) {
    const std::size_t end = cursor.find(';');
    const std::string_view part = cursor.substr(0, end);
    cursor = end == std::string_view::npos ? std::string_view() : cursor.substr(end + 1);
    if (part.size() < 2 || part[1] != '=') return false;
    const std::string_view value = part.substr(2);
    std::optional<std::uint64_t> number;
    switch (part[0]) {
      case 's':
      case 'b':
        if (!isHexId(value)) return false;
        (part[0] == 's' ? order.seqnumId : order.bootId).assign(value);
        seen |= part[0] == 's' ? 1 : 4;
        continue;
      case 'i':
      case 'm':
      case 't':
      case 'x':
        number = hexNumber(value);
        if (!number) return false;
        break;
      default:
        return false;  // a field of a newer form: not guessed at
    }
    switch (part[0]) {
      case 'i':
        order.seqnum = *number;
        seen |= 2;
        break;
      case 'm':
        order.monotonic = *number;
        seen |= 8;
        break;
      case 't':
        order.realtime = *number;
        seen |= 16;
        break;
      default:
        order.xorHash = *number;
        seen |= 32;
        break;
    }
  }
  return seen == 63;
}

}  // namespace vek::journal
