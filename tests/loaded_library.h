// A built plug-in library loaded with dlopen, its functions resolved by name,
// unloaded with the object. Copies of the library in different folders load
// as separate instances, each with its own state.
#pragma once

#include <dlfcn.h>

#include <string>

namespace cabguard::test {

class LoadedPlugin {
 public:
  explicit LoadedPlugin(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW)) {}
  ~LoadedPlugin() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  template <typename Fn>
  Fn get(const char* name) const {
    return reinterpret_cast<Fn>(dlsym(handle_, name));
  }

 private:
  void* handle_;
};

}  // namespace cabguard::test
