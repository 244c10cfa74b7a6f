// Where a renderer writes: a sink of bytes that keeps the first failure.
//
// Every renderer (text, JSON, HTML) writes its format piece by piece to an OutputStream as
// it walks the report, never building the whole output as one string, so that the host's
// memory stays the report itself plus a fixed buffer. A failed write is remembered, not
// thrown: the renderer goes on (its later writes are dropped) and the caller asks `error()`
// once at the end. This is on purpose not a Result per write (base/errors/result.h): a
// renderer makes thousands of small writes, and checking each would put a failure path in
// every line of every format for a fault (a full disk, a closed pipe) that only the caller
// can act on, after the last write.
//
//   StringOutputStream out;
//   renderReportText(report, out);
//   EXPECT_EQ(out.text(), "Logs report: 0 items\n");
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qz {

class OutputStream {
 public:
  virtual ~OutputStream() = default;

  // Appends bytes; after a failure, does nothing.
  virtual void write(std::string_view bytes) = 0;

  // Makes everything written so far reach the destination; false once anything failed.
  virtual bool flush() = 0;

  // The one-line reason of the first failure, if any.
  virtual std::optional<std::string> error() const = 0;
};

// Collects the bytes in memory: for tests and for small texts such as the usage text.
class StringOutputStream final : public OutputStream {
 public:
  void write(std::string_view bytes) override { text_.append(bytes); }
  bool flush() override { return true; }
  std::optional<std::string> error() const override { return std::nullopt; }

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace qz
