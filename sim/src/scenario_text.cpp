/*
 * Checks the bytes of a scenario's text and turns byte offsets in it into lines and columns. The
 * encoding check rules out UTF-16 first, then walks the text one UTF-8 sequence at a time and
 * stops at the first byte that begins none. The key lookup splits a JSON pointer into steps, lets
 * KeyFinder walk the text along them, and converts the offset it ends with. KeyFinder checks
 * little syntax itself, so its text must be valid JSON already.
 */
#include "scenario_text.h"

#include <cstdint>
#include <vector>

namespace cabguard::sim {
namespace {

constexpr const char* kSaveAsUtf8 = "save it as UTF-8 (in Notepad: File, Save As, Encoding UTF-8)";

bool continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence at i, or 0 when it is none (overlong
// forms, surrogates and code points above U+10FFFF included).
std::size_t sequenceAt(const std::string& t, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[i + k]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  std::uint32_t code = 0;
  // C0 and C1 could begin only overlong two-byte forms, so the range starts at C2 and the check
  // after the loop needs no case for n == 2.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    code = c & 0x07;
  } else {
    return 0;
  }
  // Must stand before the loop, which reads up to t[i + n - 1]; a sequence that the end of the
  // text cuts off counts as none.
  if (i + n > t.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if (!continuation(b(k))) return 0;
    // Each further byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    code = (code << 6) | (b(k) & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 decodes to 0, ED A0 80 to the surrogate
  // 0xD800, and F4 90 80 80 to 0x110000.
  if ((n == 3 && code < 0x800) || (n == 4 && code < 0x10000) || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF)) {
    return 0;
  }
  return n;
}

// A text of UTF-16 units has NUL in every other byte wherever it is ASCII,
// as JSON mostly is.
bool looksUtf16(const std::string& t) {
  // At most 256 bytes, rounded down to whole pairs so that t[i + 1] exists: 7 bytes are looked at
  // as 6.
  const std::size_t n = std::min<std::size_t>(t.size(), 256) & ~std::size_t{1};
  if (n < 2) return false;
  std::size_t even = 0, odd = 0;
  for (std::size_t i = 0; i < n; i += 2) {
    even += t[i] == '\0' ? 1 : 0;
    odd += t[i + 1] == '\0' ? 1 : 0;
  }
  const std::size_t units = n / 2;
  // NULs at odd offsets mean little-endian, at even ones big-endian. Of 128 units, one side needs
  // at least 64 NULs while the other has at most 15, so NULs spread over both sides do not count
  // as UTF-16.
  return (odd * 2 >= units && even * 8 < units) || (even * 2 >= units && odd * 8 < units);
}

// A recursive walk of a valid JSON text, to the key a pointer names.
class KeyFinder {
 public:
  // Keeps a reference, so the text must outlive the finder.
  explicit KeyFinder(const std::string& t) : t_(t) {}

  // Each step leaves i_ at the value it chose, where the next step goes on, while at keeps the
  // offset to report: a member's opening quote or an element's first character. The walk starts
  // from i_ and never rewinds it, so a finder serves one call.
  std::size_t find(const std::vector<std::string>& steps) {
    space();
    std::size_t at = std::string::npos;
    for (std::size_t s = 0; s < steps.size(); ++s) {
      if (i_ >= t_.size()) return std::string::npos;
      if (t_[i_] == '{') {
        at = member(steps[s]);
      } else if (t_[i_] == '[') {
        at = element(steps[s]);
      } else {
        return std::string::npos;
      }
      if (at == std::string::npos) return at;
    }
    return at;
  }

 private:
  void space() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r'))
      ++i_;
  }
  // A string's text, its escapes undone (\u as UTF-8); i_ at its quote.
  std::string string() {
    std::string out;
    ++i_;
    while (i_ < t_.size() && t_[i_] != '"') {
      if (t_[i_] != '\\') {
        out += t_[i_++];
        continue;
      }
      const char e = i_ + 1 < t_.size() ? t_[i_ + 1] : '\0';
      // Passes the backslash and the character after it together, so an escaped quote does not end
      // the loop.
      i_ += 2;
      switch (e) {
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t code = hex();
          if (code >= 0xD800 && code <= 0xDBFF && t_.compare(i_, 2, "\\u") == 0) {
            i_ += 2;
            // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (hex() - 0xDC00);
          }
          utf8(out, code);
          break;
        }
        default:
          out += e;
      }
    }
    ++i_;
    return out;
  }
  // Takes up to four digits and leaves i_ after them; c | 0x20 folds 'A' to 'a', so both cases
  // give 10 to 15.
  std::uint32_t hex() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4 && i_ < t_.size(); ++k, ++i_) {
      const char c = t_[i_];
      v = v * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
  }
  static void utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // Leaves i_ at the comma or bracket after the value. Containers are passed by counting depth;
  // strings inside them go through string(), so a bracket in a string is not counted.
  void skipValue() {
    space();
    if (i_ >= t_.size()) return;
    if (t_[i_] == '"') {
      string();
    } else if (t_[i_] == '{' || t_[i_] == '[') {
      std::size_t depth = 0;
      do {
        if (t_[i_] == '"') {
          string();
          continue;
        }
        if (t_[i_] == '{' || t_[i_] == '[') ++depth;
        if (t_[i_] == '}' || t_[i_] == ']') --depth;
        ++i_;
      } while (depth > 0 && i_ < t_.size());
    } else {
      while (i_ < t_.size() && t_[i_] != ',' && t_[i_] != '}' && t_[i_] != ']')
        ++i_;
    }
    space();
  }
  // In the object at i_: the offset of key's quote, i_ then at its value.
  std::size_t member(const std::string& key) {
    ++i_;
    for (;;) {
      space();
      if (i_ >= t_.size() || t_[i_] != '"') return std::string::npos;
      const std::size_t at = i_;
      const std::string name = string();
      space();
      ++i_;  // ':'
      space();
      if (name == key) return at;
      skipValue();
      if (i_ >= t_.size() || t_[i_] != ',') return std::string::npos;
      ++i_;
    }
  }
  // Passes as many values as the index says, each with its comma: step "2" skips two. A step with
  // a character other than a digit, or an index past the last comma, finds nothing.
  std::size_t element(const std::string& step) {
    std::size_t index = 0;
    for (char c : step) {
      if (c < '0' || c > '9') return std::string::npos;
      index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    ++i_;
    for (std::size_t k = 0; k < index; ++k) {
      skipValue();
      if (i_ >= t_.size() || t_[i_] != ',') return std::string::npos;
      ++i_;
    }
    space();
    return i_;
  }

  const std::string& t_;
  std::size_t i_ = 0;
};

// i stands at the slash before each step: "/a~1b/0" gives "a/b" and "0". An escape is undone as it
// is met, after the split, so a slash written ~1 does not divide a step.
std::vector<std::string> pointerSteps(const std::string& pointer) {
  std::vector<std::string> steps;
  for (std::size_t i = 0; i < pointer.size();) {
    const std::size_t end = std::min(pointer.find('/', i + 1), pointer.size());
    std::string step;
    for (std::size_t k = i + 1; k < end; ++k) {
      if (pointer[k] == '~' && k + 1 < end) {
        step += pointer[k + 1] == '1' ? '/' : '~';
        ++k;
      } else {
        step += pointer[k];
      }
    }
    steps.push_back(step);
    i = end;
  }
  return steps;
}

}  // namespace

// Continuation bytes do not advance the column, so a two-byte letter counts as one character.
std::string placeOf(const std::string& text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if (!continuation(static_cast<unsigned char>(text[i]))) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::optional<Problem> encodingProblem(const std::string& text) {
  const bool bom16 = text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') ||
                                          (text[0] == '\xFE' && text[1] == '\xFF'));
  // Must come before the UTF-8 walk: ASCII saved as UTF-16 without a mark is ASCII and NUL bytes,
  // which are all valid UTF-8 and would pass there.
  if (bom16 || looksUtf16(text)) {
    return Problem{"", std::string("the file is saved as UTF-16 (Notepad's \"Unicode\"), which "
                                   "is not read: ") +
                           kSaveAsUtf8};
  }
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sequenceAt(text, i);
    if (n == 0) {
      static const char kHex[] = "0123456789ABCDEF";
      const auto c = static_cast<unsigned char>(text[i]);
      const std::string byte = {'0', 'x', kHex[c >> 4], kHex[c & 15]};
      return Problem{placeOf(text, i),
                     "byte " + byte +
                         " is not UTF-8: the file seems saved in a legacy code page (ANSI); " +
                         kSaveAsUtf8};
    }
    i += n;
  }
  return std::nullopt;
}

std::string keyPlace(const std::string& text, const std::string& pointer) {
  if (pointer.empty()) return {};
  std::size_t start = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  // The finder expects JSON from its first byte, so a byte-order mark is cut off; start is added
  // back below because placeOf counts in the full text.
  const std::string body = text.substr(start);
  const std::size_t at = KeyFinder(body).find(pointerSteps(pointer));
  return at == std::string::npos ? std::string() : placeOf(text, at + start);
}

}  // namespace cabguard::sim
