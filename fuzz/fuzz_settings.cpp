// Fuzzes the settings reader two ways from one input.
//
// Arbitrary bytes: the lookups on contents in memory, the number parsers on
// every line, and the whole file reader on a temporary file, with buffers
// exactly as long as the caller says. The first byte picks the section and
// key asked for (from the real ones and a few odd ones), the rest is the
// file. The number parser is held against the plain reading of
// oracle/plain_settings.h.
//
// Generated files: the same bytes read as a program that writes a ZEMKA.ini
// and a TOVRIK.ini (sections, keys in any case, blanks, values drawn from
// the characters numbers are made of, comments, duplicate keys, keys in the
// wrong section or file), which Initialize then reads; every value it gives
// the Controller must be the plain reading's.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "oracle/plain_settings.h"
#include "plugin/boundary.h"
#include "plugin/settings_file.h"
#include "settings/profile_file.h"

namespace {

struct Name {
  const char* section;
  const char* key;
};
constexpr Name kNames[] = {
    {"SetSpec", "MaxSpd"},     {"SetSpec", "RTimeB4"},
    {"Disp", "ZM_StpSec_num"}, {"Disp", "Spd5k"},
    {"MaxSpd", "Speed"},       {"SetSpec", "Deceleration"},
    {"setspec", "maxspd"},     {"", ""},
    {"Set\tSpec", "Max Spd"},  {"SetSpec", "MaxSpd=100"},
    {"[SetSpec]", "MaxSpd"},   {"SetSpec", " MaxSpd"},
};

// A private folder for the files of one input, removed with the object (a
// fuzzer may end the process without running exit handlers).
class TempDir {
 public:
  TempDir() {
    char templ[] = "/tmp/cabguard-fuzz-settings-XXXXXX";
    const char* made = mkdtemp(templ);
    FUZZ_CHECK(made != nullptr);
    path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, std::string_view contents) {
  FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  std::fwrite(contents.data(), 1, contents.size(), f);
  std::fclose(f);
}

void checkParsers(const char* text) {
  const std::size_t len = cabguard::leadingDecimalLength(text);
  FUZZ_CHECK(len <= std::strlen(text));
  const double v = cabguard::parseLeadingDouble(text);
  const double plain = cabguard::oracle::plainNumber(text);
  FUZZ_CHECK(v == plain || (v != v && plain != plain));
}

void fuzzRawContents(const std::uint8_t* data, std::size_t size, const TempDir& dir) {
  const Name& name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  const std::string_view contents(reinterpret_cast<const char*>(data + 1), size - 1);

  const cabguard::ProfileLookup found =
      cabguard::lookupProfileValue(contents, name.section, name.key);
  if (found.found) {
    // The value lies inside the contents.
    FUZZ_CHECK(found.value.data() >= contents.data() &&
               found.value.data() + found.value.size() <= contents.data() + contents.size());
    (void)cabguard::parseProfileInt(found.value, 7);
  }
  (void)cabguard::parseProfileInt(contents, -3);
  // The parsers on the whole contents (up to its first zero) and on each line.
  const std::string text(contents);
  checkParsers(text.c_str());
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    checkParsers(text.substr(start, end - start).c_str());
    start = end + 1;
  }

  // The file reader, through buffers of exactly the size it is given.
  const std::filesystem::path path = dir.path() / "raw.ini";
  writeFile(path, contents);
  const cabguard::FileProfileSource source(cabguard::platform::loadRegularFile);
  const auto file = source.open(path.c_str());
  for (std::uint32_t bufSize : {1U, 8U, 16U}) {
    std::vector<char> buf(bufSize, 'x');
    file->readString(name.section, name.key, "dflt", buf.data(), bufSize);
    FUZZ_CHECK(std::memchr(buf.data(), '\0', bufSize) != nullptr);
    (void)source.toDouble(buf.data());
  }
  (void)file->readInt(name.section, name.key, 42);
}

// Reads the input as the program that writes the two settings files.
class FileWriter {
 public:
  FileWriter(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  void write(std::optional<std::string>& zemka, std::optional<std::string>& tovrik) {
    const std::uint8_t present = byte();
    if (present & 1U) zemka.emplace();
    if (present & 2U) tovrik.emplace();
    while (pos_ < size_) {
      const std::uint8_t op = byte();
      std::optional<std::string>& file = (op & 0x80U) ? tovrik : zemka;
      std::string line = blanks(op >> 4);
      switch (op % 8) {
        case 0:
        case 1:
          line += section();
          break;
        case 2:
        case 3:
        case 4:
        case 5:
          line += keyLine();
          break;
        case 6:
          line += ";" + value(byte() % 12, kTextChars);
          break;
        default:
          break;
      }
      if (file) *file += line + ((op & 0x40U) ? "\r\n" : "\n");
    }
  }

 private:
  static constexpr const char* kSections[] = {"SetSpec", "Disp", "MaxSpd", "Other"};
  // The real keys first, then names a reader might confuse with them.
  static constexpr const char* kKeys[] = {
      "MaxSpd",  "DecelerationB7", "DecelerationEB", "RTimeB4",      "RTimeB5",
      "RTimeB6", "RTimeB7",        "RTimeEB",        "ZM_Sec_num",   "ZM_StpSec_num",
      "Spd5k",   "ZM_Crss_num",    "Speed",          "Deceleration", "RTime",
      "MaxSpd2", "Max Spd",        "RTimeB",         "Spd5",         "DecelerationB"};
  static constexpr std::size_t kRealKeys = 15;
  // Integers come without the letters of a base prefix, which the two
  // readers need not agree on.
  static constexpr std::string_view kTextChars = "0123456789012345+-.eE \tinfaxp=[]";
  static constexpr std::string_view kIntegerChars = "0123456789012345+- \tae.=";

  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  static std::string blanks(unsigned bits) {
    static constexpr const char* kBlanks[] = {"", "", " ", "\t", "  ", " \t"};
    return kBlanks[bits % 6];
  }

  // Letters in the case the bits say.
  std::string anyCase(std::string_view name) {
    std::string out(name);
    std::uint8_t bits = byte();
    for (std::size_t i = 0; i < out.size(); ++i, bits = static_cast<std::uint8_t>(bits >> 1))
      if (bits & 1U) {
        char& c = out[i];
        if (c >= 'a' && c <= 'z')
          c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
          c = static_cast<char>(c - 'A' + 'a');
      }
    return out;
  }

  std::string value(std::size_t length, std::string_view chars) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i)
      out += chars[byte() % chars.size()];
    return out;
  }

  // A section name is used once per file, so the first and only section of
  // a name is the one both readers search.
  std::string section() {
    const std::size_t i = byte() % 4;
    if (sectionsUsed_ & (1U << i)) return ";";
    sectionsUsed_ |= 1U << i;
    return "[" + anyCase(kSections[i]) + "]";
  }

  std::string keyLine() {
    const std::size_t k = byte() % (sizeof kKeys / sizeof kKeys[0]);
    const std::uint8_t shape = byte();
    const bool integer = k >= 8 && k <= 11;
    const std::string_view chars = integer || k >= kRealKeys ? kIntegerChars : kTextChars;
    std::string line = anyCase(kKeys[k]) + blanks(shape) + "=" + blanks(shape >> 3);
    line += value(byte() % 21, chars);
    return line + blanks(shape >> 5);
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  unsigned sectionsUsed_ = 0;
};

// Both files go through Initialize, and each value the Controller holds
// then is the plain reading's.
void fuzzGeneratedFiles(const std::uint8_t* data, std::size_t size, const TempDir& temp) {
  std::optional<std::string> zemka;
  std::optional<std::string> tovrik;
  FileWriter(data, size).write(zemka, tovrik);
  const std::filesystem::path& dir = temp.path();
  const std::pair<const char*, const std::optional<std::string>*> files[] = {
      {"ZEMKA.ini", &zemka}, {"TOVRIK.ini", &tovrik}};
  for (const auto& [name, contents] : files) {
    if (*contents) writeFile(dir / name, **contents);
  }

  cabguard::Boundary b;
  b.setLibraryDirectory((dir.string() + "/").c_str());
  static const cabguard::FileProfileSource source(cabguard::platform::loadRegularFile);
  b.initialize(source);
  const cabguard::Controller& c = b.controller;
  const cabguard::oracle::PlainSettings want = cabguard::oracle::readPlainSettings(zemka, tovrik);
  FUZZ_CHECK(c.maxSpd == want.maxSpd);
  FUZZ_CHECK(c.decelerationB7 == want.decelerationB7);
  FUZZ_CHECK(c.decelerationEB == want.decelerationEB);
  FUZZ_CHECK(c.rTimeB4 == want.rTimeB4);
  FUZZ_CHECK(c.rTimeB5 == want.rTimeB5);
  FUZZ_CHECK(c.rTimeB6 == want.rTimeB6);
  FUZZ_CHECK(c.rTimeB7 == want.rTimeB7);
  FUZZ_CHECK(c.rTimeEB == want.rTimeEB);
  FUZZ_CHECK(c.secNum == want.secNum);
  FUZZ_CHECK(c.stpSecNum == want.stpSecNum);
  FUZZ_CHECK(c.crssNum == want.crssNum);
  FUZZ_CHECK(b.spd5k == want.spd5k);
  FUZZ_CHECK(c.patternSpeed == want.patternSpeed);
  FUZZ_CHECK(c.patternDeceleration == want.patternDeceleration);
  FUZZ_CHECK(c.patternRTime == want.patternRTime);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const TempDir dir;
  fuzzRawContents(data, size, dir);
  fuzzGeneratedFiles(data, size, dir);
  return 0;
}
