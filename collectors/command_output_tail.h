// What the command output collector keeps of a command's output while draining it: with a
// limit, only a bounded tail of bytes (enough for the last maxSize code units in either
// decoding), with the whole output's UTF-8 validity decided as the bytes stream past; with no
// limit, every byte. Either way the kept text is the one the whole output would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/system/output_bytes.h"
#include "base/system/output_sink.h"
#include "base/text/text.h"

namespace logs {

// Which bytes of the output the kept code units come from. The whole output's validity
// decides the decoding; with a limit, a walk back from the end finds the bytes the last
// maxSize code units come from: in valid UTF-8 every byte but a continuation byte begins a
// code unit, a four-byte sequence two; in the code page every byte is one.
struct KeptBytes {
  std::string_view bytes;
  bool mayBeUtf8 = true;       // false: known not to be valid UTF-8
  bool dropFirstUnit = false;  // the cut fell inside a four-byte character: keep its second unit
};

// The kept bytes of an output of `outputSize` bytes whose last bytes are `tail` (at least
// 3 * maxSize + 6 of them, or all), given whether the whole output is valid UTF-8 (asked
// only when the output has more bytes than maxSize). The limit counts code units, not bytes:
// an output of more bytes than the limit may still be fewer code units, and then it is kept
// whole.
KeptBytes keptBytes(std::string_view tail, std::uint64_t outputSize, bool validUtf8,
                    std::uint64_t maxSize);

// The kept bytes as text (strict UTF-8 unless known invalid, else the code page; the first
// code unit dropped where the cut fell inside a character), in room reserved for `extraRoom`
// more code units.
platform::Text decodedText(const KeptBytes& kept, std::size_t extraRoom = 0);

class CommandOutputTail : public platform::OutputSink {
 public:
  // `readRoom`: the room a full block offers reads once old bytes are dropped, a few pipes'
  // worth so that the kept tail moves seldom (tests make it small to drop often).
  explicit CommandOutputTail(std::uint64_t maxSize, std::size_t readRoom = 4 * 1024 * 1024);
  CommandOutputTail(const CommandOutputTail&) = delete;
  CommandOutputTail& operator=(const CommandOutputTail&) = delete;
  ~CommandOutputTail() override;

  std::span<char> room() override;
  void commit(std::size_t count) override;

  // The kept bytes of all the output committed so far; they live as long as this tail.
  KeptBytes kept() const;
  // Whether every byte of the output is kept (no limit, or one too large to bound).
  bool keepsEveryByte() const { return !bounded_; }
  // Where every byte is kept: the first `count` will not be read again (OutputBytes).
  void forgetFront(std::size_t count) {
    if (!bounded_) whole_.forgetFront(count);
  }
  // How many bytes of the output are held now, all of them where every byte is kept.
  std::size_t heldSize() const { return bounded_ ? size_ : whole_.size(); }
  // The bytes held now: at most about 3 * maxSize plus one read's room with a limit.
  std::size_t heldBytes() const { return bounded_ ? capacity_ : whole_.capacity(); }

 private:
  bool grow();
  void dropOldBytes();

  std::uint64_t maxSize_;
  bool bounded_;
  // Without a limit, every byte.
  platform::OutputBytes whole_;
  // With one, the newest bytes, at most capacityLimit_ of them, and how many came in all.
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t keep_ = 0;
  std::size_t capacityLimit_ = 0;
  std::uint64_t outputSize_ = 0;
  bool mayBeUtf8_ = true;  // no ill-formed sequence among the bytes dropped so far
};

}  // namespace logs
