/*
 * Turns a run into the columns the report draws from. ReportRecorder passes each frame to
 * ReportFrames::add, which stores time, position and speed per frame but the integers only where
 * they change; StepColumn::at finds the value that holds in a given frame.
 */
#include "report_data.h"

#include <algorithm>

#include "beacon_codec.h"
#include "settings/profile_file.h"

namespace cabguard::sim {

// Finds the last stretch starting at or before frame, so frames must be ascending. With frames 0
// and 10 and values 5 and 7, frame 9 gives 5 and frame 10 gives 7. An empty column gives 0.
std::int32_t StepColumn::at(std::uint32_t frame) const {
  const auto it = std::upper_bound(frames.begin(), frames.end(), frame);
  if (it == frames.begin()) return values.empty() ? 0 : values.front();
  return values[static_cast<std::size_t>(it - frames.begin()) - 1];
}

void ReportFrames::add(const FrameRow& row) {
  // Taken before time grows, so it is this row's own index.
  const auto n = static_cast<std::uint32_t>(time.size());
  time.push_back(row.time);
  position.push_back(row.position);
  speed.push_back(row.speed);
  driverBrake.add(n, row.driverBrake);
  driverPower.add(n, row.driverPower);
  brake.add(n, row.brake);
  power.add(n, row.power);
  reverser.add(n, row.reverser);
  for (std::size_t i = 0; i < kReportPanel.size(); ++i)
    panel[i].add(n, row.panel[static_cast<std::size_t>(kReportPanel[i])]);
  for (std::size_t i = 0; i < kReportSounds.size(); ++i)
    sound[i].add(n, row.sound[static_cast<std::size_t>(kReportSounds[i])]);
}

void ReportRecorder::onRouteCall(const RouteCall& call) {
  // The text stays empty for an aspect.
  ReportRouteCall c{call, {}};
  if (call.isBeacon) {
    c.text = describeBeacon(call.beacon.type, call.beacon.aspect, call.beacon.distance,
                            call.beacon.data);
  }
  report_.routeCalls.push_back(std::move(c));
}

DisplayScales readDisplayScales(const std::optional<std::string>& zemkaText) {
  DisplayScales scales;
  if (!zemkaText) return scales;
  // The same lookup and integer reading as the plug-in's own, so the bars are
  // drawn to the scale the plug-in computed them with.
  const auto read = [&](const char* key, std::int32_t def) {
    const ProfileLookup found = lookupProfileValue(*zemkaText, "Disp", key);
    return found.found ? parseProfileInt(found.value, def) : def;
  };
  // The current value doubles as the default, so a missing key leaves 20 sections.
  scales.sections = read("ZM_Sec_num", scales.sections);
  scales.stopDistance = read("ZM_StpSec_num", scales.stopDistance);
  scales.crossings = read("ZM_Crss_num", scales.crossings);
  return scales;
}

}  // namespace cabguard::sim
