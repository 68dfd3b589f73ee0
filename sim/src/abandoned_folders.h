// The private plug-in folders of runs that ended without removing them (a
// killed process, Ctrl+C on Windows while the plug-in was still loaded).
// Their names hold the process id: TOOL-PID-XXXXXX.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace cabguard::sim {

// The prefix of the folders this process makes, "TOOL-PID-".
std::string ownFolderPrefix(const std::string& tool);

// The process id in a folder name made by ownFolderPrefix and a six-letter
// tail; none for any other name.
std::optional<unsigned long> folderProcessId(const std::string& name, const std::string& tool);

// Removes, in base, the folders of that form that the user owns and whose
// process no longer runs; nothing else. Returns how many went.
int removeAbandonedFolders(const std::filesystem::path& base, const std::string& tool);

}  // namespace cabguard::sim
