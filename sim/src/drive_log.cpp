#include "drive_log.h"

#include "call_executor.h"
#include "common/protocol.h"

namespace cabguard::sim {

DriveLogRead readDriveLog(std::istream& in, const std::string& source) {
  DriveLogRead read;
  DriveLog log;
  bool vehicleSeen = false;
  std::int64_t firstMs = 0;
  std::int64_t lastMs = 0;
  std::string line;
  std::string error;
  long lineNumber = 0;
  host::Call call;
  while (std::getline(in, line)) {
    ++lineNumber;
    switch (host::parseCallLine(line, call, error)) {
      case host::LineKind::Empty:
        continue;
      case host::LineKind::Malformed:
        read.problem = source;
        read.problem += ':';
        read.problem += std::to_string(lineNumber);
        read.problem += ": ";
        read.problem += error;
        return read;
      case host::LineKind::Call:
        break;
    }
    if (call.kind == host::CallKind::SetVehicleSpec && !vehicleSeen) {
      log.brakeNotches = call.vehicle.brakeNotches;
      vehicleSeen = true;
    }
    if (call.kind == host::CallKind::Elapse) {
      // The clock is an int32 of the host's; its differences need more.
      lastMs = call.state.timeMs;
      if (log.elapses == 0) firstMs = lastMs;
      ++log.elapses;
    }
    log.calls.push_back(call);
  }
  if (in.bad()) {
    read.problem = source + ": cannot read the log";
    return read;
  }
  if (log.elapses == 0) {
    read.problem = source + ": no Elapse call, so no drive to show";
    return read;
  }
  if (log.elapses > 1 && lastMs > firstMs) {
    log.framePeriod =
        static_cast<double>(lastMs - firstMs) / 1000.0 / static_cast<double>(log.elapses - 1);
  }
  read.log = std::move(log);
  return read;
}

std::int64_t replayDrive(const DriveLog& log, const host::PluginExports& exports,
                         const std::vector<FrameObserver*>& observers) {
  host::CallExecutor executor(exports);
  std::vector<RouteCall> pending;
  std::int32_t driverBrake = 0;
  std::int32_t driverPower = 0;
  std::int64_t firstMs = 0;
  std::int64_t frame = 0;
  double time = 0.0;
  double position = 0.0;
  const auto handOver = [&] {
    for (RouteCall& c : pending) {
      c.time = time;
      c.position = position;
      for (FrameObserver* o : observers)
        o->onRouteCall(c);
    }
    pending.clear();
  };
  for (const host::Call& call : log.calls) {
    executor.execute(call);
    switch (call.kind) {
      case host::CallKind::SetBrake:
        driverBrake = call.value;
        break;
      case host::CallKind::SetPower:
        driverPower = call.value;
        break;
      case host::CallKind::SetBeaconData:
        pending.push_back({0.0, 0.0, true, call.beacon, 0});
        break;
      case host::CallKind::SetSignal:
        pending.push_back({0.0, 0.0, false, {}, call.value});
        break;
      case host::CallKind::Elapse: {
        if (frame == 0) firstMs = call.state.timeMs;
        time = static_cast<double>(call.state.timeMs - firstMs) / 1000.0;
        position = call.state.location;
        handOver();
        const Handles& out = executor.handles();
        const auto& panel = executor.panel();
        const auto& sound = executor.sound();
        FrameRow row;
        row.frame = frame;
        row.time = time;
        row.position = position;
        row.speed = call.state.speed;
        row.driverBrake = driverBrake;
        row.driverPower = driverPower;
        row.brake = out.brake;
        row.power = out.power;
        row.reverser = out.reverser;
        row.mode = panel[kPanelActiveMode];
        row.approachLamp = panel[kPanelPatternApproach];
        row.sectionSpeed = panel[kPanelSectionSpeed];
        for (std::size_t i = 0; i < row.digits.size(); ++i)
          row.digits[i] = panel[kPanelDistanceDigits + i];
        row.codeBell = sound[kSoundCodeBell];
        row.patternBell = sound[kSoundPatternBell];
        row.sectionBell = sound[kSoundSectionBell];
        row.panel = panel;
        row.sound = sound;
        for (FrameObserver* o : observers)
          o->onFrame(row);
        ++frame;
        break;
      }
      default:
        break;
    }
  }
  // Beacons after the last frame reached the plug-in too; they stand where
  // the drive ended.
  handOver();
  return frame;
}

}  // namespace cabguard::sim
