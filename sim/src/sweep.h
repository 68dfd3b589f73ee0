// cabguard-sim sweep: one scenario run for every combination of varied
// values, each a JSON pointer into the scenario with FROM:TO:STEP.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json_fields.h"

namespace cabguard::sim {

struct Vary {
  std::string pointer;
  std::vector<Json> values;  // integers when FROM and STEP are whole numbers
};

// "POINTER=FROM:TO:STEP", TO included; false with why when it is not one.
bool parseVary(const std::string& text, Vary& vary, std::string& why);

// Every combination, the first vary changing slowest.
std::vector<std::vector<Json>> combinations(const std::vector<Vary>& varies);

// Puts value at pointer in scenario: the member must be there, or its parent
// object; a string member gets the number as text (a settings value).
bool setAt(Json& scenario, const std::string& pointer, const Json& value, std::string& why);

// A value as the CSV and the messages write it.
std::string valueText(const Json& value);

}  // namespace cabguard::sim
