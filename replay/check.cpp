/*
 * Replays a recorded call log against a plug-in and stops at the first output that differs from
 * the recording. Lines are tried as a settings record, then as results, then as a call; a call
 * runs at once, and its outputs wait in the checker until its results line is read. The panel and
 * sound arrays carry over from frame to frame, so the log has to be taken in order from its first
 * line. A negative status means go on, and any other ends the run as the exit status.
 */
#include "check.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "call_executor.h"
#include "call_log.h"
#include "results_line.h"
#include "settings_record.h"

namespace cabguard::replay {
namespace {

using host::kArrayFill;
using host::kHostPanelSize;
using host::kHostSoundSize;
using Panel = std::array<std::int32_t, kHostPanelSize>;
using Sound = std::array<std::int32_t, kHostSoundSize>;

// Values are applied in order, so for an index listed twice the last one stands. Each index has to
// be below the array's size, because operator[] does not check it.
template <typename Array>
void applyChanges(Array& array, const std::vector<std::pair<std::size_t, std::int32_t>>& changes) {
  for (const auto& [index, value] : changes)
    array[index] = value;
}

// The host's arrays as the recording says they stood, and the call whose
// results line is awaited.
class Checker {
 public:
  // The exports, the settings and the text of source are held by reference or pointer and must
  // outlive the checker; version is copied. The Before arrays need no fill, since an Elapse
  // overwrites them before they are compared.
  Checker(const host::PluginExports& exports, const char* source, host::SettingsReplay& settings,
          const std::string& version)
      : exports_(exports),
        executor_(exports),
        source_(source),
        settings_(settings),
        version_(version) {
    panel_.fill(kArrayFill);
    sound_.fill(kArrayFill);
  }

  int run(std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
      ++lineNumber_;
      const int status = take(line);
      if (status >= 0) return status;
    }
    // Without this test a log that holds calls alone would pass as agreeing although nothing was
    // compared.
    if (checked_ == 0) {
      std::fprintf(stderr,
                   "cabguard-replay: %s: no results lines to check against (record the drive "
                   "with cabguard-rec or cabguard-sim run --record)\n",
                   source_);
      return kCheckBadLog;
    }
    notes();
    std::printf("%s: the replay agrees with the recording: %ld frames, %ld results checked",
                source_, frames_, checked_);
    if (unchecked_ > 0) std::printf(" (%ld frames without results)", unchecked_);
    std::printf("\n");
    // stdout is buffered, so a failed write may show only at this flush.
    if (std::fflush(stdout) != 0) return kCheckUnfinished;
    return kCheckAgrees;
  }

 private:
  enum class Awaiting { Nothing, Elapse, Version };

  // A negative value goes on with the next line; any other is the exit
  // status.
  int take(const std::string& line) {
    std::string error;
    const host::SettingsLineKind record = records_.read(line, error);
    if (record == host::SettingsLineKind::Malformed) return bad(error);
    // awaiting_ is left alone, so this line may stand between a call and its results.
    if (record == host::SettingsLineKind::Version) return -1;
    host::ResultsLine results;
    switch (host::parseResultsLine(line, results, error)) {
      case host::ResultsKind::Malformed:
        return bad(error);
      case host::ResultsKind::HostChanges:
        // The wait has to end before the arrays change: a frame compared after this would have the
        // host's changes in panel_ but not in panelBefore_, and would seem to differ.
        settle();
        applyChanges(panel_, results.panel);
        applyChanges(sound_, results.sound);
        return -1;
      case host::ResultsKind::Elapse:
        if (awaiting_ != Awaiting::Elapse) return bad("an Elapse results line after no Elapse");
        // Cleared before comparing, so a second results line for the same call is rejected as bad
        // input.
        awaiting_ = Awaiting::Nothing;
        ++checked_;
        return compareFrame(results);
      case host::ResultsKind::Version:
        if (awaiting_ != Awaiting::Version) {
          return bad("a GetPluginVersion results line after no GetPluginVersion");
        }
        awaiting_ = Awaiting::Nothing;
        ++checked_;
        if (results.version == replayedVersion_) return -1;
        notes();
        header("GetPluginVersion");
        difference("version", results.version, replayedVersion_);
        return finishDiffering();
      case host::ResultsKind::NotResults:
        break;
    }
    host::Call call;
    switch (host::parseCallLine(line, call, error)) {
      case host::LineKind::Empty:
        // Returning before settle() lets an empty line stand between a call and its results line.
        return -1;
      case host::LineKind::Malformed:
        return bad(error);
      case host::LineKind::Call:
        break;
    }
    settle();
    // A difference is found only when the results line is read, so the call's own line number is
    // kept for the report.
    callLine_ = lineNumber_;
    if (call.kind == host::CallKind::Initialize) {
      // The settings have to be in place before the executor makes the Initialize call below.
      if (!settings_.beforeInitialize(records_.take(), error)) return bad(error);
      ++drive_;
      driveFrames_ = 0;
    }
    if (call.kind == host::CallKind::Elapse) {
      ++frames_;
      ++driveFrames_;
      // Elapse changes panel_ and sound_ in place, so their contents are copied first;
      // compareFrame builds the expected arrays from these copies.
      panelBefore_ = panel_;
      soundBefore_ = sound_;
      // Called directly instead of through executor_, so that the plug-in works on the arrays kept
      // here and its handles stay at hand for compareFrame.
      replayedHandles_ = exports_.elapse(call.state, panel_.data(), sound_.data());
      awaiting_ = Awaiting::Elapse;
    } else if (call.kind == host::CallKind::GetPluginVersion) {
      replayedVersion_ = exports_.getPluginVersion();
      awaiting_ = Awaiting::Version;
    } else {
      executor_.execute(call);
    }
    return -1;
  }

  // A call with no results line after it is not compared; the arrays stay
  // as the replay left them, as the recording host's would have.
  void settle() {
    // Only frames are counted; a GetPluginVersion without a results line is passed over silently.
    if (awaiting_ == Awaiting::Elapse) ++unchecked_;
    awaiting_ = Awaiting::Nothing;
  }

  // For example, if panel element 3 held 0 and the recording lists 3=5, the expected value is 5,
  // and a replay that left 0 prints "panel[3]: recorded 5, replayed 0". An element the replay
  // changed but the recording does not list also differs, with its old value shown as recorded. On
  // agreement panel_ already equals the recorded state, so nothing is copied back for the next
  // frame.
  int compareFrame(const host::ResultsLine& results) {
    // What the host's arrays held after the recorded call: what they held
    // before it with the recorded changes. Elements beyond the recorded ones
    // must keep what they held.
    Panel panel = panelBefore_;
    Sound sound = soundBefore_;
    applyChanges(panel, results.panel);
    applyChanges(sound, results.sound);
    const Handles& r = results.handles;
    const Handles& p = replayedHandles_;
    if (r.brake == p.brake && r.power == p.power && r.reverser == p.reverser &&
        r.fourth == p.fourth && panel == panel_ && sound == sound_) {
      return -1;
    }
    notes();
    // After a first drive of 100 frames, the fifth frame of the next reads "drive 2, frame 5
    // (frame 105 of the log)". Frames before any Initialize are reported as drive 1.
    header("drive " + std::to_string(drive_ == 0 ? 1 : drive_) + ", frame " +
           std::to_string(driveFrames_) + " (frame " + std::to_string(frames_) + " of the log)");
    if (r.brake != p.brake) difference("brake", r.brake, p.brake);
    if (r.power != p.power) difference("power", r.power, p.power);
    if (r.reverser != p.reverser) difference("reverser", r.reverser, p.reverser);
    if (r.fourth != p.fourth) difference("fourth handle", r.fourth, p.fourth);
    for (std::size_t i = 0; i < panel.size(); ++i) {
      if (panel[i] != panel_[i])
        difference("panel[" + std::to_string(i) + "]", panel[i], panel_[i]);
    }
    for (std::size_t i = 0; i < sound.size(); ++i) {
      if (sound[i] != sound_[i])
        difference("sound[" + std::to_string(i) + "]", sound[i], sound_[i]);
    }
    return finishDiffering();
  }

  void header(const std::string& what) {
    std::printf("%s:%ld: %s differs from the recording:\n", source_, callLine_, what.c_str());
  }
  static void difference(const std::string& what, std::int32_t recorded, std::int32_t replayed) {
    std::printf("  %s: recorded %ld, replayed %ld\n", what.c_str(), static_cast<long>(recorded),
                static_cast<long>(replayed));
  }
  static int finishDiffering() {
    std::fflush(stdout);
    return kCheckDiffers;
  }

  // Which settings were used, and a build other than the recorded one.
  void notes() const {
    std::printf("%s\n", settings_.note().c_str());
    const std::optional<std::string>& recorded = records_.pluginVersion();
    // No warning is given when the log names no build or names it "unknown", as there is nothing
    // to compare.
    if (recorded && *recorded != "unknown" && *recorded != version_) {
      std::printf("warning: the drive was recorded with plug-in %s; this replay loads %s\n",
                  recorded->c_str(),
                  version_.empty() ? "a build without a version" : version_.c_str());
    }
  }

  int bad(const std::string& error) const {
    // Flushed first so that buffered output comes out ahead of the message on standard error.
    std::fflush(stdout);
    std::fprintf(stderr, "cabguard-replay: %s:%ld: %s\n", source_, lineNumber_, error.c_str());
    return kCheckBadLog;
  }

  const host::PluginExports& exports_;
  host::CallExecutor executor_;
  const char* source_;
  host::SettingsReplay& settings_;
  std::string version_;
  host::SettingsRecordReader records_;
  long drive_ = 0;        // Initialize calls so far
  long driveFrames_ = 0;  // frames since the last of them
  Panel panel_{};
  Sound sound_{};
  Panel panelBefore_{};
  Sound soundBefore_{};
  Handles replayedHandles_{};
  std::int32_t replayedVersion_ = 0;
  Awaiting awaiting_ = Awaiting::Nothing;
  long lineNumber_ = 0;
  long callLine_ = 0;
  long frames_ = 0;
  long checked_ = 0;
  long unchecked_ = 0;
};

}  // namespace

int checkRecording(const host::PluginExports& exports, std::istream& in, const char* source,
                   host::SettingsReplay& settings, const std::string& version) {
  Checker checker(exports, source, settings, version);
  return checker.run(in);
}

}  // namespace cabguard::replay
