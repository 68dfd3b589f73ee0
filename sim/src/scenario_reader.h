// Reads a scenario file. Every problem found is listed with the place where
// it stands (a JSON pointer, or the line and column of a syntax error).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json_fields.h"
#include "scenario.h"

namespace cabguard::sim {

struct ScenarioRead {
  std::optional<Scenario> scenario;  // only when there are no problems
  std::vector<Problem> problems;
  std::vector<Problem> warnings;  // slips that do not stop a run (a key given twice)
  Json document;  // the parsed file, when its syntax is sound
};

// "-" reads standard input.
ScenarioRead readScenario(const std::filesystem::path& file);
ScenarioRead parseScenario(const std::string& text, const std::filesystem::path& file);

bool readsStandardInput(const std::filesystem::path& file);
// The file as messages name it: as given, or "<stdin>" for "-".
std::string displayName(const std::filesystem::path& file);
// The scenario file's name without its extension ("stdin" for "-"), which
// names its outputs and, by default, the scenario.
std::string scenarioStem(const std::filesystem::path& file);

// "FILE: WHERE: WHAT", the form of every input error of the tool.
std::string formatProblem(const std::filesystem::path& file, const Problem& problem);

}  // namespace cabguard::sim
