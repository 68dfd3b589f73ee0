// The plug-in as the host sees it: a private plug-in folder with the library
// and its settings files beside it, and the sixteen calls, each one also
// written to a call log when recording.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "call_log.h"
#include "plugin_library.h"

namespace cabguard::sim {

struct PluginSetup {
  std::filesystem::path library;                // the libcabguard.so to load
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

// A temporary folder holding copies of the library and the settings, loaded
// from there as the host loads a vehicle's plug-in; removed when destroyed.
// Every folder is a fresh copy, so each run starts from a freshly loaded
// library even within one process.
class PluginFolder {
 public:
  static std::unique_ptr<PluginFolder> create(const PluginSetup& setup, std::string& error);
  ~PluginFolder();
  PluginFolder(const PluginFolder&) = delete;
  PluginFolder& operator=(const PluginFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const host::PluginExports& exports() const { return library_->exports(); }

 private:
  PluginFolder() = default;
  std::filesystem::path path_;
  std::unique_ptr<host::PluginLibrary> library_;
};

// The calls in the host's terms, recorded with what they return when a
// writer is given.
class HostCalls {
 public:
  HostCalls(const host::PluginExports& exports, host::CallLogWriter* recorder)
      : e_(exports), rec_(recorder) {}

  void load();
  std::int32_t getPluginVersion();
  void setVehicleSpec(const VehicleSpec& vehicle);
  void initialize(std::int32_t brakeState);
  Handles elapse(const VehicleState& state, std::int32_t* panel, std::int32_t* sound);
  void setPower(std::int32_t notch);
  void setBrake(std::int32_t notch);
  void setReverser(std::int32_t position);
  void keyDown(std::int32_t key);
  void keyUp(std::int32_t key);
  void setSignal(std::int32_t aspect);
  void setBeaconData(const BeaconData& beacon);
  void dispose();

 private:
  const host::PluginExports& e_;
  host::CallLogWriter* rec_;
};

}  // namespace cabguard::sim
