// An OutputStream for the renderers' tests that keeps every byte and the size of the largest
// single write, to show that a renderer hands a long text over in pieces.
#pragma once

#include <algorithm>
#include <string>

#include "host/output/output_stream.h"

namespace qztest {

class RecordingOutputStream final : public qz::OutputStream {
 public:
  void write(std::string_view bytes) override {
    text_.append(bytes);
    largestWrite_ = std::max(largestWrite_, bytes.size());
  }
  bool flush() override { return true; }
  std::optional<std::string> error() const override { return std::nullopt; }

  const std::string& text() const { return text_; }
  std::size_t largestWrite() const { return largestWrite_; }

 private:
  std::string text_;
  std::size_t largestWrite_ = 0;
};

}  // namespace qztest
