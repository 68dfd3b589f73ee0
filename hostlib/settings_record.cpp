/*
 * Turns settings files into escaped comment lines of a call log and reads those lines back.
 * Writing is stateless: a header with state, size and checksum, then one text line per piece of
 * the file. Reading is a small state machine fed one line at a time: a header fills current_ and
 * sets remaining_, text lines gather in text_ and count remaining_ down, and at zero the text is
 * checked against the header's size and CRC-32 before the record moves to done_, where take()
 * collects it. Lines must therefore arrive in log order, with nothing between a header and its
 * text.
 */
#include "settings_record.h"

#include <charconv>
#include <cstdio>

namespace cabguard::host {
namespace {

constexpr std::string_view kHeader = "#@ settings ";
constexpr std::string_view kText = "#@| ";
constexpr std::string_view kTextEmpty = "#@|";
constexpr std::string_view kVersion = "#@ version ";

const char* stateName(SettingsState state) {
  switch (state) {
    case SettingsState::Regular:
      return "regular";
    case SettingsState::Missing:
      return "missing";
    case SettingsState::NotRegular:
      return "not-regular";
    case SettingsState::Unreachable:
      return "unreachable";
  }
  // Reached only by a value outside the enum.
  return "missing";
}

// Tries each state's written name, so reading and writing share the one table in stateName. An
// unknown word leaves state untouched.
bool stateOf(std::string_view word, SettingsState& state) {
  for (SettingsState s : {SettingsState::Regular, SettingsState::Missing, SettingsState::NotRegular,
                          SettingsState::Unreachable}) {
    if (word == stateName(s)) {
      state = s;
      return true;
    }
  }
  return false;
}

void appendEscaped(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    // As a plain char, a byte from 0x80 up may be negative, and the range tests and the shift
    // below would go wrong. A tab (0x09) becomes \x09.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\' || u < 0x20 || u >= 0x7F) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes appendEscaped, taking either case of hex digit. On false, out keeps what was decoded
// before the bad escape.
bool appendUnescaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // An escape needs four characters, so the last digit, at i + 3, must still lie inside text.
    if (i + 3 >= text.size() || text[i + 1] != 'x') return false;
    const int hi = hexDigit(text[i + 2]);
    const int lo = hexDigit(text[i + 3]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 3;
  }
  return true;
}

// Accepts text only when it is a number to its last character: "12a", an empty string and a value
// too large for T are all refused.
template <typename T>
bool readNumber(std::string_view text, T& value, int base = 10) {
  const char* last = text.data() + text.size();
  const auto r = std::from_chars(text.data(), last, value, base);
  return !text.empty() && r.ec == std::errc() && r.ptr == last;
}

// Cuts the first word and its blank off rest. Without a blank the whole of rest is the word and
// rest becomes empty, which ends the callers' loops.
std::string_view nextWord(std::string_view& rest) {
  const std::size_t blank = rest.find(' ');
  const std::string_view word = rest.substr(0, blank);
  rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  return word;
}

}  // namespace

// Inverting on entry and on exit cancels out between calls, so crc32(b, crc32(a)) equals the
// checksum of a followed by b.
std::uint32_t crc32(std::string_view data, std::uint32_t crc) {
  crc = ~crc;
  for (char c : data) {
    crc ^= static_cast<unsigned char>(c);
    // One bit per turn: 0u - 1 is all ones and applies the polynomial, 0u - 0 is zero and leaves
    // only the shift.
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::vector<std::string> formatSettingsRecord(const SettingsFileRecord& file) {
  std::vector<std::string> lines;
  std::string header(kHeader);
  header += file.name;
  header += ' ';
  header += stateName(file.state);
  // Views into file.text, which must outlive the loop that writes them out.
  std::vector<std::string_view> pieces;
  if (file.state == SettingsState::Regular) {
    char figures[64];
    // %08X keeps leading zeros; the reader insists on exactly eight digits.
    std::snprintf(figures, sizeof figures, " size=%llu crc32=%08X",
                  static_cast<unsigned long long>(file.size), static_cast<unsigned>(file.crc32));
    header += figures;
    if (file.link) header += " link";
    if (file.text) {
      std::string_view rest = *file.text;
      // "a\nb\n" gives "a", "b" and "", so lines=3; an empty file still gives one empty piece and
      // lines=1.
      while (true) {
        const std::size_t end = rest.find('\n');
        pieces.push_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
      }
      header += " lines=" + std::to_string(pieces.size());
    }
  }
  // The path stands last because blanks in it are not escaped: the reader takes the rest of the
  // line as the path.
  header += " path=";
  appendEscaped(header, file.path);
  lines.push_back(std::move(header));
  for (std::string_view piece : pieces) {
    std::string line(piece.empty() ? kTextEmpty : kText);
    appendEscaped(line, piece);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string formatVersionLine(std::string_view plugin, std::string_view recorder) {
  std::string line(kVersion);
  line += "plugin=";
  appendEscaped(line, plugin.empty() ? "unknown" : plugin);
  line += " recorder=";
  appendEscaped(line, recorder);
  return line;
}

SettingsLineKind SettingsRecordReader::read(std::string_view line, std::string& error) {
  // Only a log's own CRLF ending is dropped here; a carriage return from the settings file was
  // written as \x0D and survives.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.rfind("#@", 0) != 0) {
    if (remaining_ > 0) return cut(error);
    return SettingsLineKind::NotSettings;
  }
  if (line == kTextEmpty || line.rfind(kText, 0) == 0) {
    if (remaining_ == 0) {
      error = "a settings text line after no settings header that announced it";
      return SettingsLineKind::Malformed;
    }
    // Line breaks go between pieces, so the first gets none: "a", "b", "" joins to "a\nb\n", the
    // original four bytes.
    if (remaining_ < lines_) text_ += '\n';
    if (line.size() > kText.size() && !appendUnescaped(text_, line.substr(kText.size()))) {
      error = "a settings text line with a '\\' that is not \\xHH";
      // Gives up on this file; text lines of it that still follow are then reported as
      // unannounced.
      remaining_ = 0;
      return SettingsLineKind::Malformed;
    }
    --remaining_;
    // The last announced line triggers the check, so a mismatch is reported on that line and not
    // on the header.
    if (remaining_ == 0 && !finish(error)) return SettingsLineKind::Malformed;
    return SettingsLineKind::Text;
  }
  if (remaining_ > 0) return cut(error);
  if (line.rfind(kVersion, 0) == 0) {
    std::string_view rest = line.substr(kVersion.size());
    while (!rest.empty()) {
      const std::string_view word = nextWord(rest);
      std::string value;
      const std::size_t eq = word.find('=');
      // Words without "=" or with a broken escape are skipped, not refused.
      if (eq == std::string_view::npos || !appendUnescaped(value, word.substr(eq + 1))) continue;
      if (word.substr(0, eq) == "plugin") pluginVersion_ = value;
      if (word.substr(0, eq) == "recorder") recorderVersion_ = value;
    }
    return SettingsLineKind::Version;
  }
  if (line.rfind(kHeader, 0) != 0) return SettingsLineKind::NotSettings;  // a later kind
  std::string_view rest = line.substr(kHeader.size());
  // Clears what an earlier record, complete or broken, left behind. remaining_ is already 0 at
  // this point.
  current_ = SettingsFileRecord{};
  lines_ = 0;
  text_.clear();
  const std::string_view name = nextWord(rest);
  if (name != kSettingsFileNames[0] && name != kSettingsFileNames[1]) {
    error = "settings record of '" + std::string(name) + "', not ZEMKA.ini or TOVRIK.ini";
    return SettingsLineKind::Malformed;
  }
  current_.name = std::string(name);
  if (!stateOf(nextWord(rest), current_.state)) {
    error = "settings record of " + current_.name + " with an unknown state";
    return SettingsLineKind::Malformed;
  }
  bool sized = false;
  bool summed = false;
  while (!rest.empty()) {
    if (rest.rfind("path=", 0) == 0) {
      if (!appendUnescaped(current_.path, rest.substr(5))) {
        error = "settings record with a '\\' in its path that is not \\xHH";
        return SettingsLineKind::Malformed;
      }
      break;
    }
    const std::string_view word = nextWord(rest);
    const std::size_t eq = word.find('=');
    const std::string_view key = word.substr(0, eq);
    // A bare "size", "crc32" or "lines" gets an empty value, which readNumber refuses.
    const std::string_view value = eq == std::string_view::npos ? "" : word.substr(eq + 1);
    bool fine = true;
    if (key == "size") {
      fine = sized = readNumber(value, current_.size);
    } else if (key == "crc32") {
      fine = summed = value.size() == 8 && readNumber(value, current_.crc32, 16);
    } else if (key == "link") {
      current_.link = true;
    } else if (key == "lines") {
      // Zero is refused because even an empty file is recorded as one line.
      fine = readNumber(value, lines_) && lines_ > 0;
    }  // other words: a later recorder's, skipped
    if (!fine) {
      error = "settings record of " + current_.name + " with a bad '" + std::string(word) + "'";
      return SettingsLineKind::Malformed;
    }
  }
  if (current_.state == SettingsState::Regular && (!sized || !summed)) {
    error = "settings record of a regular " + current_.name + " without its size and crc32";
    return SettingsLineKind::Malformed;
  }
  // Without announced text the record is complete with its header: a file that is not regular, a
  // link, or one too large. Otherwise it waits in current_ for finish.
  remaining_ = current_.state == SettingsState::Regular ? lines_ : 0;
  if (remaining_ == 0) done_.push_back(std::move(current_));
  return SettingsLineKind::Header;
}

// Reports a record whose text stopped early and drops it, so it never reaches done_. With lines=5
// and two read, the message says 3 of 5 lines missing.
SettingsLineKind SettingsRecordReader::cut(std::string& error) {
  error = current_.name + "'s recorded text is cut short: " + std::to_string(remaining_) + " of " +
          std::to_string(lines_) + " lines missing";
  remaining_ = 0;
  return SettingsLineKind::Malformed;
}

bool SettingsRecordReader::finish(std::string& error) {
  // The size is compared first, so the checksum is computed only for text of the right length.
  if (text_.size() != current_.size || crc32(text_) != current_.crc32) {
    error = current_.name + "'s recorded text does not match its size and crc32";
    return false;
  }
  current_.text = std::move(text_);
  text_.clear();
  done_.push_back(std::move(current_));
  return true;
}

std::vector<SettingsFileRecord> SettingsRecordReader::take() {
  std::vector<SettingsFileRecord> out = std::move(done_);
  done_.clear();
  return out;
}

// For a regular file without text, link is tested before size, so a large link is described as a
// link.
std::string describeSettingsRecord(const SettingsFileRecord& file) {
  switch (file.state) {
    case SettingsState::Regular:
      return file.name + " (" + std::to_string(file.size) + " bytes" +
             (file.text   ? ")"
              : file.link ? ", a link, so its text was not recorded)"
                          : ", too large to be recorded)");
    case SettingsState::Missing:
      return file.name + " missing";
    case SettingsState::NotRegular:
      return file.name + " not a file";
    case SettingsState::Unreachable:
      return file.name + " unread (path too long)";
  }
  return file.name;
}

}  // namespace cabguard::host
