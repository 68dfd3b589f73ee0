/*
 * Plays the host for one Boundary. The constructor writes the settings files, names their folder,
 * passes the vehicle data and handles, and only then initializes, since Initialize reads the
 * files. Each frame advances the clock and hands Elapse arrays refilled with the marker, so they
 * show that frame's writes alone.
 */
#include "rig.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "plugin/settings_file.h"
#include "settings/profile_file.h"

namespace cabguard::test {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "cabguard-XXXXXX").string();
  // mkdtemp replaces the six X in place, so templ must be a writable string.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  // The error_code overload does not throw on a failed removal; an exception leaving a destructor
  // would end the program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& contents) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out << contents;
}

void TempDir::remove(const std::string& name) const {
  std::error_code ec;
  std::filesystem::remove(path_ / name, ec);
}

Rig::Rig(RigOptions options) : boundary_(std::make_unique<Boundary>()) {
  if (options.zemka) dir_.write("ZEMKA.ini", *options.zemka);
  if (options.tovrik) dir_.write("TOVRIK.ini", *options.tovrik);
  const std::string d = dir_.path().string() + "/";
  boundary_->setLibraryDirectory(d.c_str());
  if (options.vehicleSpec) boundary_->setVehicleSpec(VehicleSpec{options.brakeNotches, 0, 0, 0, 0});
  driver(0, 0, 1);
  if (options.initialize) initialize();
}

void Rig::initialize() {
  static const FileProfileSource source(platform::loadRegularFile);
  boundary_->initialize(source);
  timeMs = 0;
}

Handles Rig::frame(float speed, std::int32_t dtMs) {
  timeMs += dtMs;
  VehicleState state{};
  state.speed = speed;
  state.timeMs = timeMs;
  panel.fill(kUntouched);
  sound.fill(kUntouched);
  out = boundary_->elapse(state, panel.data(), sound.data());
  return out;
}

Handles Rig::run(float speed, std::int32_t totalMs, std::int32_t dtMs) {
  // Rounds up to whole frames: 250 ms in steps of 100 runs three. With totalMs 0 the previous out
  // is returned; dtMs must be positive or the loop does not end.
  for (std::int32_t t = 0; t < totalMs; t += dtMs)
    frame(speed, dtMs);
  return out;
}

void Rig::driver(std::int32_t brake, std::int32_t power, std::int32_t reverser) {
  boundary_->setBrake(brake);
  boundary_->setPower(power);
  boundary_->setReverser(reverser);
}

}  // namespace cabguard::test
