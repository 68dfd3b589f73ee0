// A private plug-in folder, as a host keeps a vehicle's plug-in: a copy of
// the library with its settings files beside it, loaded from there, removed
// when done. Every folder is a fresh copy, so each one starts from a freshly
// loaded library even within one process.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "plugin_library.h"

namespace cabguard::host {

struct PluginSetup {
  std::filesystem::path library;                // the plug-in library to load
  std::optional<std::filesystem::path> zemka;   // laid beside it as ZEMKA.ini
  std::optional<std::filesystem::path> tovrik;  // laid beside it as TOVRIK.ini
  // Written beside it instead of a copy, when set.
  std::optional<std::string> zemkaText;
  std::optional<std::string> tovrikText;

  // The library alone: every setting at the plug-in's default.
  static PluginSetup of(std::filesystem::path library) {
    PluginSetup setup;
    setup.library = std::move(library);
    return setup;
  }
};

// How a tool keeps hold of the temporary files it makes, so that it can
// remove them when it is interrupted. Each function sees a path before the
// file exists.
struct TemporaryTracking {
  // Creates a new private folder, prefix plus a random tail, in the system's
  // temporary folder; false (with error) when it cannot.
  bool (*createFolder)(const std::string& prefix, std::filesystem::path& created,
                       std::string& error) = nullptr;
  // A file about to be made inside the folder; false when it cannot be
  // tracked.
  bool (*track)(const std::filesystem::path& file) = nullptr;
  // Removes the folder with everything in it.
  void (*remove)(const std::filesystem::path& folder) = nullptr;
};

// A fresh folder from the system, nothing tracked, removed with its files.
TemporaryTracking untrackedTemporaries();

class PluginFolder {
 public:
  // A folder named prefix plus a random tail. Null (with error) when a file
  // cannot be laid in or the library does not load; error then names the
  // file the caller gave, not its copy.
  static std::unique_ptr<PluginFolder> create(const PluginSetup& setup, std::string& error,
                                              const std::string& prefix = "cabguard-",
                                              TemporaryTracking tracking = untrackedTemporaries());
  ~PluginFolder();
  PluginFolder(const PluginFolder&) = delete;
  PluginFolder& operator=(const PluginFolder&) = delete;

  // Writes a file beside the library (the plug-in reads its settings at the
  // next Initialize), or removes it for no contents.
  bool setFile(const std::string& name, const std::optional<std::string>& contents,
               std::string& error) const;

  const std::filesystem::path& path() const { return path_; }
  const PluginExports& exports() const { return library_->exports(); }
  std::string buildVersion() const { return library_->buildVersion(); }

 private:
  PluginFolder() = default;
  std::filesystem::path path_;
  TemporaryTracking tracking_;
  std::unique_ptr<PluginLibrary> library_;
};

}  // namespace cabguard::host
