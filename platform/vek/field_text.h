// The text form of messages that the store's tools read and write: one message per line,
// its fields separated by tabs, each field KEY=VALUE. Escapes \t \n \\ and \xHH (two hex
// digits) let a key or value hold any byte but NUL; a key ends at its first plain '='.
//
//   Sender=kernel\tMessage=two\nlines      → {"Sender", "kernel"}, {"Message", "two⏎lines"}
#pragma once

#include <string>
#include <string_view>

#include "base/errors/result.h"
#include "platform/vek/store_writer.h"

namespace vek {

// The field a command-line argument KEY=VALUE gives, taken literally and split at its first
// '='; an error without a '=' or with an empty key.
qz::Result<Field> parsePlainField(std::string_view text);

// The message of one escaped line (without its line end); an empty line has no fields. An
// error for a field without '=' or key, a bad escape or \x00.
qz::Result<Message> parseMessageLine(std::string_view line);

// The escaped line of a message, which parseMessageLine turns back into the same message.
std::string formatMessageLine(const Message& message);

}  // namespace vek
