// A first pass over a JSON text before it is parsed into a document: where
// it is no JSON (with the line and column), where it nests deeper than any
// scenario needs, and keys given twice in one object (the parser keeps only
// the last, so the first is lost without a word). Linear in the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "json_fields.h"

namespace cabguard::sim {

// Deeper than any scenario nests; a deeper text is refused before a document
// is built from it.
constexpr std::size_t kMaxJsonDepth = 100;

struct JsonScan {
  std::optional<Problem> error;     // "line L, column C": why the text is refused
  std::vector<Problem> duplicates;  // one warning per repeated key, at its pointer
};

JsonScan scanJson(const std::string& text);

}  // namespace cabguard::sim
