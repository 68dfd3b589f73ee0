// Fuzzes the settings reader with arbitrary file contents: the lookups on
// contents in memory, the number parsers, and the whole file reader on a
// temporary file, with buffers exactly as long as the caller says.
//
// Input format: one byte that picks the section and key asked for (from the
// real ones and a few odd ones), then the file contents.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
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

// A private temporary file, written anew for every input.
const std::string& tempFile() {
  static const std::string path = [] {
    char templ[] = "/tmp/cabguard-fuzz-settings-XXXXXX";
    const int fd = mkstemp(templ);
    if (fd >= 0) close(fd);
    return std::string(templ);
  }();
  return path;
}

void checkParsers(const char* text) {
  const std::size_t len = cabguard::leadingDecimalLength(text);
  FUZZ_CHECK(len <= std::strlen(text));
  const double v = cabguard::parseLeadingDouble(text);
  FUZZ_CHECK(v == v);  // never NaN
  // The value is what the C runtime makes of exactly that leading text.
  const std::string prefix(text, len);
  FUZZ_CHECK(v == (len == 0 ? 0.0 : std::strtod(prefix.c_str(), nullptr)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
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
  const std::string& path = tempFile();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
  }
  const cabguard::FileProfileSource source(cabguard::platform::loadRegularFile);
  const auto file = source.open(path.c_str());
  for (std::uint32_t bufSize : {1U, 8U, 16U}) {
    std::vector<char> buf(bufSize, 'x');
    file->readString(name.section, name.key, "dflt", buf.data(), bufSize);
    FUZZ_CHECK(std::memchr(buf.data(), '\0', bufSize) != nullptr);
    (void)source.toDouble(buf.data());
  }
  (void)file->readInt(name.section, name.key, 42);
  return 0;
}
