// The settings a log recorded, laid beside a private copy of the plug-in
// before each Initialize, so that a replay reads what the recorded drive
// read; or the files given instead, and a line that says which were used.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plugin_folder.h"
#include "settings_record.h"

namespace cabguard::host {

class SettingsReplay {
 public:
  // recorded: lay what the log recorded; otherwise keep the files the
  // folder was made with (given names where they came from, for the note).
  SettingsReplay(const PluginFolder* folder, bool recorded, std::string given)
      : folder_(folder), recorded_(recorded), given_(std::move(given)) {}

  // Before the Initialize call whose records the log gave (possibly none).
  bool beforeInitialize(const std::vector<SettingsFileRecord>& files, std::string& error);

  // One line: which settings the replay used, and what follows from it.
  std::string note() const;

 private:
  const PluginFolder* folder_;
  bool recorded_;
  std::string given_;
  int initializes_ = 0;
  int recordedInitializes_ = 0;
  std::string first_;     // the files at the first Initialize that had records
  std::string tooLarge_;  // files recorded without their text
  bool anyRecorded_ = false;
};

// Whether a log carries settings records, read ahead from its lines.
bool hasSettingsRecords(std::istream& in);

}  // namespace cabguard::host
