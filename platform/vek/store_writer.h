// Writing to a native store: each message is appended atomically, safe beside other
// writers. Keys and values are byte strings without NUL.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/result.h"

namespace vek {

using Field = std::pair<std::string, std::string>;
using Message = std::vector<Field>;

// Why `message` cannot be stored (a key or value holding a NUL byte, or a record over the
// size limit), or nothing: what appendMessages checks of every message before it writes.
std::optional<std::string> unstorableReason(const Message& message);

// Appends the messages, in order, to the native store in `directory`, creating the store
// when it does not exist yet; on failure, the reason. `written`, when given, is set to how
// many messages (the first ones) were stored whole: all of them on success, none when one of
// them cannot be stored, and after a failed write those before it.
qz::Status appendMessages(const std::string& directory, const std::vector<Message>& messages,
                          std::size_t* written = nullptr);

}  // namespace vek
