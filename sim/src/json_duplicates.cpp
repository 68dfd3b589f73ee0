/*
 * Finds keys given more than once in a JSON object, which a parsed document no longer shows. The
 * parser's events drive a stack of levels, one for each open object or array, and each level knows
 * its own pointer, so a repeated key can be reported with its full path.
 */
#include "json_duplicates.h"

#include <set>

namespace cabguard::sim {
namespace {

// Collects the keys of every object as the parser meets them.
class DuplicateFinder : public nlohmann::json_sax<Json> {
 public:
  std::vector<Problem> found;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    open(true);
    return true;
  }
  bool key(string_t& k) override {
    Level& l = levels_.back();
    l.key = k;
    // A key given three times is reported twice, once for each repeat.
    if (!l.keys.insert(k).second) {
      found.push_back(
          {l.pointer + "/" + escapePointer(k),
           "the key \"" + k + "\" is given twice in this object; only the last counts"});
    }
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    open(false);
    return true;
  }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  struct Level {
    std::string pointer;
    bool object = false;
    std::set<std::string> keys;
    std::string key;
    std::size_t index = 0;
  };

  // The pointer of the value about to start, in the innermost container.
  std::string child() {
    if (levels_.empty()) return "";
    Level& l = levels_.back();
    if (l.object) return l.pointer + "/" + escapePointer(l.key);
    // Every array element must pass through here once to keep the index right. In
    // {"a":[5,{"b":1,"b":2}]} the 5 takes index 0, the object becomes /a/1 and the repeat is
    // reported at /a/1/b.
    return l.pointer + "/" + std::to_string(l.index++);
  }
  bool value() {
    // Called only to advance the array index; the pointer is not needed.
    child();
    return true;
  }
  void open(bool object) {
    Level l;
    // Taken before the push, while the parent is still the innermost level.
    l.pointer = child();
    l.object = object;
    levels_.push_back(std::move(l));
  }
  bool close() {
    levels_.pop_back();
    return true;
  }

  std::vector<Level> levels_;
};

}  // namespace

std::vector<Problem> duplicateKeys(const std::string& text) {
  DuplicateFinder finder;
  // Text that does not parse gives an empty list, even if repeats were found before the error.
  if (!Json::sax_parse(text, &finder)) return {};
  return std::move(finder.found);
}

}  // namespace cabguard::sim
