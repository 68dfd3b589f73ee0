/*
 * Sets up the plug-in folder of a run and forwards the host's calls to the loaded plug-in. A call
 * goes to the recorder first, then to the plug-in, and last to the mirror where the mirror has a
 * counterpart; either of the two may be null and is then skipped. Results are recorded once the
 * plug-in has returned them, so a log holds a call's arguments before its outcome.
 */
#include "plugin_host.h"

#include "abandoned_folders.h"
#include "temporary.h"

namespace cabguard::sim {

// The host kit builds the folder but is handed this program's own functions to create, track and
// remove, the same tracking that runGnuplot uses for its script and log.
std::unique_ptr<PluginFolder> createPluginFolder(const PluginSetup& setup, std::string& error) {
  return PluginFolder::create(
      setup, error, ownFolderPrefix("cabguard-sim"),
      host::TemporaryTracking{createTemporaryFolder, trackTemporary, removeTemporary});
}

void HostCalls::load() {
  if (rec_) rec_->load();
  e_.load();
}
std::int32_t HostCalls::getPluginVersion() {
  if (rec_) rec_->getPluginVersion();
  const std::int32_t version = e_.getPluginVersion();
  if (rec_) rec_->versionResult(version);
  return version;
}
void HostCalls::setVehicleSpec(const VehicleSpec& vehicle) {
  if (rec_) rec_->setVehicleSpec(vehicle);
  e_.setVehicleSpec(vehicle);
  if (mirror_) mirror_->setVehicleSpec(vehicle);
}
void HostCalls::initialize(std::int32_t brakeState) {
  if (rec_) rec_->initialize(brakeState);
  e_.initialize(brakeState);
  if (mirror_) mirror_->initialize(brakeState);
}
// With neither recorder nor mirror the call goes straight through. Otherwise hostArrays shows the
// recorder the arrays before the plug-in can write to them, and elapseResults shows them again
// afterwards, so these two must stay on either side of the plug-in's call. The mirror comes last
// because it needs the returned handles.
Handles HostCalls::elapse(const VehicleState& state, std::int32_t* panel, std::int32_t* sound) {
  if (rec_ == nullptr && mirror_ == nullptr) return e_.elapse(state, panel, sound);
  if (rec_) rec_->hostArrays(panel, sound);
  if (rec_) rec_->elapse(state);
  const Handles handles = e_.elapse(state, panel, sound);
  if (rec_) rec_->elapseResults(handles, panel, sound);
  if (mirror_) mirror_->elapse(state, handles);
  return handles;
}
void HostCalls::setPower(std::int32_t notch) {
  if (rec_) rec_->setPower(notch);
  e_.setPower(notch);
  if (mirror_) mirror_->setPower(notch);
}
void HostCalls::setBrake(std::int32_t notch) {
  if (rec_) rec_->setBrake(notch);
  e_.setBrake(notch);
  if (mirror_) mirror_->setBrake(notch);
}
void HostCalls::setReverser(std::int32_t position) {
  if (rec_) rec_->setReverser(position);
  e_.setReverser(position);
  if (mirror_) mirror_->setReverser(position);
}
void HostCalls::keyDown(std::int32_t key) {
  if (rec_) rec_->keyDown(key);
  e_.keyDown(key);
  if (mirror_) mirror_->keyDown(key);
}
void HostCalls::keyUp(std::int32_t key) {
  if (rec_) rec_->keyUp(key);
  e_.keyUp(key);
  if (mirror_) mirror_->keyUp(key);
}
void HostCalls::setSignal(std::int32_t aspect) {
  if (rec_) rec_->setSignal(aspect);
  e_.setSignal(aspect);
  if (mirror_) mirror_->setSignal(aspect);
}
void HostCalls::setBeaconData(const BeaconData& beacon) {
  if (rec_) rec_->setBeaconData(beacon);
  e_.setBeaconData(beacon);
  if (mirror_) mirror_->setBeaconData(beacon);
}
void HostCalls::dispose() {
  if (rec_) rec_->dispose();
  e_.dispose();
}

}  // namespace cabguard::sim
