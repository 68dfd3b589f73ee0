// Loads the plug-in library from a directory and resolves its sixteen
// exports by their plain names. Tools, benchmarks and the library tests reach
// the plug-in only through these pointers, never by linking the core.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "plugin/exports.h"

namespace cabguard::host {

// The sixteen entry points, all non-null once loaded.
struct PluginExports {
  LoadFn load = nullptr;
  DisposeFn dispose = nullptr;
  GetPluginVersionFn getPluginVersion = nullptr;
  SetVehicleSpecFn setVehicleSpec = nullptr;
  InitializeFn initialize = nullptr;
  ElapseFn elapse = nullptr;
  SetIntFn setPower = nullptr;
  SetIntFn setBrake = nullptr;
  SetIntFn setReverser = nullptr;
  SetIntFn keyDown = nullptr;
  SetIntFn keyUp = nullptr;
  SetIntFn hornBlow = nullptr;
  DoorFn doorOpen = nullptr;
  DoorFn doorClose = nullptr;
  SetIntFn setSignal = nullptr;
  SetBeaconDataFn setBeaconData = nullptr;
};

// File name of the plug-in on this platform: "libcabguard.so" or
// "cabguard.dll".
const char* pluginFileName();

// The path of the plug-in inside directory, with a separator added when the
// directory does not end in one.
std::string pluginPath(const std::string& directory);

// The folder a tool loads the plug-in from when it is given none, found from
// the tool's own file: its own folder, where a release keeps the plug-in
// beside the tools; failing that, in a build folder, src/ beside the tool's
// folder. Empty when the tool's own path cannot be found.
std::string defaultPluginDirectory();

// One shared library loaded by path, its symbols found by name; unloaded when
// destroyed. For what looks past the sixteen exports: another library, or a
// name that must not be exported.
class Module {
 public:
  // Null (with error: the file and why) when the system cannot load it.
  static std::unique_ptr<Module> open(const std::string& path, std::string& error);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // The address of the exported symbol; null when there is none.
  void* find(const char* name) const;
  // Unloads now; false when the system refuses. Nothing is found afterwards.
  bool close();

 private:
  Module() = default;
  void* handle_ = nullptr;
};

// One loaded plug-in library; unloads it when destroyed. The operating system
// shares one copy per process, so two instances of the same file share the
// plug-in's state.
class PluginLibrary {
 public:
  // Loads <directory>/<pluginFileName()>. On failure returns null and sets
  // error: the library that could not be loaded and why, or the names of the
  // exports that are missing.
  static std::unique_ptr<PluginLibrary> open(const std::string& directory, std::string& error);
  // The same for the library file at path, whatever its name.
  static std::unique_ptr<PluginLibrary> openFile(const std::string& path, std::string& error);

  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  const PluginExports& exports() const { return exports_; }
  const std::string& path() const { return path_; }
  // The library itself, for names beyond the sixteen.
  Module& module() const { return *module_; }
  // The build version the loaded file carries (the DLL's version resource,
  // the shared library's version note); empty when it carries none.
  std::string buildVersion() const;

 private:
  PluginLibrary() = default;

  std::unique_ptr<Module> module_;
  std::string path_;
  PluginExports exports_;
};

namespace detail {
// One implementation per platform.
void* openNative(const std::string& path, std::string& error);
void* findNative(void* handle, const char* name);
bool closeNative(void* handle);  // false when refused
std::string executablePath();    // empty when unknown
// A new private folder in base, prefix plus a random tail; false (with
// error) when it cannot be made.
bool createPrivateFolder(const std::filesystem::path& base, const std::string& prefix,
                         std::filesystem::path& created, std::string& error);
// The version text of the loaded module that holds address; empty if none.
std::string moduleVersion(const void* address, const std::string& path);
extern const char* const kPluginFileName;
extern const char kSeparator;
}  // namespace detail

}  // namespace cabguard::host
