/*
 * Turns a typed range into a list of JSON numbers, multiplies several such lists into every
 * combination, and writes one value into a scenario document. parseVary fills one Vary,
 * combinations takes the filled ones, and each row it returns holds its values in the order of the
 * varies, so index i of a row belongs to the pointer of vary i. setAt then changes the scenario in
 * place, one pointer at a time. Bad input comes back as false with the reason in why.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sweep.h"

namespace cabguard::sim {
namespace {

// A sweep this long is a typing mistake, not a question.
constexpr double kMaxValues = 100000;

// The whole text must be consumed, so "5x" fails. strtod also accepts "inf" and "nan", which
// isfinite turns away.
bool parseNumber(const std::string& text, double& x) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  x = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(x);
}

// The bound lies just under 2^53, so a double below it holds its integer exactly and fits the cast
// to int64.
bool whole(double x) {
  return std::fabs(x) < 9.0e15 && x == std::trunc(x);
}

}  // namespace

bool parseVary(const std::string& text, Vary& vary, std::string& why) {
  // Splitting at the last '=' lets the pointer itself contain one.
  const auto eq = text.rfind('=');
  if (eq == std::string::npos || eq == 0) {
    why = "expected POINTER=FROM:TO:STEP";
    return false;
  }
  vary.pointer = text.substr(0, eq);
  if (vary.pointer.front() != '/') {
    why = "the pointer must start with '/', as /driver/profile/0/speed does";
    return false;
  }
  const std::string range = text.substr(eq + 1);
  const auto c1 = range.find(':');
  // With no first colon c2 stays npos too, so the test below stops before any substr uses these
  // positions.
  const auto c2 = c1 == std::string::npos ? c1 : range.find(':', c1 + 1);
  double from = 0, to = 0, step = 0;
  if (c2 == std::string::npos || range.find(':', c2 + 1) != std::string::npos ||
      !parseNumber(range.substr(0, c1), from) ||
      !parseNumber(range.substr(c1 + 1, c2 - c1 - 1), to) ||
      !parseNumber(range.substr(c2 + 1), step)) {
    why = "expected FROM:TO:STEP, three numbers, after the '='";
    return false;
  }
  if (!(step > 0.0)) {
    why = "STEP must be above 0";
    return false;
  }
  if (to < from) {
    why = "TO lies below FROM";
    return false;
  }
  // A little slack so that TO is reached despite rounding of the step.
  const double count = std::floor((to - from) / step + 1e-9) + 1.0;
  // For 0:0.3:0.1 the quotient falls just under 3, and the slack still gives 4 values. The count
  // stays a double, so a tiny STEP is caught here however large the quotient.
  if (count > kMaxValues) {
    why = "more than 100000 values";
    return false;
  }
  // TO has no say in the type: 0:2.5:1 gives the integers 0, 1 and 2.
  const bool integers = whole(from) && whole(step);
  vary.values.clear();
  for (double i = 0; i < count; i += 1.0) {
    // Multiplying from the index keeps rounding errors from adding up over a long range.
    const double x = from + i * step;
    if (integers) {
      vary.values.emplace_back(static_cast<std::int64_t>(x));
    } else {
      // 0.1 + 2 × 0.1 is written 0.3, as the user typed the range.
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.12g", x);
      vary.values.emplace_back(std::strtod(buf, nullptr));
    }
  }
  return true;
}

std::vector<std::vector<Json>> combinations(const std::vector<Vary>& varies) {
  // Starting from one empty row makes no varies give one empty combination. Values {1,2} then
  // {7,8} grow it to 1,7; 1,8; 2,7; 2,8.
  std::vector<std::vector<Json>> out{{}};
  for (const Vary& v : varies) {
    std::vector<std::vector<Json>> next;
    next.reserve(out.size() * v.values.size());
    for (const auto& head : out) {
      for (const Json& value : v.values) {
        next.push_back(head);
        next.back().push_back(value);
      }
    }
    out = std::move(next);
  }
  return out;
}

bool setAt(Json& scenario, const std::string& pointer, const Json& value, std::string& why) {
  Json::json_pointer where;
  try {
    where = Json::json_pointer(pointer);
  } catch (const Json::exception&) {
    why = pointer + ": not a JSON pointer";
    return false;
  }
  if (where.empty()) {
    why = pointer + ": points at the whole scenario";
    return false;
  }
  try {
    if (scenario.contains(where)) {
      Json& target = scenario[where];
      if (target.is_string()) {
        target = valueText(value);
      } else if (target.is_number()) {
        target = value;
      } else {
        why = pointer + ": holds " + jsonTypeName(target) + ", not a number to vary";
        return false;
      }
      return true;
    }
    // Only an object can gain a new member here; an array is not extended.
    const Json::json_pointer parent = where.parent_pointer();
    if (!scenario.contains(parent) || !scenario[parent].is_object()) {
      why = pointer + ": no such place in the scenario";
      return false;
    }
    scenario[where] = value;
    return true;
  } catch (const Json::exception&) {
    why = pointer + ": no such place in the scenario";
    return false;
  }
}

std::string valueText(const Json& value) {
  return value.dump();
}

}  // namespace cabguard::sim
