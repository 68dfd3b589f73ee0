// Strict reading of one JSON object: typed fields with ranges, and every key
// that nobody asked for reported as unknown. Problems are collected, not
// thrown, so that a check can list all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cabguard::sim {

struct Problem {
  std::string where;  // a JSON pointer, or "line L, column C"
  std::string what;
};

using Json = nlohmann::json;

class JsonObject {
 public:
  // Reports a problem when value is not an object; the getters then find
  // nothing.
  JsonObject(const Json& value, std::string pointer, std::vector<Problem>& problems);

  const std::string& pointer() const { return pointer_; }
  std::string childPointer(const std::string& key) const;
  bool has(const std::string& key) const;
  // Marks a key as known without reading it.
  void allow(const std::string& key) { known_.insert(key); }

  std::optional<double> number(const std::string& key, bool required, double min, double max,
                               bool minExclusive = false);
  std::optional<std::int64_t> integer(const std::string& key, bool required, std::int64_t min,
                                      std::int64_t max);
  std::optional<bool> boolean(const std::string& key, bool required);
  std::optional<std::string> text(const std::string& key, bool required);
  // The raw member, with a type check, or nullptr.
  const Json* object(const std::string& key, bool required);
  const Json* array(const std::string& key, bool required);
  // The raw member, of any type, or nullptr.
  const Json* any(const std::string& key, bool required) { return member(key, required); }

  // Reports the keys that no getter or allow() named.
  void finish();

 private:
  const Json* member(const std::string& key, bool required);
  void problem(const std::string& key, std::string what);

  const Json* value_;
  std::string pointer_;
  std::vector<Problem>& problems_;
  std::set<std::string> known_;
};

// JSON pointer escaping of one key.
std::string escapePointer(const std::string& key);
// "string", "number", ... for messages.
std::string jsonTypeName(const Json& value);

}  // namespace cabguard::sim
