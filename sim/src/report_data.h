// A run as the HTML report shows it, in plain data: the frames in columns
// (the panel and sound elements only where they change), the route as the
// train passed it, and the texts of the header. A recorded drive can fill it
// as well as the emulator's own loop.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "permitted_speed.h"
#include "scenario.h"
#include "settings_report.h"
#include "simulation.h"

namespace cabguard::sim {

// The panel and sound elements the plug-in writes, in index order.
inline constexpr const auto& kReportPanel = kPanelElementsWritten;
inline constexpr const auto& kReportSounds = kSoundElementsWritten;

// An integer that holds for stretches of frames: the first frame of each
// stretch and its value.
struct StepColumn {
  std::vector<std::uint32_t> frames;
  std::vector<std::int32_t> values;

  void add(std::uint32_t frame, std::int32_t value) {
    if (values.empty() || values.back() != value) {
      frames.push_back(frame);
      values.push_back(value);
    }
  }
  // The value in a frame at or after the first one added.
  std::int32_t at(std::uint32_t frame) const;
};

struct ReportFrames {
  std::vector<double> time;      // seconds since the start of the run
  std::vector<double> position;  // metres
  std::vector<float> speed;      // km/h, as passed to the plug-in
  StepColumn driverBrake, driverPower, brake, power, reverser;
  std::array<StepColumn, kReportPanel.size()> panel;  // by kReportPanel's order
  std::array<StepColumn, kReportSounds.size()> sound;

  // row.panel and row.sound must hold the host's whole arrays.
  void add(const FrameRow& row);
  std::size_t size() const { return time.size(); }
};

// A beacon or an aspect as the plug-in received it.
struct ReportRouteCall {
  RouteCall call;
  std::string text;  // what the beacon's data word says, as decode gives it
};

struct ReportIntervention {
  double time = 0.0;
  double endTime = 0.0;  // the last frame with the protection's notch
  double position = 0.0;
  double endPosition = 0.0;
  double speed = 0.0;
  std::vector<std::int32_t> notches;
  std::string cause;  // empty when nothing says why
};

// One key as the plug-in read it. Only the keys it reads are shown, never
// the file's text: a settings path may lead (by a link) to any file.
struct ReportSetting {
  std::string section;
  std::string key;
  std::string text;   // as read, cut to the plug-in's buffer; the default when missing
  std::string value;  // the value the plug-in uses
  int line = 0;       // where the key stands; 0: not in the file
};

struct ReportSettingsFile {
  std::string name;   // "ZEMKA.ini"
  std::string path;   // where it was read from; empty: none given
  bool read = false;  // the plug-in reads it; otherwise every key is its default
  std::vector<ReportSetting> settings;
};

// The steps of the panel's bars per 200 m, of the stop-distance bar and of a
// crossing marker per 1000 m, from the settings in use.
struct DisplayScales {
  std::int32_t sections = 20;
  std::int32_t stopDistance = 50;
  std::int32_t crossings = 50;
};
// From the values the plug-in uses, as the settings report gives them.
DisplayScales displayScales(const SettingsReport& settings);

struct ReportData {
  std::string title;
  std::string source;     // the scenario file, or the log a drive came from
  bool recorded = false;  // a drive in the simulator: no scenario, so no verdict
  double framePeriod = 1.0 / 60.0;
  std::int32_t brakeNotches = 8;
  std::string summary;  // the text the run printed
  std::optional<bool> passed;
  std::vector<std::string> verdict;  // one line per broken expectation
  std::vector<std::string> remarks;  // a recorded drive's: how the replay compared
  std::vector<ReportSettingsFile> settings;
  DisplayScales scales;
  std::vector<Signal> signals;
  std::vector<Mark> marks;
  std::vector<SpeedLimit> permitted;  // what the route announces, every stretch ended
  std::vector<ReportRouteCall> routeCalls;
  std::vector<ReportIntervention> interventions;
  ReportFrames frames;
  // The pattern braking curve in each frame, km/h, as the plug-in's own core
  // holds it; negative where there is none. Empty: not known (a recorded
  // drive).
  std::vector<float> brakingCurve;
};

// Collects the frames and route calls of a run into a report.
class ReportRecorder : public FrameObserver {
 public:
  explicit ReportRecorder(ReportData& report) : report_(report) {}
  void onFrame(const FrameRow& row) override { report_.frames.add(row); }
  void onRouteCall(const RouteCall& call) override;

 private:
  ReportData& report_;
};

}  // namespace cabguard::sim
