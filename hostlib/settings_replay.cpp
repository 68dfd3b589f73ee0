/*
 * Lays the settings files of a log into the plug-in's folder before an Initialize and builds the
 * line telling whose settings were used. beforeInitialize gathers the counts and names that note
 * reads, so note is meaningful only once the calls have been replayed. hasSettingsRecords stands
 * apart and scans a stream up to its first settings record.
 */
#include "settings_replay.h"

#include <istream>

namespace cabguard::host {

bool SettingsReplay::beforeInitialize(const std::vector<SettingsFileRecord>& files,
                                      std::string& error) {
  ++initializes_;
  if (files.empty()) return true;
  anyRecorded_ = true;
  ++recordedInitializes_;
  std::string described;
  for (const SettingsFileRecord& f : files) {
    if (!described.empty()) described += ", ";
    described += describeSettingsRecord(f);
    if (f.state == SettingsState::Regular && !f.text &&
        tooLarge_.find(f.name) == std::string::npos) {
      tooLarge_ += tooLarge_.empty() ? f.name : " and " + f.name;
    }
  }
  if (first_.empty()) first_ = described;
  // The bookkeeping above runs even when nothing is laid, because note names the recorded files
  // also when others were given.
  if (!recorded_ || folder_ == nullptr) return true;
  for (const SettingsFileRecord& f : files) {
    // A file too large to be recorded: the one given stays in its place.
    if (f.state == SettingsState::Regular && !f.text) continue;
    // Any state but Regular becomes nullopt, which takes the file out of the folder, so one left
    // by an earlier Initialize is not read.
    const std::optional<std::string> contents =
        f.state == SettingsState::Regular ? f.text : std::nullopt;
    if (!folder_->setFile(f.name, contents, error)) return false;
  }
  return true;
}

std::string SettingsReplay::note() const {
  if (!anyRecorded_) {
    return "settings: the log records none, so the result depends on the settings given (" +
           given_ + ")";
  }
  if (!recorded_) {
    return "settings: " + given_ + ", not the ones the log records (" + first_ +
           "), so the result depends on them";
  }
  std::string text = "settings: as the log recorded them";
  text += recordedInitializes_ == 1 ? " at its Initialize (" + first_ + ")"
                                    : " at each of its " + std::to_string(recordedInitializes_) +
                                          " Initialize calls (first " + first_ + ")";
  if (!tooLarge_.empty()) {
    text += "; " + tooLarge_ +
            " recorded without its text, so the result depends on the one given (" + given_ + ")";
  }
  return text;
}

bool hasSettingsRecords(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    // Searching at position 0 only makes this a prefix test; the stream is left just after the
    // matching line.
    if (line.rfind("#@ settings ", 0) == 0) return true;
  }
  return false;
}

}  // namespace cabguard::host
