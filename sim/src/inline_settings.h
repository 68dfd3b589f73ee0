// Settings values a scenario gives inline, {"TOVRIK.ini": {"SetSpec":
// {"Deceleration": "2.5"}}}, laid over the settings file the run would
// otherwise use and written into the private plug-in folder.
#pragma once

#include <string>
#include <vector>

#include "json_fields.h"

namespace cabguard::sim {

struct SettingsValue {
  std::string file;  // ZEMKA.ini or TOVRIK.ini
  std::string section;
  std::string key;
  std::string value;
};

void readInlineSettings(const Json& json, const std::string& pointer,
                        std::vector<SettingsValue>& values, std::vector<Problem>& problems);

// base with the values for file laid over it: a key that is there (in any
// section of that name, names without regard to case) takes the new value,
// a key that is not is added to the first such section, and a section that
// is not there is added at the end.
std::string overlaySettings(const std::string& base, const std::vector<SettingsValue>& values,
                            const std::string& file);

}  // namespace cabguard::sim
