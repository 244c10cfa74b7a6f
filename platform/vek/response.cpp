// A response and its messages: each message is made when the client steps to it and goes
// when the client steps on, unless the client holds a share of it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/vek/vek_objects.h"
#include "platform/vek/vek_testing.h"

namespace vek {
namespace {

std::atomic<std::int64_t> liveMessages{0};

}  // namespace

std::int64_t testing::liveMessageCount() { return liveMessages.load(); }

void packFields(const std::vector<format::FieldView>& fields, PackedMessage& packed) {
  std::size_t size = 0;
  for (const format::FieldView& field : fields) size += field.key.size() + field.value.size() + 2;
  packed.bytes.clear();
  packed.bytes.reserve(size);
  packed.offsets.clear();
  packed.offsets.reserve(fields.size() * 2);
  for (const format::FieldView& field : fields) {
    for (std::string_view part : {field.key, field.value}) {
      packed.offsets.push_back(static_cast<std::uint32_t>(packed.bytes.size()));
      packed.bytes += part;
      packed.bytes += '\0';
    }
  }
}

namespace {

// Whether packing `fields` into `buffer` itself never writes over a byte still to be read:
// each part (key or value) lies in the buffer, after the part before it, at or beyond the
// place it is packed to, with room for the NUL after the last.
bool packsInPlace(const std::vector<format::FieldView>& fields, const std::string& buffer) {
  const auto base = reinterpret_cast<std::uintptr_t>(buffer.data());
  std::size_t at = 0;
  std::size_t readFrom = 0;
  for (const format::FieldView& field : fields) {
    for (std::string_view part : {field.key, field.value}) {
      const auto address = reinterpret_cast<std::uintptr_t>(part.data());
      if (address < base || address - base > buffer.size()) return false;
      const std::size_t start = address - base;
      if (start < readFrom || start < at || part.size() > buffer.size() - start) return false;
      readFrom = start + part.size();
      at += part.size() + 1;
    }
  }
  return at <= buffer.size();
}

}  // namespace

void packFieldsInPlace(const std::vector<format::FieldView>& fields, std::string&& buffer,
                       PackedMessage& packed) {
  if (!packsInPlace(fields, buffer)) {
    packFields(fields, packed);
    return;
  }
  packed.offsets.clear();
  packed.offsets.reserve(fields.size() * 2);
  char* const base = buffer.data();
  std::size_t at = 0;
  for (const format::FieldView& field : fields) {
    for (std::string_view part : {field.key, field.value}) {
      packed.offsets.push_back(static_cast<std::uint32_t>(at));
      // The part lies beyond `at` and may overlap where it goes.
      if (!part.empty()) std::memmove(base + at, part.data(), part.size());
      at += part.size();
      base[at++] = '\0';
    }
  }
  buffer.resize(at);
  packed.bytes = std::move(buffer);
}

ResponseMessage::ResponseMessage(Response& response, PackedMessage&& packed)
    : vek_object(ObjectKind::kMessage), response_(response), packed_(std::move(packed)) {
  ++liveMessages;
}

ResponseMessage::~ResponseMessage() { --liveMessages; }

vek_object* ResponseMessage::owner() { return &response_; }

const char* ResponseMessage::key(std::uint32_t n) const {
  if (n >= packed_.offsets.size() / 2) return nullptr;
  return packed_.bytes.data() + packed_.offsets[std::size_t{n} * 2];
}

const char* ResponseMessage::valueAt(std::uint32_t n) const {
  if (n >= packed_.offsets.size() / 2) return nullptr;
  return packed_.bytes.data() + packed_.offsets[std::size_t{n} * 2 + 1];
}

const char* ResponseMessage::value(std::string_view key) const {
  const char* bytes = packed_.bytes.data();
  for (std::size_t i = 0; i + 1 < packed_.offsets.size(); i += 2) {
    if (std::string_view(bytes + packed_.offsets[i]) == key) return bytes + packed_.offsets[i + 1];
  }
  return nullptr;
}

void HeldMessages::add(const std::vector<format::FieldView>& fields) {
  packFields(fields, messages_.emplace_back());
}

bool HeldMessages::next(PackedMessage& packed) {
  if (messages_.empty()) return false;
  packed = std::move(messages_.front());
  messages_.pop_front();
  return true;
}

Response::Response(std::unique_ptr<MessageSource> source)
    : SharedObject(ObjectKind::kResponse), source_(std::move(source)) {}

Response::~Response() {
  delete current_;
  for (ResponseMessage* message : retained_) delete message;
}

ResponseMessage* Response::next() {
  // The message stepped from goes first, so that no two unretained messages are held; its
  // object serves the next message.
  std::unique_ptr<ResponseMessage> message;
  {
    const std::lock_guard guard(lock_);
    ResponseMessage* previous = std::exchange(current_, nullptr);
    if (previous != nullptr && previous->retained_ == 0) {
      message.reset(previous);
    } else if (previous != nullptr) {
      retained_.push_back(previous);
    }
  }
  if (message) message->packed_ = PackedMessage();
  PackedMessage packed;
  if (!source_->next(packed)) return nullptr;
  if (message) {
    message->packed_ = std::move(packed);
  } else {
    message = std::make_unique<ResponseMessage>(*this, std::move(packed));
  }
  const std::lock_guard guard(lock_);
  current_ = message.release();
  return current_;
}

void Response::retainMessage(ResponseMessage& message) {
  const std::lock_guard guard(lock_);
  ++message.retained_;
}

void Response::releaseMessage(ResponseMessage& message) {
  const std::lock_guard guard(lock_);
  // A share the caller never took is no share of the message.
  if (message.retained_ == 0) return;
  if (--message.retained_ > 0 || &message == current_) return;
  retained_.erase(std::find(retained_.begin(), retained_.end(), &message));
  delete &message;
}

}  // namespace vek
