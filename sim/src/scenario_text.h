// What a scenario file's bytes say before they are read as JSON: a file
// saved as UTF-16 or in a legacy code page rather than UTF-8, and where in
// the text a key stands, for messages an editor can jump to.
#pragma once

#include <optional>
#include <string>

#include "json_fields.h"

namespace cabguard::sim {

// Why the text cannot be a UTF-8 scenario: UTF-16, with or without a
// byte-order mark, or bytes that are no UTF-8 (a legacy code page). None
// when it is UTF-8.
std::optional<Problem> encodingProblem(const std::string& text);

// "line L, column C" (counted from 1, columns in characters) of offset in
// text.
std::string placeOf(const std::string& text, std::size_t offset);

// Where the key that pointer ends with begins (its opening quote) in a
// valid JSON text: "line L, column C", or empty when it is not there.
std::string keyPlace(const std::string& text, const std::string& pointer);

}  // namespace cabguard::sim
