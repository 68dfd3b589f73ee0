/*
 * Reads a recorded call log into memory and makes its calls again on a loaded plug-in, comparing
 * the outcome with what was recorded. Reading takes one pass over the lines: it stores the calls
 * in order, starts a new drive at each Initialize after the first, and keeps the host's changes
 * and the results for each Elapse. The replay walks the same calls and hands the observers one row
 * per Elapse. The two halves meet by position: the n-th Elapse of the log, across all drives, owns
 * the n-th entry of elapseLines and, unless it was emptied, of recorded.
 */
#include "drive_log.h"

#include <algorithm>
#include <array>

#include "call_executor.h"
#include "common/protocol.h"
#include "report_data.h"

namespace cabguard::sim {
namespace {

// The replay indexes the host's arrays with the protocol's constants and passes them on at the
// host's size. If one size changed alone, the build would stop here.
static_assert(host::kHostPanelSize == kPanelSize && host::kHostSoundSize == kSoundSize,
              "a frame's arrays are the host's whole arrays");

using Changes = std::vector<std::pair<std::size_t, std::int32_t>>;

// Elements not named keep their value, so calls build on each other from frame to frame. When an
// index comes twice the later value wins. The indices must lie within the array.
template <typename Array>
void apply(Array& array, const Changes& changes) {
  for (const auto& [index, value] : changes)
    array[index] = value;
}

// Gives the form "drive.log:12: reason", with lines counted from 1.
std::string located(const std::string& source, long line, const std::string& what) {
  std::string text = source;
  text += ':';
  text += std::to_string(line);
  text += ": ";
  text += what;
  return text;
}

// The elements of one frame that differ, the first few of them named.
class FrameDifference {
 public:
  // index < 0: a handle, named by what alone.
  void compare(const char* what, int index, std::int32_t recorded, std::int32_t replayed) {
    if (recorded == replayed) return;
    // The count goes up before the test, so differences past the fourth are still counted though
    // not written out.
    if (++count_ > kNamed) return;
    if (!text_.empty()) text_ += "; ";
    text_ += what;
    if (index >= 0) text_ += "[" + std::to_string(index) + "]";
    text_ += " recorded ";
    text_ += std::to_string(recorded);
    text_ += ", replayed ";
    text_ += std::to_string(replayed);
  }
  bool any() const { return count_ > 0; }
  std::string text() const {
    // With six differences count_ is 6: four are named and the text ends in "; and 2 more".
    if (count_ <= kNamed) return text_;
    return text_ + "; and " + std::to_string(count_ - kNamed) + " more";
  }

 private:
  static constexpr int kNamed = 4;
  int count_ = 0;
  std::string text_;
};

}  // namespace

DriveLogRead readDriveLog(std::istream& in, const std::string& source) {
  DriveLogRead read;
  DriveLog log;
  bool vehicleSeen = false;
  bool anyResults = false;
  std::int64_t firstMs = 0;
  std::int64_t lastMs = 0;
  // The call a results line may follow, and the host's changes that wait
  // for the next Elapse.
  enum class Awaiting { Nothing, Elapse, Version } awaiting = Awaiting::Nothing;
  host::ResultsLine hostChanges;
  std::string line;
  std::string error;
  long lineNumber = 0;
  host::Call call;
  host::ResultsLine results;
  host::SettingsRecordReader records;
  // A first drive exists from the start, so that calls ahead of the first Initialize belong to
  // one.
  log.drives.emplace_back();
  bool initialized = false;
  while (std::getline(in, line)) {
    ++lineNumber;
    // The settings reader sees every line first. Unless it finds the line malformed, the line
    // still goes on to the two parsers below.
    if (records.read(line, error) == host::SettingsLineKind::Malformed) {
      read.problem = located(source, lineNumber, error);
      return read;
    }
    switch (host::parseResultsLine(line, results, error)) {
      case host::ResultsKind::Malformed:
        read.problem = located(source, lineNumber, error);
        return read;
      // Several such lines may come before one Elapse, so they are gathered in order and not
      // replaced.
      case host::ResultsKind::HostChanges:
        hostChanges.panel.insert(hostChanges.panel.end(), results.panel.begin(),
                                 results.panel.end());
        hostChanges.sound.insert(hostChanges.sound.end(), results.sound.begin(),
                                 results.sound.end());
        // Moves on to the next line with awaiting unchanged, so host changes may stand between an
        // Elapse and its results.
        continue;
      case host::ResultsKind::Elapse:
        if (awaiting != Awaiting::Elapse) {
          read.problem = located(source, lineNumber, "an Elapse results line after no Elapse");
          return read;
        }
        // A second results line for the same Elapse is refused from here on.
        awaiting = Awaiting::Nothing;
        log.recorded.back().recorded = true;
        log.recorded.back().after = std::move(results);
        anyResults = true;
        continue;
      case host::ResultsKind::Version:
        if (awaiting != Awaiting::Version) {
          read.problem =
              located(source, lineNumber, "a version results line after no GetPluginVersion");
          return read;
        }
        awaiting = Awaiting::Nothing;
        continue;
      case host::ResultsKind::NotResults:
        break;
    }
    switch (host::parseCallLine(line, call, error)) {
      case host::LineKind::Empty:
        continue;
      case host::LineKind::Malformed:
        read.problem = located(source, lineNumber, error);
        return read;
      case host::LineKind::Call:
        break;
    }
    // Any other call ends the wait, so results must come before the next call.
    awaiting = call.kind == host::CallKind::Elapse             ? Awaiting::Elapse
               : call.kind == host::CallKind::GetPluginVersion ? Awaiting::Version
                                                               : Awaiting::Nothing;
    // The call itself is stored at the foot of the loop, so log.calls.size() is the index this
    // Initialize is about to get. replayDrives splits the drives at that index. Settings records
    // must stand ahead of the Initialize that takes them.
    if (call.kind == host::CallKind::Initialize) {
      // The first drive begins with the log; every later Initialize starts
      // another.
      if (initialized) log.drives.push_back({log.calls.size(), lineNumber, {}});
      initialized = true;
      log.drives.back().line = lineNumber;
      log.drives.back().settings = records.take();
      log.settingsRecorded = log.settingsRecorded || !log.drives.back().settings.empty();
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
      log.elapseLines.push_back(lineNumber);
      // Every Elapse gets an entry, even one without a results line, to keep the indices in step
      // with elapseLines.
      RecordedFrame& frame = log.recorded.emplace_back();
      frame.before = std::move(hostChanges);
      // A moved-from object has no promised content, so it is emptied for the next frame.
      hostChanges = {};
    }
    log.calls.push_back(call);
  }
  // getline also stops at a read error; bad() tells that from the ordinary end of the log.
  if (in.bad()) {
    read.problem = source + ": cannot read the log";
    return read;
  }
  if (log.elapses == 0) {
    read.problem = source + ": no Elapse call, so no drive to show";
    return read;
  }
  // With no results at all there is nothing to compare, and an empty list makes the replay show
  // the plug-in's own output.
  if (!anyResults) log.recorded.clear();
  log.pluginVersion = records.pluginVersion();
  // The mean over the whole log: 101 Elapses from 0 to 2000 ms give 2000 / 1000 / 100 = 0.02 s. A
  // single Elapse or a clock that ends no later than it began leaves the default.
  if (log.elapses > 1 && lastMs > firstMs) {
    log.framePeriod =
        static_cast<double>(lastMs - firstMs) / 1000.0 / static_cast<double>(log.elapses - 1);
  }
  read.log = std::move(log);
  return read;
}

// All drives run through one executor, and the recorded arrays carry over from drive to drive as
// well. If the settings cannot be laid, the replays so far are returned with the reason in error.
std::vector<DriveReplay> replayDrives(
    const DriveLog& log, const host::PluginExports& exports,
    const std::function<std::vector<FrameObserver*>(std::size_t)>& observersOf,
    host::SettingsReplay* settings, std::string& error) {
  std::vector<DriveReplay> replays;
  host::CallExecutor executor(exports);
  // The host's arrays as the recording says they stood.
  std::array<std::int32_t, host::kHostPanelSize> recordedPanel{};
  std::array<std::int32_t, host::kHostSoundSize> recordedSound{};
  // The recording holds only changes, so the arrays need a known content to start from.
  recordedPanel.fill(host::kArrayFill);
  recordedSound.fill(host::kArrayFill);
  std::vector<RouteCall> pending;
  std::vector<FrameObserver*> observers;
  std::int32_t driverBrake = 0;
  std::int32_t driverPower = 0;
  std::int64_t firstMs = 0;
  std::int64_t frame = 0;       // within the drive
  std::size_t elapseIndex = 0;  // within the log
  std::size_t drive = 0;
  double time = 0.0;
  double position = 0.0;
  // Beacons and signals arrive between frames, without a time of their own. They wait in pending
  // and take the time and position of the next Elapse.
  const auto handOver = [&] {
    for (RouteCall& c : pending) {
      c.time = time;
      c.position = position;
      for (FrameObserver* o : observers)
        o->onRouteCall(c);
    }
    pending.clear();
  };
  // Beacons after a drive's last frame reached the plug-in too; they stand
  // where the drive ended.
  const auto endDrive = [&] {
    handOver();
    replays.back().frames = frame;
  };
  // The frame count and time begin again, but elapseIndex runs on, because the recorded frames are
  // numbered through the whole log.
  const auto startDrive = [&](std::size_t k) {
    drive = k;
    replays.emplace_back();
    observers = observersOf(k);
    frame = 0;
    time = 0.0;
  };
  startDrive(0);
  for (std::size_t c = 0; c < log.calls.size(); ++c) {
    const host::Call& call = log.calls[c];
    // Checked before the call is made, so that the Initialize already belongs to the new drive.
    if (drive + 1 < log.drives.size() && c == log.drives[drive + 1].call) {
      endDrive();
      startDrive(drive + 1);
    }
    if (call.kind == host::CallKind::Initialize && settings != nullptr &&
        !settings->beforeInitialize(log.drives[drive].settings, error)) {
      return replays;
    }
    executor.execute(call);
    // Taken only now, since startDrive may have moved the vector's elements.
    DriveReplay& replay = replays.back();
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
        // Counted from the drive's first Elapse: a clock going from 36000000 to 36000500 gives 0.5
        // s.
        time = static_cast<double>(call.state.timeMs - firstMs) / 1000.0;
        position = call.state.location;
        handOver();
        Handles out = executor.handles();
        const std::int32_t* panel = executor.panel().data();
        const std::int32_t* sound = executor.sound().data();
        const std::size_t index = elapseIndex++;
        // Applied even if this Elapse has no results, because later frames build on these arrays.
        if (index < log.recorded.size()) {
          const RecordedFrame& r = log.recorded[index];
          apply(recordedPanel, r.before.panel);
          apply(recordedSound, r.before.sound);
        }
        if (index < log.recorded.size() && log.recorded[index].recorded) {
          const RecordedFrame& r = log.recorded[index];
          apply(recordedPanel, r.after.panel);
          apply(recordedSound, r.after.sound);
          FrameDifference difference;
          difference.compare("brake", -1, r.after.handles.brake, out.brake);
          difference.compare("power", -1, r.after.handles.power, out.power);
          difference.compare("reverser", -1, r.after.handles.reverser, out.reverser);
          // Only the elements listed for the report are compared; a difference elsewhere in the
          // arrays does not count.
          for (const auto i : kReportPanel) {
            const auto k = static_cast<std::size_t>(i);
            difference.compare("panel", i, recordedPanel[k], panel[k]);
          }
          for (const auto i : kReportSounds) {
            const auto k = static_cast<std::size_t>(i);
            difference.compare("sound", i, recordedSound[k], sound[k]);
          }
          ++replay.checked;
          if (difference.any()) {
            if (replay.differing == 0) {
              replay.firstTime = time;
              replay.firstLine = log.elapseLines[index];
              replay.firstDifference = difference.text();
            }
            ++replay.differing;
          }
          // What the host got is what happened in the drive.
          out = r.after.handles;
          panel = recordedPanel.data();
          sound = recordedSound.data();
        }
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
        // Points into arrays that later frames overwrite, so an observer must copy what it wants
        // to keep.
        row.panel = {panel, host::kHostPanelSize};
        row.sound = {sound, host::kHostSoundSize};
        for (FrameObserver* o : observers)
          o->onFrame(row);
        ++frame;
        break;
      }
      default:
        break;
    }
  }
  // No further Initialize closes the last drive, so it is closed here.
  endDrive();
  return replays;
}

}  // namespace cabguard::sim
