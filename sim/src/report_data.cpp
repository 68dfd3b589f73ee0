/*
 * Gathers what the report page needs: the frames column by column, the route calls with a readable
 * text for beacons, and the display scales from the settings.
 */
#include "report_data.h"

#include <algorithm>

#include "beacon_codec.h"

namespace cabguard::sim {

// Needs frames in ascending order. The entry just before the first later one is in force: with
// entries at 0, 10 and 25, frame 12 finds 25 and steps back to the value set at 10. A frame before
// the first entry gets the first value, an empty column 0.
std::int32_t StepColumn::at(std::uint32_t frame) const {
  const auto it = std::upper_bound(frames.begin(), frames.end(), frame);
  if (it == frames.begin()) return values.empty() ? 0 : values.front();
  return values[static_cast<std::size_t>(it - frames.begin()) - 1];
}

void ReportFrames::add(const FrameRow& row) {
  // Taken before time grows, so it is this row's own index, starting at 0.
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
  ReportRouteCall c{call, {}};
  if (call.isBeacon) {
    c.text = describeBeacon(call.beacon.type, call.beacon.aspect, call.beacon.distance,
                            call.beacon.data);
  }
  report_.routeCalls.push_back(std::move(c));
}

// Scales whose key is absent keep their defaults; if a key occurs twice, the later row wins.
DisplayScales displayScales(const SettingsReport& settings) {
  DisplayScales scales;
  for (const SettingRow& r : settings.rows) {
    if (r.file != "ZEMKA.ini" || r.section != "Disp") continue;
    const auto value = static_cast<std::int32_t>(r.number);
    if (r.key == "ZM_Sec_num") scales.sections = value;
    if (r.key == "ZM_StpSec_num") scales.stopDistance = value;
    if (r.key == "ZM_Crss_num") scales.crossings = value;
  }
  return scales;
}

}  // namespace cabguard::sim
