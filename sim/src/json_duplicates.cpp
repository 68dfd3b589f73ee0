#include "json_duplicates.h"

#include <set>

namespace cabguard::sim {
namespace {

// Collects the keys of every object as the parser meets them. Each level
// keeps only its own step of the pointer, so the work stays linear however
// deep the text nests; a whole pointer is put together only for a warning.
class DuplicateFinder : public nlohmann::json_sax<Json> {
 public:
  std::vector<Problem> found;
  bool tooDeep = false;
  std::size_t errorAt = 0;
  std::string errorToken;
  std::string errorWhat;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(true); }
  bool key(string_t& k) override {
    Level& l = levels_.back();
    l.key = k;
    if (!l.keys.insert(k).second) {
      found.push_back(
          {pointer() + "/" + escapePointer(k),
           "the key \"" + k + "\" is given twice in this object; only the last counts"});
    }
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& e) override {
    errorAt = position;
    errorToken = token;
    errorWhat = e.what();
    return false;
  }

 private:
  struct Level {
    std::string step;  // "/key" or "/index" of this container in its parent
    bool object = false;
    std::set<std::string> keys;
    std::string key;
    std::size_t index = 0;
  };

  std::string pointer() const {
    std::string out;
    for (const Level& l : levels_)
      out += l.step;
    return out;
  }
  // The step of the value about to start, in the innermost container.
  std::string child() {
    if (levels_.empty()) return "";
    Level& l = levels_.back();
    if (l.object) return "/" + escapePointer(l.key);
    return "/" + std::to_string(l.index++);
  }
  bool value() {
    if (!levels_.empty() && !levels_.back().object) ++levels_.back().index;
    return true;
  }
  bool open(bool object) {
    if (levels_.size() == kMaxJsonDepth) {
      tooDeep = true;
      return false;
    }
    Level l;
    l.step = child();
    l.object = object;
    levels_.push_back(std::move(l));
    return true;
  }
  bool close() {
    levels_.pop_back();
    return true;
  }

  std::vector<Level> levels_;
};

// Line and column of the byte before offset (where the parser stopped).
std::string lineAndColumn(const std::string& text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i + 1 < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The parser's message without its tag and its own idea of the position.
std::string message(std::string what) {
  const auto column = what.find("column");
  const auto colon = what.find(": ", column == std::string::npos ? 0 : column);
  if (column != std::string::npos && colon != std::string::npos) return what.substr(colon + 2);
  if (what.rfind("[json.exception.", 0) == 0) {
    const auto end = what.find("] ");
    if (end != std::string::npos) return what.substr(end + 2);
  }
  return what;
}

}  // namespace

JsonScan scanJson(const std::string& text) {
  DuplicateFinder finder;
  JsonScan scan;
  if (Json::sax_parse(text, &finder)) {
    scan.duplicates = std::move(finder.found);
    return scan;
  }
  if (finder.tooDeep) {
    // The parser stops at the bracket that goes one level too deep.
    std::size_t depth = 0, at = 0;
    bool inString = false;
    for (; at < text.size(); ++at) {
      const char c = text[at];
      if (inString) {
        if (c == '\\')
          ++at;
        else if (c == '"')
          inString = false;
      } else if (c == '"') {
        inString = true;
      } else if ((c == '[' || c == '{') && ++depth > kMaxJsonDepth) {
        break;
      } else if (c == ']' || c == '}') {
        --depth;
      }
    }
    scan.error = Problem{lineAndColumn(text, at + 1), "arrays and objects nest deeper than " +
                                                          std::to_string(kMaxJsonDepth) +
                                                          " levels; no scenario needs that many"};
    return scan;
  }
  // A number too large for a double stops the parser after it: point at its
  // first character.
  const bool overflow = finder.errorWhat.find("out_of_range.406") != std::string::npos;
  const std::size_t at = overflow && finder.errorAt >= finder.errorToken.size()
                             ? finder.errorAt - finder.errorToken.size() + 1
                             : finder.errorAt;
  std::string what = message(finder.errorWhat);
  if (overflow) what += ": the number is too large";
  scan.error = Problem{lineAndColumn(text, at), what};
  return scan;
}

}  // namespace cabguard::sim
