/*
 * Checks a JSON document against the built-in scenario schema and turns each validation error into
 * a Problem whose place is a JSON pointer. schemaProblems validates with the schema that schema()
 * parses once, and pointer() translates the place valijson reports.
 */
#include "scenario_schema.h"

#include <memory>

#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

namespace cabguard::sim {
namespace {

const valijson::Schema& schema() {
  // Filled on the first call and kept until the program ends, so later calls skip the parse.
  static const std::unique_ptr<valijson::Schema> parsed = [] {
    auto s = std::make_unique<valijson::Schema>();
    const Json text = Json::parse(scenarioSchemaText());
    valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
    parser.populateSchema(valijson::adapters::NlohmannJsonAdapter(text), *s);
    return s;
  }();
  return *parsed;
}

// valijson names the place as "<root>", "[route]", "[beacons]", "[3]".
std::string pointer(const std::vector<std::string>& context) {
  std::string out;
  for (const std::string& step : context) {
    // Steps without brackets, such as "<root>", add nothing: "<root>", "[route]", "[3]" becomes
    // "/route/3", and "<root>" alone ends as "/".
    if (step.size() < 2 || step.front() != '[' || step.back() != ']') continue;
    std::string key = step.substr(1, step.size() - 2);
    if (key.size() >= 2 && key.front() == '"' && key.back() == '"') {
      key = key.substr(1, key.size() - 2);
    }
    out += "/" + escapePointer(key);
  }
  return out.empty() ? "/" : out;
}

}  // namespace

std::vector<Problem> schemaProblems(const Json& document) {
  valijson::Validator validator;
  valijson::ValidationResults results;
  std::vector<Problem> problems;
  if (validator.validate(schema(), valijson::adapters::NlohmannJsonAdapter(document), &results)) {
    return problems;
  }
  valijson::ValidationResults::Error error;
  while (results.popError(error)) {
    problems.push_back(
        {pointer(error.context), "does not match the scenario schema: " + error.description});
  }
  return problems;
}

}  // namespace cabguard::sim
