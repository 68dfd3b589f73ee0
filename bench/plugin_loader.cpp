/*
 * Loads shared libraries with dlopen and turns exported names into typed function pointers; a
 * failed load or lookup throws. The plug-in runs from a copy in a temporary folder, which also
 * takes the settings files and is deleted with the object. The floor library is opened in place.
 */
#include "plugin_loader.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace cabguard::bench {
namespace {

template <typename Fn>
void resolve(void* handle, const char* name, Fn& fn) {
  // dlsym matches the name alone; the type of the field passed as fn decides how the symbol is
  // called.
  void* sym = dlsym(handle, name);
  if (sym == nullptr) throw std::runtime_error(std::string("missing export ") + name);
  fn = reinterpret_cast<Fn>(sym);
}

}  // namespace

LoadedPlugin::LoadedPlugin(const std::string& soPath) {
  std::string templ = (std::filesystem::temp_directory_path() / "cabguard-bench-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so templ names the real folder only after this call.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = templ;
  const std::filesystem::path lib = dir_ / "libcabguard.so";
  std::filesystem::copy_file(soPath, lib);
  // RTLD_NOW binds functions here, so no lazy lookup falls into a measured call.
  handle_ = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(dlerror());
  resolve(handle_, "SetVehicleSpec", api_.setVehicleSpec);
  resolve(handle_, "Initialize", api_.initialize);
  resolve(handle_, "Elapse", api_.elapse);
  resolve(handle_, "SetPower", api_.setPower);
  resolve(handle_, "SetBrake", api_.setBrake);
  resolve(handle_, "SetReverser", api_.setReverser);
  resolve(handle_, "KeyDown", api_.keyDown);
  resolve(handle_, "KeyUp", api_.keyUp);
  resolve(handle_, "SetSignal", api_.setSignal);
  resolve(handle_, "SetBeaconData", api_.setBeaconData);
}

LoadedPlugin::~LoadedPlugin() {
  if (handle_ != nullptr) dlclose(handle_);
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void LoadedPlugin::writeSettings(const std::string& name, const std::string& contents) const {
  if (contents.empty()) {
    std::error_code ec;
    std::filesystem::remove(dir_ / name, ec);
    return;
  }
  std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
  out << contents;
}

host::ElapseFn loadFloor(const std::string& soPath) {
  // Kept loaded for the life of the process.
  void* handle = dlopen(soPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw std::runtime_error(dlerror());
  host::ElapseFn fn = nullptr;
  resolve(handle, "FloorElapse", fn);
  return fn;
}

}  // namespace cabguard::bench
