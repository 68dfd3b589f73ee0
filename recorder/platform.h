// What the recorder needs from the operating system, one implementation per
// platform: its own folder, files that are created new or appended to, a
// folder, the local time, and the lock its exports hold.
#pragma once

#include <memory>
#include <string>

#include "log_buffer.h"
#include "settings_record.h"

namespace cabguard::rec::platform {

// The folder of the recorder's own file, with its trailing separator;
// empty when unknown.
std::string ownDirectory();

// The plug-in loaded when cabguard-rec.ini names none.
const char* defaultPluginName();

// Makes the folder unless it is one already.
bool makeDirectory(const std::string& path, std::string& why);

// Creates a new file for writing; null when it exists (exists set) or
// cannot be made (why set).
std::unique_ptr<LogSink> createNewFile(const std::string& path, bool& exists, std::string& why);

// Adds text to the end of the file, creating it when absent.
bool appendToFile(const std::string& path, const std::string& text);

// The whole file when it is a regular file of at most maxSize bytes.
bool readSmallFile(const std::string& path, std::size_t maxSize, std::string& text);

// The folder the plug-in at path reads its settings from, as it finds its
// own file (with its trailing separator); empty when unknown.
std::string settingsFolderOf(const std::string& pluginPath);

// Length of a path in the units of the plug-in's path limit: bytes, or on
// Windows UTF-16 units (the plug-in reads its folder in its wide form).
std::size_t pathUnits(const std::string& path);

// How the settings file at path stands: missing, not a regular file, or a
// regular one with its size and checksum, and its text when it has at most
// host::kRecordedSettingsMax bytes.
host::SettingsFileRecord readSettingsFile(const std::string& path);

struct LocalTime {
  int year, month, day, hour, minute, second;
};
LocalTime localTime();

// Held by every export for the whole call, so that the log keeps the order
// the plug-in saw the calls in.
void lockCalls();
void unlockCalls();

class CallGuard {
 public:
  CallGuard() { lockCalls(); }
  ~CallGuard() { unlockCalls(); }
  CallGuard(const CallGuard&) = delete;
  CallGuard& operator=(const CallGuard&) = delete;
};

}  // namespace cabguard::rec::platform

namespace cabguard::rec {
// Called by the platform layer when the recorder is unloaded: the log is
// written out and closed. releasePlugin: the plug-in may be unloaded too
// (not from inside the Windows loader's notification).
void unloadRecorder(bool releasePlugin);
}  // namespace cabguard::rec
