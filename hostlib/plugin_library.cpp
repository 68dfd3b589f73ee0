/*
 * Finds the plug-in library, loads it and looks up its exported functions by name. Module owns the
 * native handle and unloads it when destroyed; PluginLibrary owns a Module and the table of
 * function pointers taken from it, which are good only while that Module is open. A library is
 * handed out only when every export was found.
 */
#include "plugin_library.h"

#include <filesystem>
#include <system_error>

#include "utf8_path.h"

namespace cabguard::host {
namespace {

template <typename Fn>
void resolve(const Module& module, const char* name, Fn& slot, std::string& missing) {
  void* symbol = module.find(name);
  if (symbol == nullptr) {
    // Missing names are gathered instead of stopping at the first, so one message lists them all,
    // as in "Load, KeyUp".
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
  // "dir" and "dir/" lead to the same path. An empty directory gets no separator, which would turn
  // the bare file name into a path from the root.
  if (!path.empty() && path.back() != '/' && path.back() != detail::kSeparator) {
    path += detail::kSeparator;
  }
  return path + detail::kPluginFileName;
}

std::string defaultPluginDirectory() {
  namespace fs = std::filesystem;
  const std::string self = detail::executablePath();
  if (self.empty()) return {};
  const fs::path beside = pathFromUtf8(self).parent_path();
  std::error_code ec;
  // The folder of the executable comes first, then src beside that folder: for /b/tools/x these
  // are /b/tools and /b/src. If neither holds the library the first is returned anyway, so a later
  // load error names a sensible place.
  for (const fs::path& dir : {beside, beside.parent_path() / "src"}) {
    if (fs::is_regular_file(dir / detail::kPluginFileName, ec)) return utf8Of(dir);
  }
  return utf8Of(beside);
}

std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& directory,
                                                   std::string& error) {
  return openFile(pluginPath(directory), error);
}

std::unique_ptr<Module> Module::open(const std::string& path, std::string& error) {
  std::unique_ptr<Module> module(new Module());
  std::string why;
  module->handle_ = detail::openNative(path, why);
  if (module->handle_ == nullptr) {
    error = "cannot load " + path + ": " + why;
    return nullptr;
  }
  return module;
}

Module::~Module() {
  close();
}

void* Module::find(const char* name) const {
  return handle_ == nullptr ? nullptr : detail::findNative(handle_, name);
}

bool Module::close() {
  if (handle_ == nullptr) return true;
  const bool closed = detail::closeNative(handle_);
  // Cleared even if closing failed, so the destructor does not close the handle a second time.
  // From then on find returns null and close returns true.
  handle_ = nullptr;
  return closed;
}

std::unique_ptr<PluginLibrary> PluginLibrary::openFile(const std::string& path,
                                                       std::string& error) {
  std::unique_ptr<PluginLibrary> library(new PluginLibrary());
  library->path_ = path;
  library->module_ = Module::open(path, error);
  if (library->module_ == nullptr) return nullptr;
  const Module& m = *library->module_;
  PluginExports& e = library->exports_;
  // Stays empty only if all the lookups below succeed. A slot whose name is not found is left
  // untouched, but such a library never reaches a caller.
  std::string missing;
  resolve(m, "Load", e.load, missing);
  resolve(m, "Dispose", e.dispose, missing);
  resolve(m, "GetPluginVersion", e.getPluginVersion, missing);
  resolve(m, "SetVehicleSpec", e.setVehicleSpec, missing);
  resolve(m, "Initialize", e.initialize, missing);
  resolve(m, "Elapse", e.elapse, missing);
  resolve(m, "SetPower", e.setPower, missing);
  resolve(m, "SetBrake", e.setBrake, missing);
  resolve(m, "SetReverser", e.setReverser, missing);
  resolve(m, "KeyDown", e.keyDown, missing);
  resolve(m, "KeyUp", e.keyUp, missing);
  resolve(m, "HornBlow", e.hornBlow, missing);
  resolve(m, "DoorOpen", e.doorOpen, missing);
  resolve(m, "DoorClose", e.doorClose, missing);
  resolve(m, "SetSignal", e.setSignal, missing);
  resolve(m, "SetBeaconData", e.setBeaconData, missing);
  if (!missing.empty()) {
    error = library->path_ + " does not export " + missing;
    return nullptr;  // the module unloads it
  }
  return library;
}

}  // namespace cabguard::host

namespace cabguard::host {

std::string PluginLibrary::buildVersion() const {
  // Elapse serves as an address inside the loaded module. It cannot be null here, because openFile
  // refuses a library without it.
  return detail::moduleVersion(reinterpret_cast<const void*>(exports_.elapse), path_);
}

}  // namespace cabguard::host
