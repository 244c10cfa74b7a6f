// The mapping file of a redacted report, for its sender's own use: which original each
// stand-in hides. Tab-separated, one replacement a line after a heading line:
//
//   category<TAB>original<TAB>stand-in
//   ipv4<TAB>10.0.0.7<TAB>192.0.2.1
//
// Texts are UTF-8 with '\\', tab, line feed and carriage return written as \\ \t \n \r,
// other control characters as \xHH and a lone surrogate code unit as \uHHHH, so that every
// line is one replacement and every original reads back exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/redaction/stand_ins.h"

namespace redact {

std::string mappingText(const std::vector<Replacement>& replacements);

// One text as a field of the file writes it: UTF-8, its controls and lone surrogates escaped.
std::string escapedMappingText(std::u16string_view text);

// The replacements of a mapping file; nothing when any line is not one.
std::optional<std::vector<Replacement>> readMappingText(std::string_view text);

}  // namespace redact
