// A message as one JSON object, for scripts: every field, each key once (as printed). A value that
// is valid UTF-8 is a JSON string; one that is not is an array of its byte values (0-255), so no
// byte is lost or replaced. A key that occurs more than once has an array of its values, in their
// order, each a string or a byte array as above.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vektools {

using FieldBytes = std::pair<std::string_view, std::string_view>;

// Appends the object, without a line end. A key that is not valid UTF-8 is written with
// each byte outside its well-formed parts as \xHH (the one case that is not lossless; no
// store writer of this system makes such keys). Keys that print the same are one key, their
// values in one array.
void appendMessageJson(const std::vector<FieldBytes>& fields, std::string& out);

}  // namespace vektools
