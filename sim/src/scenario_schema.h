// The JSON Schema of the scenario format (sim/scenario.schema.json, built
// in), for editors and as a second reading of a scenario: validate checks a
// scenario that the reader accepted against it too, so the two cannot drift
// apart unnoticed.
#pragma once

#include <vector>

#include "json_fields.h"

namespace cabguard::sim {

const char* scenarioSchemaText();

// Every place where the document breaks the schema, with a JSON pointer.
std::vector<Problem> schemaProblems(const Json& document);

}  // namespace cabguard::sim
