#include "recorder.h"

#include <cstdint>
#include <cstdio>

#include "cabguard_version.h"
#include "platform.h"
#include "recorder_settings.h"

namespace cabguard::rec {
namespace {

constexpr const char* kSettingsName = "cabguard-rec.ini";
constexpr const char* kLogFolderName = "cabguard-logs";
constexpr const char* kProblemName = "cabguard-rec-problem.txt";
constexpr std::size_t kSettingsMaxSize = 64 * 1024;
// Drives started within the same second get -2, -3, ... after the time.
constexpr int kLogNameAttempts = 100;
// The plug-in's limit for its own path and each settings path, with the
// terminator, is 260 units (bytes, or UTF-16 units on Windows); when one does
// not fit, it reads neither settings file.
constexpr std::size_t kPluginPathMax = 259;
// Host time between two write-outs of the log, at most.
constexpr std::uint32_t kWriteOutMs = 1000;

// The format must take exactly six ints, in the order year to second. The longest used here, the
// log's name, makes 24 characters and fits the 32 with its terminator; a longer one would be cut.
std::string stamp(const platform::LocalTime& t, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

}  // namespace

// After unloadRecorder(true) this is a second stop; it finds the pointers already null and does
// nothing more.
Recorder::~Recorder() {
  stop(true);
}

void Recorder::start() {
  if (started_) return;
  started_ = true;
  directory_ = platform::ownDirectory();
  if (directory_.empty()) return;  // nowhere to load from, nowhere to write to

  std::string why;
  problemFile_ = directory_ + kProblemName;
  if (platform::makeDirectory(directory_ + kLogFolderName, why)) {
    logFolder_ = directory_ + kLogFolderName + "/";
    problemFile_ = logFolder_ + kProblemName;
  } else {
    writeProblem("cannot make the log folder " + directory_ + kLogFolderName + ": " + why +
                 "; the drive is not recorded");
  }

  std::string settings;
  PluginChoice choice{platform::defaultPluginName(), {}};
  if (platform::readSmallFile(directory_ + kSettingsName, kSettingsMaxSize, settings)) {
    choice = choosePlugin(settings, platform::defaultPluginName());
  }
  if (!choice.problem.empty()) writeProblem(choice.problem);
  pluginName_ = choice.name;

  std::string error;
  plugin_ = host::PluginLibrary::openFile(directory_ + pluginName_, error);
  // The recorder under the plug-in's own name would load itself again and
  // call itself forever.
  if (plugin_ != nullptr && plugin_->exports().elapse == &::Elapse) {
    plugin_.reset();
    error = directory_ + pluginName_ + " is the recorder itself, not the plug-in";
  }
  if (plugin_ == nullptr) {
    writeProblem(error +
                 "; no protection: every frame applies the emergency brake with power cut, so "
                 "the train cannot be driven; the drive is not recorded");
    return;
  }
  e_ = &plugin_->exports();
  settingsFolder_ = platform::settingsFolderOf(directory_ + pluginName_);
  if (!logFolder_.empty()) openLog();
}

void Recorder::openLog() {
  const platform::LocalTime now = platform::localTime();
  const std::string base = logFolder_ + stamp(now, "cabguard-%04d%02d%02d-%02d%02d%02d");
  std::string why;
  for (int attempt = 1; attempt <= kLogNameAttempts && sink_ == nullptr; ++attempt) {
    const std::string path =
        attempt == 1 ? base + ".log" : base + "-" + std::to_string(attempt) + ".log";
    bool exists = false;
    sink_ = platform::createNewFile(path, exists, why);
    if (sink_ != nullptr) logPath_ = path;
    if (sink_ == nullptr && !exists) break;
  }
  if (sink_ == nullptr) {
    writeProblem("cannot create a log in " + logFolder_ + ": " + why +
                 "; the drive goes on unrecorded");
    return;
  }
  log_ = std::make_unique<LogBuffer>(*sink_);
  const std::string header = "# cabguard-rec " CABGUARD_VERSION_TEXT " recording " + pluginName_ +
                             ", started " + stamp(now, "%04d-%02d-%02d %02d:%02d:%02d");
  recordLine(header.data(), header.size());
  const std::string versions =
      host::formatVersionLine(plugin_->buildVersion(), CABGUARD_VERSION_TEXT);
  recordLine(versions.data(), versions.size());
}

void Recorder::writeOut() {
  if (!recording()) return;
  log_->flush();
  noteWriteFailure();
}

void Recorder::recordSettings() {
  const bool reachable =
      !settingsFolder_.empty() &&
      platform::pathUnits(settingsFolder_ + pluginName_) <= kPluginPathMax &&
      platform::pathUnits(settingsFolder_ + host::kSettingsFileNames[0]) <= kPluginPathMax &&
      platform::pathUnits(settingsFolder_ + host::kSettingsFileNames[1]) <= kPluginPathMax;
  for (const char* name : host::kSettingsFileNames) {
    host::SettingsFileRecord file;
    if (reachable) {
      file = platform::readSettingsFile(settingsFolder_ + name);
    } else {
      file.path = settingsFolder_ + name;
      file.state = host::SettingsState::Unreachable;
    }
    file.name = name;
    for (const std::string& line : host::formatSettingsRecord(file))
      recordLine(line.data(), line.size());
  }
}

// The order matters: flush while the sink is open, note a failure while log_ and sink_ can still
// tell about it, then drop the buffer before the sink it refers to.
void Recorder::stop(bool releasePlugin) {
  if (log_ != nullptr) {
    log_->flush();
    noteWriteFailure();
    log_.reset();
  }
  sink_.reset();
  if (releasePlugin) {
    // Cleared before the plug-in goes, so no pointer to its exports is left behind.
    e_ = nullptr;
    plugin_.reset();
  } else {
    // Unloading from inside the loader's notification is not allowed; the
    // system unloads it with the process.
    static_cast<void>(plugin_.release());
  }
}

// Opens and closes the file for each entry, so it does not depend on the log. The result is
// ignored: if this file cannot be written either, the calls still go on.
void Recorder::writeProblem(const std::string& text) {
  if (problemFile_.empty()) return;
  const std::string line = stamp(platform::localTime(), "%04d-%02d-%02d %02d:%02d:%02d") +
                           " cabguard-rec: " + text + "\n";
  platform::appendToFile(problemFile_, line);
}

// Called after each line and flush. The flag keeps it to one entry, since a failed LogBuffer stays
// failed.
void Recorder::noteWriteFailure() {
  if (log_ == nullptr || !log_->failed() || writeFailureNoted_) return;
  writeFailureNoted_ = true;
  writeProblem("writing " + logPath_ + " failed after " + std::to_string(log_->written()) +
               " bytes: " + sink_->why() + "; the drive went on unrecorded from there");
}

// Needs log_ to be set: callers check recording() first, except openLog(), which has just made it.
void Recorder::recordLine(const char* text, std::size_t size) {
  log_->line(text, size);
  noteWriteFailure();
}

void Recorder::record(const host::Call& call) {
  char line[host::kCallLineMax];
  recordLine(line, host::formatCallInto(call, line));
}

// For calls with one number or none; those without an argument pass 0.
void Recorder::recordValue(host::CallKind kind, std::int32_t value) {
  if (!recording()) return;
  host::Call call;
  call.kind = kind;
  call.value = value;
  record(call);
}

// Written before it is forwarded, as in the calls below, so the log line stands ahead of whatever
// the plug-in does.
void Recorder::load() {
  recordValue(host::CallKind::Load, 0);
  if (e_) e_->load();
}

void Recorder::dispose() {
  recordValue(host::CallKind::Dispose, 0);
  if (e_) e_->dispose();
  // The end of a drive: what is gathered goes to the file now.
  writeOut();
}

std::int32_t Recorder::getPluginVersion() {
  recordValue(host::CallKind::GetPluginVersion, 0);
  // Without the plug-in the host is told the interface it expects, so that
  // it goes on calling and applies the emergency brake Elapse returns.
  const std::int32_t version = e_ ? e_->getPluginVersion() : kPluginInterfaceVersion;
  // Asked again after the call line, because writing that line may have been what failed.
  if (recording()) {
    char line[host::kResultsLineMax];
    recordLine(line, host::formatVersionResult(version, line));
  }
  return version;
}

void Recorder::setVehicleSpec(const VehicleSpec& vehicle) {
  if (recording()) {
    host::Call call;
    call.kind = host::CallKind::SetVehicleSpec;
    call.vehicle = vehicle;
    record(call);
  }
  // A count the brake decision cannot use (none, or negative) is taken as
  // the usual 8, so that the emergency notch stays one above it.
  const std::int32_t service =
      vehicle.brakeNotches >= 1 ? vehicle.brakeNotches : kFallbackServiceNotches;
  emergencyNotch_ = service == INT32_MAX ? service : service + 1;
  if (e_) e_->setVehicleSpec(vehicle);
}

void Recorder::initialize(std::int32_t brakeState) {
  // The files as the plug-in is about to read them, so that the log alone
  // makes the drive again.
  if (recording()) recordSettings();
  recordValue(host::CallKind::Initialize, brakeState);
  if (e_) e_->initialize(brakeState);
  writeOut();
}

Handles Recorder::elapse(const VehicleState& state, std::int32_t* panel, std::int32_t* sound) {
  if (e_ == nullptr) return {emergencyNotch_, 0, driverReverser_, 0};
  // The host's arrays are read only up to the last element the plug-in
  // writes, and not at all when the host gives none.
  const bool arrays = recording() && panel != nullptr && sound != nullptr;
  char line[host::kResultsLineMax];
  if (arrays) {
    const std::size_t n = watch_.formatHostChanges(panel, sound, line);
    if (n > 0) recordLine(line, n);
  }
  if (recording()) {
    host::Call call;
    call.kind = host::CallKind::Elapse;
    call.state = state;
    record(call);
  }
  const Handles handles = e_->elapse(state, panel, sound);
  if (arrays && recording()) recordLine(line, watch_.formatResults(handles, panel, sound, line));
  // A step back of the clock wraps to a large step and writes out too.
  const auto now = static_cast<std::uint32_t>(state.timeMs);
  if (now - writtenAtMs_ >= kWriteOutMs) {
    writtenAtMs_ = now;
    writeOut();
  }
  return handles;
}

void Recorder::setPower(std::int32_t notch) {
  recordValue(host::CallKind::SetPower, notch);
  if (e_) e_->setPower(notch);
}

void Recorder::setBrake(std::int32_t notch) {
  recordValue(host::CallKind::SetBrake, notch);
  if (e_) e_->setBrake(notch);
}

void Recorder::setReverser(std::int32_t position) {
  driverReverser_ = position;
  recordValue(host::CallKind::SetReverser, position);
  if (e_) e_->setReverser(position);
}

void Recorder::keyDown(std::int32_t key) {
  recordValue(host::CallKind::KeyDown, key);
  if (e_) e_->keyDown(key);
}

void Recorder::keyUp(std::int32_t key) {
  recordValue(host::CallKind::KeyUp, key);
  if (e_) e_->keyUp(key);
}

void Recorder::hornBlow(std::int32_t horn) {
  recordValue(host::CallKind::HornBlow, horn);
  if (e_) e_->hornBlow(horn);
}

void Recorder::doorOpen() {
  recordValue(host::CallKind::DoorOpen, 0);
  if (e_) e_->doorOpen();
}

void Recorder::doorClose() {
  recordValue(host::CallKind::DoorClose, 0);
  if (e_) e_->doorClose();
}

void Recorder::setSignal(std::int32_t aspect) {
  recordValue(host::CallKind::SetSignal, aspect);
  if (e_) e_->setSignal(aspect);
}

// Builds the Call itself, as setVehicleSpec does, because recordValue carries only a single
// number.
void Recorder::setBeaconData(const BeaconData& beacon) {
  if (recording()) {
    host::Call call;
    call.kind = host::CallKind::SetBeaconData;
    call.beacon = beacon;
    record(call);
  }
  if (e_) e_->setBeaconData(beacon);
}

}  // namespace cabguard::rec
