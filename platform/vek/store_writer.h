// Writing to a native store: each message is appended atomically, safe beside other
// writers. Keys and values are byte strings without NUL.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vek {

using Field = std::pair<std::string, std::string>;
using Message = std::vector<Field>;

// Appends the messages, in order, to the native store in `directory`, creating the store
// when it does not exist yet. On failure returns false and, when `error` is given, says why.
bool appendMessages(const std::string& directory, const std::vector<Message>& messages,
                    std::string* error = nullptr);

}  // namespace vek
