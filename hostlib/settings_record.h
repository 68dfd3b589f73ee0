// The settings files as a recording host found them, written into a call
// log before each Initialize, so that a log alone is enough to make the
// drive again. Comment lines that readers of calls and results skip:
//
//   #@ settings <name> <state> [size=<bytes> crc32=<8 hex> [lines=<n>]] path=<text>
//   #@| <one line of the file, escaped>
//
// state is "regular", "missing", "not-regular" (a folder or a device: the
// plug-in reads no settings from it) or "unreachable" (a path too long for
// the plug-in, which then reads neither file). A regular file of at most
// kRecordedSettingsMax bytes is followed by its lines=<n> text lines: the
// file split at every '\n', the last piece included (empty when the file
// ends with a line break), each with '\\', bytes below 0x20 and from 0x7F up
// written as \xHH. A larger file, or a symbolic link (marked "link"), gives
// its size and checksum alone.
//
//   #@ version plugin=<text> recorder=<text>
//
// stands at the top of a recorder's log: the build versions of the plug-in
// it loaded ("unknown" when the file says none) and of the recorder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cabguard::host {

inline constexpr std::size_t kRecordedSettingsMax = 64 * 1024;
inline constexpr const char* kSettingsFileNames[2] = {"ZEMKA.ini", "TOVRIK.ini"};

enum class SettingsState { Regular, Missing, NotRegular, Unreachable };

// One settings file as found. text is set for a regular file that was
// recorded whole.
struct SettingsFileRecord {
  std::string name;  // ZEMKA.ini or TOVRIK.ini
  std::string path;  // as the plug-in sees it
  SettingsState state = SettingsState::Missing;
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
  // A link to another file: its text is not recorded, since a link may lead
  // anywhere and the log is sent to others.
  bool link = false;
  std::optional<std::string> text;
};

// CRC-32 as zip archives use it (reflected 0xEDB88320), continued from crc.
std::uint32_t crc32(std::string_view data, std::uint32_t crc = 0);

// The lines (without line breaks) that record one file.
std::vector<std::string> formatSettingsRecord(const SettingsFileRecord& file);
std::string formatVersionLine(std::string_view plugin, std::string_view recorder);

enum class SettingsLineKind { NotSettings, Header, Text, Version, Malformed };

// Reads the settings records of a log line by line. After the text lines a
// header announced, the file is complete: take() hands over every file
// completed since the last take.
class SettingsRecordReader {
 public:
  // On Malformed, error says what is wrong.
  SettingsLineKind read(std::string_view line, std::string& error);
  // The files recorded since the last call, in the order they stood.
  std::vector<SettingsFileRecord> take();
  // True while a header's text lines are still awaited.
  bool pending() const { return remaining_ > 0; }
  // From the version line, when the log has one.
  const std::optional<std::string>& pluginVersion() const { return pluginVersion_; }
  const std::optional<std::string>& recorderVersion() const { return recorderVersion_; }

 private:
  bool finish(std::string& error);
  SettingsLineKind cut(std::string& error);

  std::vector<SettingsFileRecord> done_;
  SettingsFileRecord current_;
  std::size_t lines_ = 0;      // text lines the header announced
  std::size_t remaining_ = 0;  // of those, still to come
  std::string text_;
  std::optional<std::string> pluginVersion_;
  std::optional<std::string> recorderVersion_;
};

// "ZEMKA.ini (412 bytes)", "TOVRIK.ini missing": how a file stood, in a few
// words.
std::string describeSettingsRecord(const SettingsFileRecord& file);

}  // namespace cabguard::host
