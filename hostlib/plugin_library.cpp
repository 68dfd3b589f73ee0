#include "plugin_library.h"

#include <filesystem>
#include <system_error>

namespace cabguard::host {
namespace {

template <typename Fn>
void resolve(void* handle, const char* name, Fn& slot, std::string& missing) {
  void* symbol = detail::findNative(handle, name);
  if (symbol == nullptr) {
    if (!missing.empty()) missing += ", ";
    missing += name;
    return;
  }
  slot = reinterpret_cast<Fn>(symbol);
}

}  // namespace

const char* pluginFileName() {
  return detail::kPluginFileName;
}

std::string pluginPath(const std::string& directory) {
  std::string path = directory;
  if (!path.empty() && path.back() != '/' && path.back() != detail::kSeparator) {
    path += detail::kSeparator;
  }
  return path + detail::kPluginFileName;
}

std::string defaultPluginDirectory() {
  namespace fs = std::filesystem;
  const std::string self = detail::executablePath();
  if (self.empty()) return {};
  const fs::path beside = fs::path(self).parent_path();
  std::error_code ec;
  for (const fs::path& dir : {beside, beside.parent_path() / "src"}) {
    if (fs::is_regular_file(dir / detail::kPluginFileName, ec)) return dir.string();
  }
  return beside.string();
}

std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& directory,
                                                   std::string& error) {
  return openFile(pluginPath(directory), error);
}

std::unique_ptr<PluginLibrary> PluginLibrary::openFile(const std::string& path,
                                                       std::string& error) {
  std::unique_ptr<PluginLibrary> library(new PluginLibrary());
  library->path_ = path;
  std::string why;
  library->handle_ = detail::openNative(library->path_, why);
  if (library->handle_ == nullptr) {
    error = "cannot load " + library->path_ + ": " + why;
    return nullptr;
  }
  void* h = library->handle_;
  PluginExports& e = library->exports_;
  std::string missing;
  resolve(h, "Load", e.load, missing);
  resolve(h, "Dispose", e.dispose, missing);
  resolve(h, "GetPluginVersion", e.getPluginVersion, missing);
  resolve(h, "SetVehicleSpec", e.setVehicleSpec, missing);
  resolve(h, "Initialize", e.initialize, missing);
  resolve(h, "Elapse", e.elapse, missing);
  resolve(h, "SetPower", e.setPower, missing);
  resolve(h, "SetBrake", e.setBrake, missing);
  resolve(h, "SetReverser", e.setReverser, missing);
  resolve(h, "KeyDown", e.keyDown, missing);
  resolve(h, "KeyUp", e.keyUp, missing);
  resolve(h, "HornBlow", e.hornBlow, missing);
  resolve(h, "DoorOpen", e.doorOpen, missing);
  resolve(h, "DoorClose", e.doorClose, missing);
  resolve(h, "SetSignal", e.setSignal, missing);
  resolve(h, "SetBeaconData", e.setBeaconData, missing);
  if (!missing.empty()) {
    error = library->path_ + " does not export " + missing;
    return nullptr;  // the destructor unloads it
  }
  return library;
}

PluginLibrary::~PluginLibrary() {
  if (handle_ != nullptr) detail::closeNative(handle_);
}

}  // namespace cabguard::host
