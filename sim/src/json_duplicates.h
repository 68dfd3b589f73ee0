// Keys given twice in one JSON object: the parser keeps only the last, so
// the first is lost without a word.
#pragma once

#include <string>
#include <vector>

#include "json_fields.h"

namespace cabguard::sim {

// One warning per repeated key, at its pointer. An empty list for text that
// is no JSON; the reader reports that.
std::vector<Problem> duplicateKeys(const std::string& text);

}  // namespace cabguard::sim
