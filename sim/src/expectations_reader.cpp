/*
 * Turns a scenario's "expect" object into an Expectations value, collecting problems instead of
 * stopping at the first. readExpectations walks the sections and hands stop points, limits and
 * interventions to a helper each, while signal labels and the standing range are handled in place.
 * Entries that fail a check are left out while their neighbours are still read, so the result can
 * be partly filled and counts only together with the problem list. The route's signals must
 * already be read, because labels are looked up in them.
 */
#include <algorithm>

#include "expectations.h"
#include "scenario.h"

namespace cabguard::sim {
namespace {

constexpr double kMaxPosition = 1.0e7;  // metres, as for the route
constexpr double kMaxSpeed = 1000.0;    // km/h
// Small enough for an int, so the narrowing casts in readInterventions lose nothing.
constexpr std::int64_t kMaxCount = 1000000;

// Points at one array element: "/expect/limits" and 2 give "/expect/limits/2".
std::string at(const std::string& base, std::size_t i) {
  return base + "/" + std::to_string(i);
}

void readStopBefore(const Json& item, const std::string& pointer, Expectations& e,
                    std::vector<Problem>& problems) {
  // A bare number is short for an object with only a position; its label stays empty.
  if (item.is_number()) {
    const double x = item.get<double>();
    // Written as a negated range test so that a NaN would be refused too.
    if (!(x >= -kMaxPosition && x <= kMaxPosition)) {
      problems.push_back({pointer, "position out of range"});
      return;
    }
    e.stopBefore.push_back({x, ""});
    return;
  }
  JsonObject obj(item, pointer, problems);
  const auto position = obj.number("position", true, -kMaxPosition, kMaxPosition);
  const auto label = obj.text("label", false);
  obj.finish();
  if (position) e.stopBefore.push_back({*position, label.value_or("")});
}

void readLimit(const Json& item, const std::string& pointer, Expectations& e,
               std::vector<Problem>& problems) {
  JsonObject obj(item, pointer, problems);
  const auto from = obj.number("from", true, -kMaxPosition, kMaxPosition);
  const auto to = obj.number("to", true, -kMaxPosition, kMaxPosition);
  const auto speed = obj.number("speed", true, 0.0, kMaxSpeed);
  // The tolerance is optional, and without a usable one the limit holds exactly.
  const auto tolerance = obj.number("tolerance", false, 0.0, kMaxSpeed).value_or(0.0);
  obj.finish();
  if (!from || !to || !speed) return;
  // Equal ends pass, so a limit may cover a single point.
  if (!(*to >= *from)) {
    problems.push_back({pointer, "\"to\" lies before \"from\""});
    return;
  }
  e.limits.push_back({*from, *to, *speed, tolerance});
}

// "none", or {"at_least": n, "at_most": m} with either or both.
void readInterventions(const Json& value, const std::string& pointer, Expectations& e,
                       std::vector<Problem>& problems) {
  if (value.is_string()) {
    if (value.get<std::string>() == "none") {
      // Only the upper bound is set: at most 0 already says none, and the lower bound stays empty.
      e.interventionsAtMost = 0;
    } else {
      problems.push_back({pointer, "expected \"none\" or an object with at_least, at_most"});
    }
    return;
  }
  JsonObject obj(value, pointer, problems);
  const auto least = obj.integer("at_least", false, 0, kMaxCount);
  const auto most = obj.integer("at_most", false, 0, kMaxCount);
  obj.finish();
  // Asks whether the keys are there, not whether their values were usable, so a bad at_least is
  // not also reported as missing.
  if (!obj.has("at_least") && !obj.has("at_most")) {
    problems.push_back({pointer, "give at_least, at_most or both"});
  }
  // With at_least 3 and at_most 2 no count could satisfy both, so neither is stored.
  if (least && most && *least > *most) {
    problems.push_back({pointer, "at_least is above at_most"});
    return;
  }
  if (least) e.interventionsAtLeast = static_cast<int>(*least);
  if (most) e.interventionsAtMost = static_cast<int>(*most);
}

}  // namespace

void readExpectations(const Json& json, const std::string& pointer, const Route& route,
                      Expectations& e, std::vector<Problem>& problems) {
  JsonObject obj(json, pointer, problems);
  if (const Json* arr = obj.array("pass_at_stop", false)) {
    const std::string base = obj.childPointer("pass_at_stop");
    for (std::size_t i = 0; i < arr->size(); ++i) {
      const Json& item = (*arr)[i];
      if (!item.is_string()) {
        problems.push_back({at(base, i), "expected a signal label, found " + jsonTypeName(item)});
        continue;
      }
      const std::string label = item.get<std::string>();
      // The label must match exactly, case included; a misspelt one would otherwise excuse no
      // signal without anyone noticing.
      const bool known = std::any_of(route.signals.begin(), route.signals.end(),
                                     [&](const Signal& s) { return s.label == label; });
      if (!known) {
        problems.push_back({at(base, i), "no signal is labelled \"" + label + "\""});
        continue;
      }
      e.passAtStop.push_back(label);
    }
  }
  if (const Json* arr = obj.array("stop_before", false)) {
    const std::string base = obj.childPointer("stop_before");
    for (std::size_t i = 0; i < arr->size(); ++i)
      readStopBefore((*arr)[i], at(base, i), e, problems);
  }
  if (const Json* arr = obj.array("limits", false)) {
    const std::string base = obj.childPointer("limits");
    for (std::size_t i = 0; i < arr->size(); ++i)
      readLimit((*arr)[i], at(base, i), e, problems);
  }
  // Taken as any type because both a string and an object are valid here; readInterventions tells
  // them apart.
  if (const Json* v = obj.any("interventions", false)) {
    readInterventions(*v, obj.childPointer("interventions"), e, problems);
  }
  if (const Json* v = obj.object("stands", false)) {
    JsonObject stands(*v, obj.childPointer("stands"), problems);
    const auto from = stands.number("from", true, -kMaxPosition, kMaxPosition);
    const auto to = stands.number("to", true, -kMaxPosition, kMaxPosition);
    stands.finish();
    // The order is checked only when both ends were read, and equal ends are accepted.
    if (from && to && !(*to >= *from)) {
      problems.push_back({obj.childPointer("stands"), "\"to\" lies before \"from\""});
    } else if (from && to) {
      e.stands = StandRange{*from, *to};
    }
  }
  obj.finish();
}

}  // namespace cabguard::sim
