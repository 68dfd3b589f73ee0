// The plug-in as a host sees it: the shared library loaded from a private
// folder (so that the benchmark decides what settings files lie beside it)
// and its exported functions resolved by name.
#pragma once

#include <filesystem>
#include <string>

#include "plugin/exports.h"

namespace cabguard::bench {

struct PluginApi {
  host::SetVehicleSpecFn setVehicleSpec = nullptr;
  host::InitializeFn initialize = nullptr;
  host::ElapseFn elapse = nullptr;
  host::SetIntFn setPower = nullptr;
  host::SetIntFn setBrake = nullptr;
  host::SetIntFn setReverser = nullptr;
  host::SetIntFn keyDown = nullptr;
  host::SetIntFn keyUp = nullptr;
  host::SetIntFn setSignal = nullptr;
  host::SetBeaconDataFn setBeaconData = nullptr;
};

class LoadedPlugin {
 public:
  // Copies the library at soPath into a fresh temporary folder and loads it
  // from there. Throws std::runtime_error when it cannot.
  explicit LoadedPlugin(const std::string& soPath);
  ~LoadedPlugin();
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  // Writes (or, for empty contents, removes) a settings file beside the
  // library; it is read at the next Initialize.
  void writeSettings(const std::string& name, const std::string& contents) const;

  const PluginApi& api() const { return api_; }

 private:
  std::filesystem::path dir_;
  void* handle_ = nullptr;
  PluginApi api_;
};

// FloorElapse from the floor library.
host::ElapseFn loadFloor(const std::string& soPath);

}  // namespace cabguard::bench
