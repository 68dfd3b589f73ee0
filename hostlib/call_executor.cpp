/*
 * Turns one recorded call into the matching call on the plug-in's exported functions and, for the
 * two calls that return something, into a line of text. The panel, sound and handle values are
 * members, so they carry over from one call to the next. Elapse hands the arrays to the plug-in to
 * write in place, then formats the handles, the panel and the sound in that order, separated by
 * bars.
 */
#include "call_executor.h"

#include <charconv>

namespace cabguard::host {
namespace {

void appendInt(std::string& out, std::int32_t value) {
  // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room.
  // It writes no terminating zero, hence the append up to result.ptr.
  char buf[12];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, result.ptr);
}

// Every element, or " index=value" for each that changed.
template <std::size_t N>
void appendElements(std::string& out, const std::array<std::int32_t, N>& now,
                    const std::array<std::int32_t, N>& before, OutputForm form) {
  for (std::size_t i = 0; i < N; ++i) {
    // With element 3 going from 0 to 5 and the rest unchanged, Changes gives " 3=5", while Whole
    // gives all N values without indices.
    if (form == OutputForm::Changes && now[i] == before[i]) continue;
    out += ' ';
    if (form == OutputForm::Changes) {
      out += std::to_string(i);
      out += '=';
    }
    appendInt(out, now[i]);
  }
}

}  // namespace

// True means output_ holds a fresh line; on false it still holds the line of an earlier call, so
// read it only after true.
bool CallExecutor::execute(const Call& call) {
  const PluginExports& e = exports_;
  switch (call.kind) {
    case CallKind::Load:
      e.load();
      return false;
    case CallKind::Dispose:
      e.dispose();
      return false;
    case CallKind::GetPluginVersion:
      output_ = "V ";
      appendInt(output_, e.getPluginVersion());
      return true;
    case CallKind::SetVehicleSpec:
      e.setVehicleSpec(call.vehicle);
      return false;
    case CallKind::Initialize:
      e.initialize(call.value);
      return false;
    case CallKind::Elapse: {
      // Copied before the call because the plug-in overwrites the arrays in place, which would
      // leave nothing to compare with.
      const std::array<std::int32_t, kHostPanelSize> panelBefore = panel_;
      const std::array<std::int32_t, kHostSoundSize> soundBefore = sound_;
      // Whole refills the arrays each frame, so an element the plug-in leaves alone shows as
      // kArrayFill. Changes must keep the previous contents, or the comparison would not be frame
      // to frame.
      if (form_ == OutputForm::Whole) {
        panel_.fill(kArrayFill);
        sound_.fill(kArrayFill);
      }
      handles_ = e.elapse(call.state, panel_.data(), sound_.data());
      const Handles& h = handles_;
      output_ = "E ";
      appendInt(output_, h.brake);
      output_ += ' ';
      appendInt(output_, h.power);
      output_ += ' ';
      appendInt(output_, h.reverser);
      output_ += ' ';
      appendInt(output_, h.fourth);
      output_ += " |";
      appendElements(output_, panel_, panelBefore, form_);
      output_ += " |";
      appendElements(output_, sound_, soundBefore, form_);
      return true;
    }
    case CallKind::SetPower:
      e.setPower(call.value);
      return false;
    case CallKind::SetBrake:
      e.setBrake(call.value);
      return false;
    case CallKind::SetReverser:
      e.setReverser(call.value);
      return false;
    case CallKind::KeyDown:
      e.keyDown(call.value);
      return false;
    case CallKind::KeyUp:
      e.keyUp(call.value);
      return false;
    case CallKind::HornBlow:
      e.hornBlow(call.value);
      return false;
    case CallKind::DoorOpen:
      e.doorOpen();
      return false;
    case CallKind::DoorClose:
      e.doorClose();
      return false;
    case CallKind::SetSignal:
      e.setSignal(call.value);
      return false;
    case CallKind::SetBeaconData:
      e.setBeaconData(call.beacon);
      return false;
  }
  return false;
}

}  // namespace cabguard::host
