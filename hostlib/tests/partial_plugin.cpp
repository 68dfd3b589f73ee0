// A library named like the plug-in that exports only two of its functions,
// for the loader's missing-export error.
#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) void Load() {}
__attribute__((visibility("default"))) std::int32_t GetPluginVersion() {
  return 1;
}
}
