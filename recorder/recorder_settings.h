// cabguard-rec.ini, beside the recorder: which plug-in file to load from the
// recorder's own folder.
//
//   Plugin = cabguard.dll
//
// Keys are matched without regard to case; blank lines, lines starting with
// ';' or '#' and section headers are skipped.
#pragma once

#include <string>
#include <string_view>

namespace cabguard::rec {

struct PluginChoice {
  std::string name;     // the file to load beside the recorder
  std::string problem;  // empty, or why the settings' name was not taken
};

// The plug-in named by the settings text, or defaultName when it names none.
// Only a plain file name is taken: a name that could reach outside the
// recorder's folder (a separator, a drive, "..") is refused, and the default
// plug-in is loaded instead, so the train keeps its protection.
PluginChoice choosePlugin(std::string_view settings, const char* defaultName);

}  // namespace cabguard::rec
