#include "results_line.h"

#include <charconv>
#include <cstring>

namespace cabguard::host {
namespace {

// Returns the new end so that calls chain; the terminator is not copied.
char* put(char* out, const char* text) {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}

char* putInt(char* out, std::int32_t value) {
  // Eleven characters hold the longest value, -2147483648, so the conversion cannot run out of
  // room.
  return std::to_chars(out, out + 11, value).ptr;
}

// Most frames change few elements: the whole array is compared at once
// first (the library's wide compare), and only when it differs are the
// blocks of 16 compared, and only a block that differs is looked at element
// by element.
constexpr std::size_t kBlock = 16;

// A bit set for every block of 16 that differs (the last, partial block
// included).
template <std::size_t N>
std::uint32_t differingBlocks(const std::array<std::int32_t, N>& seen, const std::int32_t* now) {
  static_assert((N + kBlock - 1) / kBlock <= 32, "one bit per block");
  if (std::memcmp(seen.data(), now, sizeof seen) == 0) return 0;
  std::uint32_t blocks = 0;
  for (std::size_t start = 0; start < N; start += kBlock) {
    const std::size_t count = start + kBlock <= N ? kBlock : N - start;
    const bool differ = std::memcmp(seen.data() + start, now + start, count * sizeof now[0]) != 0;
    blocks |= static_cast<std::uint32_t>(differ) << (start / kBlock);
  }
  return blocks;
}

// Appends " index=value" for every element that differs from what was
// seen, and takes the new values; all of them when listAll.
template <std::size_t N>
char* putChanges(char* out, std::array<std::int32_t, N>& seen, const std::int32_t* now,
                 bool listAll) {
  std::uint32_t blocks = listAll ? ~0u : differingBlocks(seen, now);
  while (blocks != 0) {
    const std::size_t start = static_cast<std::size_t>(__builtin_ctz(blocks)) * kBlock;
    blocks &= blocks - 1;
    const std::size_t end = start + kBlock < N ? start + kBlock : N;
    for (std::size_t i = start; i < end; ++i) {
      if (!listAll && seen[i] == now[i]) continue;
      seen[i] = now[i];
      *out++ = ' ';
      out = std::to_chars(out, out + 3, i).ptr;
      *out++ = '=';
      out = putInt(out, now[i]);
    }
  }
  return out;
}

}  // namespace

std::size_t ArrayWatch::formatHostChanges(const std::int32_t* panel, const std::int32_t* sound,
                                          char* out) {
  // Read before known_ is set: until the first look the stored copies are only zeros and say
  // nothing about the host.
  const bool listAll = !known_;
  known_ = true;
  char* p = put(out, "#<");
  char* const start = p;
  p = putChanges(p, panel_, panel, listAll);
  const bool panelChanged = p != start;
  char* const bar = p;
  p = put(p, " |");
  p = putChanges(p, sound_, sound, listAll);
  // The bar is two characters, so p still at bar + 2 means no sound element was added. With no
  // panel change either, the text already in the buffer is to be ignored.
  if (!panelChanged && p == bar + 2) return 0;
  return static_cast<std::size_t>(p - out);
}

std::size_t ArrayWatch::formatResults(const Handles& handles, const std::int32_t* panel,
                                      const std::int32_t* sound, char* out) {
  // An Elapse with no "#<" before it (a host that does not look) still
  // leaves a complete record: the first results then list everything.
  const bool listAll = !known_;
  known_ = true;
  char* p = put(out, "#= E");
  // The parser reads the handles back in this same order.
  for (std::int32_t h : {handles.brake, handles.power, handles.reverser, handles.fourth}) {
    *p++ = ' ';
    p = putInt(p, h);
  }
  p = put(p, " |");
  p = putChanges(p, panel_, panel, listAll);
  p = put(p, " |");
  p = putChanges(p, sound_, sound, listAll);
  return static_cast<std::size_t>(p - out);
}

std::size_t formatVersionResult(std::int32_t version, char* out) {
  char* p = put(out, "#= V ");
  p = putInt(p, version);
  return static_cast<std::size_t>(p - out);
}

namespace {

// The whole token must be used up: "0x10" stops at the x and is refused, as is a value beyond 32
// bits.
bool readInt(std::string_view token, std::int32_t& out) {
  const char* const last = token.data() + token.size();
  const auto result = std::from_chars(token.data(), last, out);
  return !token.empty() && result.ec == std::errc() && result.ptr == last;
}

// Splits at single blanks; empty tokens (two blanks) are kept so that they
// are refused.
std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = line.find(' ', start);
    // With no blank left, npos as the count takes the rest of the line.
    out.push_back(line.substr(start, blank == std::string_view::npos ? blank : blank - start));
    if (blank == std::string_view::npos) return out;
    start = blank + 1;
  }
}

// Reads "index=value" tokens from tokens[at] up to a "|" or the end into
// list; limit is one past the highest index.
bool readList(const std::vector<std::string_view>& t, std::size_t& at, std::size_t limit,
              const char* what, std::vector<std::pair<std::size_t, std::int32_t>>& list,
              std::string& error) {
  // One past the last index read, so a repeat is refused as well as a fall: after 3 it is 4, and
  // both 3 and 1 are too low.
  std::size_t next = 0;  // indices rise
  for (; at < t.size() && t[at] != "|"; ++at) {
    const std::string_view token = t[at];
    const std::size_t eq = token.find('=');
    std::int32_t index = 0;
    std::int32_t value = 0;
    if (eq == std::string_view::npos || !readInt(token.substr(0, eq), index) ||
        !readInt(token.substr(eq + 1), value)) {
      error = std::string(what) + " element '" + std::string(token) + "' is not index=value";
      return false;
    }
    // The sign is tested first, since a negative index would turn into a huge one in the casts.
    if (index < 0 || static_cast<std::size_t>(index) >= limit ||
        static_cast<std::size_t>(index) < next) {
      error = std::string(what) + " index " + std::to_string(index) +
              " is out of order or beyond " + std::to_string(limit - 1);
      return false;
    }
    next = static_cast<std::size_t>(index) + 1;
    list.emplace_back(static_cast<std::size_t>(index), value);
  }
  // at now rests on the "|" or at the end, and the caller tells the two apart.
  return true;
}

}  // namespace

ResultsKind parseResultsLine(std::string_view line, ResultsLine& results, std::string& error) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // A line without a blank is its own head, so "#<>" does not pass for "#<".
  const std::string_view head = line.substr(0, line.find(' '));
  const bool host = head == "#<";
  if (!host && head != "#=") return ResultsKind::NotResults;
  // Cleared only once the line is known to be a results line; after Malformed it may be partly
  // filled.
  results = ResultsLine{};
  const std::vector<std::string_view> t = tokens(line);
  std::size_t at = 1;
  ResultsKind kind = ResultsKind::HostChanges;
  if (!host) {
    if (t.size() == 3 && t[1] == "V" && readInt(t[2], results.version)) {
      return ResultsKind::Version;
    }
    // Seven tokens at least: "#=", "E", four handles and the first "|". The lists then start at
    // token 7, against token 1 on a host line.
    if (t.size() < 7 || t[1] != "E" || !readInt(t[2], results.handles.brake) ||
        !readInt(t[3], results.handles.power) || !readInt(t[4], results.handles.reverser) ||
        !readInt(t[5], results.handles.fourth) || t[6] != "|") {
      error = "results line is neither '#= E <4 handles> | ... | ...' nor '#= V <version>'";
      return ResultsKind::Malformed;
    }
    at = 7;
    kind = ResultsKind::Elapse;
  }
  if (!readList(t, at, kWatchedPanel, "panel", results.panel, error)) return ResultsKind::Malformed;
  if (at == t.size()) {
    error = "results line lacks the '|' before the sound elements";
    return ResultsKind::Malformed;
  }
  ++at;
  if (!readList(t, at, kWatchedSound, "sound", results.sound, error)) return ResultsKind::Malformed;
  if (at != t.size()) {
    error = "results line has a third '|'";
    return ResultsKind::Malformed;
  }
  return kind;
}

}  // namespace cabguard::host
