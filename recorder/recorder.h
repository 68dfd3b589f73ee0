// The recorder between the host and the real plug-in: every call is
// forwarded unchanged and written, with what the plug-in gave back, to a
// call log in the replayer's format. Without the plug-in every call is a
// no-op and every Elapse applies the vehicle's emergency brake with power
// cut: a recorder that cannot protect stops the train rather than let it
// run unprotected. The reason is written down once.
//
// State map: where it stands (folders, plug-in), the log (file, buffer,
// what the host's arrays held), the driver's reverser and the vehicle's
// emergency notch for the train without the plug-in, and the problems
// already written down.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "call_log.h"
#include "log_buffer.h"
#include "plugin_library.h"
#include "results_line.h"

namespace cabguard::rec {

class Recorder {
 public:
  // The service notches taken for a vehicle the host has not described, or
  // has described with none.
  static constexpr std::int32_t kFallbackServiceNotches = 8;

  Recorder() = default;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  ~Recorder();

  // Reads cabguard-rec.ini, loads the plug-in and opens the log; only the
  // first time. Not from inside the loader's notification.
  void start();
  // Writes out the log and closes it; unloads the plug-in when asked.
  void stop(bool releasePlugin);

  void load();
  void dispose();
  std::int32_t getPluginVersion();
  void setVehicleSpec(const VehicleSpec& vehicle);
  void initialize(std::int32_t brakeState);
  Handles elapse(const VehicleState& state, std::int32_t* panel, std::int32_t* sound);
  void setPower(std::int32_t notch);
  void setBrake(std::int32_t notch);
  void setReverser(std::int32_t position);
  void keyDown(std::int32_t key);
  void keyUp(std::int32_t key);
  void hornBlow(std::int32_t horn);
  void doorOpen();
  void doorClose();
  void setSignal(std::int32_t aspect);
  void setBeaconData(const BeaconData& beacon);

 private:
  void openLog();
  bool recording() const { return log_ != nullptr && !log_->failed(); }
  void record(const host::Call& call);
  void recordValue(host::CallKind kind, std::int32_t value);
  void recordLine(const char* text, std::size_t size);
  // Says so in the problem file, once per kind of problem.
  void writeProblem(const std::string& text);
  void noteWriteFailure();
  void writeOut();
  void recordSettings();

  // Where it stands.
  bool started_ = false;
  std::string directory_;    // the recorder's own folder, with separator
  std::string logFolder_;    // cabguard-logs beside it; empty if not made
  std::string problemFile_;  // in the log folder, or beside the recorder
  std::string pluginName_;
  std::string settingsFolder_;                   // where the plug-in reads ZEMKA.ini and TOVRIK.ini
  std::unique_ptr<host::PluginLibrary> plugin_;  // null: every call passes
  const host::PluginExports* e_ = nullptr;

  // The log.
  std::string logPath_;
  std::unique_ptr<LogSink> sink_;
  std::unique_ptr<LogBuffer> log_;
  host::ArrayWatch watch_;
  bool writeFailureNoted_ = false;
  // The host's time of the last write-out: the log is written out at least
  // once per second of it, so that a host that dies loses at most that.
  std::uint32_t writtenAtMs_ = 0;

  // Without the plug-in: the emergency notch of the vehicle the host last
  // described (of 8 service notches until it describes one with at least
  // 1), and the driver's reverser, handed back unchanged.
  std::int32_t emergencyNotch_ = kFallbackServiceNotches + 1;
  std::int32_t driverReverser_ = 0;
};

}  // namespace cabguard::rec
