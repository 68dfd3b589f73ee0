// The plug-in as the host sees it: a private plug-in folder with the library
// and its settings files beside it (the host kit's), and the sixteen calls,
// each one also written to a call log when recording.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "call_log.h"
#include "plugin_folder.h"

namespace cabguard::sim {

using host::PluginFolder;
using host::PluginSetup;

// The run's private plug-in folder, its files tracked from the moment they
// exist so that an interrupted run removes them too.
std::unique_ptr<PluginFolder> createPluginFolder(const PluginSetup& setup, std::string& error);

// Receives every call after the plug-in has, with what Elapse returned: for
// a second, in-process copy of the core that a tool asks what the loaded
// plug-in cannot say.
class CallMirror {
 public:
  virtual ~CallMirror() = default;
  virtual void setVehicleSpec(const VehicleSpec&) {}
  virtual void initialize(std::int32_t) {}
  virtual void elapse(const VehicleState&, const Handles&) {}
  virtual void setPower(std::int32_t) {}
  virtual void setBrake(std::int32_t) {}
  virtual void setReverser(std::int32_t) {}
  virtual void keyDown(std::int32_t) {}
  virtual void keyUp(std::int32_t) {}
  virtual void setSignal(std::int32_t) {}
  virtual void setBeaconData(const BeaconData&) {}
};

// The calls in the host's terms, recorded with what they return when a
// writer is given, and passed on to the mirror when one is given.
class HostCalls {
 public:
  HostCalls(const host::PluginExports& exports, host::CallLogWriter* recorder,
            CallMirror* mirror = nullptr)
      : e_(exports), rec_(recorder), mirror_(mirror) {}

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
  CallMirror* mirror_;
};

}  // namespace cabguard::sim
