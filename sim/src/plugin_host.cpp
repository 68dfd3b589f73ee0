#include "plugin_host.h"

#include <fstream>
#include <system_error>

#include "temporary.h"

namespace cabguard::sim {
namespace fs = std::filesystem;

namespace {

bool copyInto(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) {
    error = from.string() + ": no such file";
    return false;
  }
  if (!trackTemporary(to)) {
    error = "cannot copy " + from.string() + ": too many temporary files";
    return false;
  }
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = "cannot copy " + from.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// The loader's messages name the private copy; the user knows the file
// they gave.
std::string namingTheOriginal(std::string message, const std::string& copy,
                              const std::string& original) {
  for (std::size_t at = message.find(copy); at != std::string::npos;
       at = message.find(copy, at + original.size())) {
    message.replace(at, copy.size(), original);
  }
  return message;
}

bool writeInto(const std::string& text, const fs::path& to, std::string& error) {
  if (!trackTemporary(to)) {
    error = "cannot write " + to.string() + ": too many temporary files";
    return false;
  }
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    error = "cannot write " + to.string();
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<PluginFolder> PluginFolder::create(const PluginSetup& setup, std::string& error) {
  std::unique_ptr<PluginFolder> folder(new PluginFolder());
  if (!createTemporaryFolder("cabguard-sim-", folder->path_, error)) return nullptr;
  const fs::path library = folder->path_ / host::pluginFileName();
  if (!copyInto(setup.library, library, error)) return nullptr;
  if (setup.zemka && !copyInto(*setup.zemka, folder->path_ / "ZEMKA.ini", error)) return nullptr;
  if (setup.tovrik && !copyInto(*setup.tovrik, folder->path_ / "TOVRIK.ini", error)) {
    return nullptr;
  }
  if (setup.zemkaText && !writeInto(*setup.zemkaText, folder->path_ / "ZEMKA.ini", error)) {
    return nullptr;
  }
  if (setup.tovrikText && !writeInto(*setup.tovrikText, folder->path_ / "TOVRIK.ini", error)) {
    return nullptr;
  }
  folder->library_ = host::PluginLibrary::open(folder->path_.string(), error);
  if (folder->library_ == nullptr) {
    error = namingTheOriginal(error, library.string(), setup.library.string());
    return nullptr;
  }
  return folder;
}

PluginFolder::~PluginFolder() {
  library_.reset();  // unload before the file goes
  if (!path_.empty()) removeTemporary(path_);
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
}
void HostCalls::initialize(std::int32_t brakeState) {
  if (rec_) rec_->initialize(brakeState);
  e_.initialize(brakeState);
}
Handles HostCalls::elapse(const VehicleState& state, std::int32_t* panel, std::int32_t* sound) {
  if (rec_ == nullptr) return e_.elapse(state, panel, sound);
  rec_->hostArrays(panel, sound);
  rec_->elapse(state);
  const Handles handles = e_.elapse(state, panel, sound);
  rec_->elapseResults(handles, panel, sound);
  return handles;
}
void HostCalls::setPower(std::int32_t notch) {
  if (rec_) rec_->setPower(notch);
  e_.setPower(notch);
}
void HostCalls::setBrake(std::int32_t notch) {
  if (rec_) rec_->setBrake(notch);
  e_.setBrake(notch);
}
void HostCalls::setReverser(std::int32_t position) {
  if (rec_) rec_->setReverser(position);
  e_.setReverser(position);
}
void HostCalls::keyDown(std::int32_t key) {
  if (rec_) rec_->keyDown(key);
  e_.keyDown(key);
}
void HostCalls::keyUp(std::int32_t key) {
  if (rec_) rec_->keyUp(key);
  e_.keyUp(key);
}
void HostCalls::setSignal(std::int32_t aspect) {
  if (rec_) rec_->setSignal(aspect);
  e_.setSignal(aspect);
}
void HostCalls::setBeaconData(const BeaconData& beacon) {
  if (rec_) rec_->setBeaconData(beacon);
  e_.setBeaconData(beacon);
}
void HostCalls::dispose() {
  if (rec_) rec_->dispose();
  e_.dispose();
}

}  // namespace cabguard::sim
