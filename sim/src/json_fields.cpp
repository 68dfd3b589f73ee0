/*
 * Reads one JSON object field by field and appends whatever is wrong to a problem list that
 * belongs to the caller. The getters all go through member(), which notes the key as asked for and
 * looks it up; the typed ones then check type and range and report at the key's own pointer.
 * finish() compares the object's keys with the noted ones, so it has to come after the last getter
 * or allow(). The reader keeps a pointer to the value and a reference to the list, and both must
 * outlive it.
 */
#include "json_fields.h"

#include <cmath>
#include <cstdio>

#include "nearest_name.h"

namespace cabguard::sim {
namespace {

// Ten significant digits keep messages readable: 0.1 prints as 0.1, without the digits of its
// binary rounding.
std::string numberText(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", x);
  return buf;
}

}  // namespace

// Works on single characters of the input, so the ~ written for a slash is not escaped again:
// a/b~c becomes a~1b~0c.
std::string escapePointer(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string jsonTypeName(const Json& value) {
  // Must come before is_number(), which is true for integers as well.
  if (value.is_number_integer()) return "an integer";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  if (value.is_boolean()) return "true or false";
  if (value.is_array()) return "an array";
  if (value.is_object()) return "an object";
  return "null";
}

JsonObject::JsonObject(const Json& value, std::string pointer, std::vector<Problem>& problems)
    : value_(&value), pointer_(std::move(pointer)), problems_(problems) {
  if (!value.is_object()) {
    problems_.push_back(
        {pointer_.empty() ? "/" : pointer_, "expected an object, found " + jsonTypeName(value)});
    // With no value has() is false, member() returns before it can report a missing field, and
    // finish() does nothing. A wrong type thus gives one problem, not one for each field.
    value_ = nullptr;
  }
}

// Under /a the key b/c gives /a/b~1c.
std::string JsonObject::childPointer(const std::string& key) const {
  return pointer_ + "/" + escapePointer(key);
}

bool JsonObject::has(const std::string& key) const {
  return value_ != nullptr && value_->contains(key);
}

void JsonObject::problem(const std::string& key, std::string what) {
  problems_.push_back({childPointer(key), std::move(what)});
}

const Json* JsonObject::member(const std::string& key, bool required) {
  // Noted before the lookup, so that an absent key is still a candidate when finish() looks for
  // the name a misspelt key is nearest to.
  known_.insert(key);
  if (value_ == nullptr) return nullptr;
  const auto it = value_->find(key);
  if (it == value_->end()) {
    if (required) {
      // Reported at the object itself, since a missing member has no place of its own.
      problems_.push_back({pointer_.empty() ? "/" : pointer_, "missing field \"" + key + "\""});
    }
    return nullptr;
  }
  // Points into the caller's document and holds only while that is left unchanged.
  return &*it;
}

std::optional<double> JsonObject::number(const std::string& key, bool required, double min,
                                         double max, bool minExclusive) {
  const Json* v = member(key, required);
  if (v == nullptr) return std::nullopt;
  if (!v->is_number()) {
    problem(key, "expected a number, found " + jsonTypeName(*v));
    return std::nullopt;
  }
  const double x = v->get<double>();
  // The comparisons are negated so that a NaN, for which each comparison is false, is refused too.
  // With min 0 and minExclusive, 0 is refused and 0.1 passes.
  const bool low = minExclusive ? !(x > min) : !(x >= min);
  if (low || !(x <= max)) {
    problem(key, numberText(x) + " is out of range (" + (minExclusive ? "above " : "") +
                     numberText(min) + " to " + numberText(max) + ")");
    return std::nullopt;
  }
  return x;
}

std::optional<std::int64_t> JsonObject::integer(const std::string& key, bool required,
                                                std::int64_t min, std::int64_t max) {
  const Json* v = member(key, required);
  if (v == nullptr) return std::nullopt;
  // The stored type decides, not the value: 5 passes, 5.0 is a floating-point number and is
  // refused.
  if (!v->is_number_integer()) {
    problem(key, "expected an integer, found " + jsonTypeName(*v));
    return std::nullopt;
  }
  // Above the int64 range nlohmann keeps an unsigned value.
  if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
    // Printed as unsigned, because 9223372036854775808 would come out negative as an int64.
    problem(key, std::to_string(v->get<std::uint64_t>()) + " is out of range (" +
                     std::to_string(min) + " to " + std::to_string(max) + ")");
    return std::nullopt;
  }
  const std::int64_t x = v->get<std::int64_t>();
  if (x < min || x > max) {
    problem(key, std::to_string(x) + " is out of range (" + std::to_string(min) + " to " +
                     std::to_string(max) + ")");
    return std::nullopt;
  }
  return x;
}

std::optional<bool> JsonObject::boolean(const std::string& key, bool required) {
  const Json* v = member(key, required);
  if (v == nullptr) return std::nullopt;
  if (!v->is_boolean()) {
    problem(key, "expected true or false, found " + jsonTypeName(*v));
    return std::nullopt;
  }
  return v->get<bool>();
}

std::optional<std::string> JsonObject::text(const std::string& key, bool required) {
  const Json* v = member(key, required);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) {
    problem(key, "expected a string, found " + jsonTypeName(*v));
    return std::nullopt;
  }
  return v->get<std::string>();
}

// A nullptr can mean absent or of the wrong type; only the second, or a missing required key, adds
// a problem.
const Json* JsonObject::object(const std::string& key, bool required) {
  const Json* v = member(key, required);
  if (v != nullptr && !v->is_object()) {
    problem(key, "expected an object, found " + jsonTypeName(*v));
    return nullptr;
  }
  return v;
}

const Json* JsonObject::array(const std::string& key, bool required) {
  const Json* v = member(key, required);
  if (v != nullptr && !v->is_array()) {
    problem(key, "expected an array, found " + jsonTypeName(*v));
    return nullptr;
  }
  return v;
}

void JsonObject::finish() {
  if (value_ == nullptr) return;
  for (const auto& [key, unused] : value_->items()) {
    if (known_.count(key) != 0) continue;
    // Every noted key is a candidate, including those the object already has. An empty result
    // leaves the suggestion out of the message.
    const std::string near =
        host::nearestName(key, std::vector<std::string>(known_.begin(), known_.end()));
    problem(key, "unknown key \"" + key + "\"" +
                     (near.empty() ? std::string() : "; did you mean \"" + near + "\"?"));
  }
}

}  // namespace cabguard::sim
