/*
 * Loads, searches and unloads a shared library through the dynamic linker, and finds the running
 * executable's path and the version text a loaded module carries. That text is read from the
 * module as mapped in memory: moduleVersion turns an address into a load base, and searchNotes
 * then walks the note segments of the module at that base.
 */
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "plugin_library.h"

namespace cabguard::host::detail {

const char* const kPluginFileName = "libcabguard.so";
const char kSeparator = '/';

void* openNative(const std::string& path, std::string& error) {
  // RTLD_NOW makes an unresolved symbol fail here, where dlerror can explain it, instead of at a
  // later call; RTLD_LOCAL keeps the symbols out of the lookups of libraries loaded afterwards.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : "unknown error";
  }
  return handle;
}

void* findNative(void* handle, const char* name) {
  return dlsym(handle, name);
}

bool closeNative(void* handle) {
  return dlclose(handle) == 0;
}

std::string executablePath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

bool createPrivateFolder(const std::filesystem::path& base, const std::string& prefix,
                         std::filesystem::path& created, std::string& error) {
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot create a temporary folder in " + base.string() + ": " + std::strerror(errno);
    return false;
  }
  created = pattern;
  return true;
}

namespace {

struct NoteSearch {
  const void* base;
  std::string version;
};

// Called by dl_iterate_phdr for one module at a time: 0 moves on to the next, 1 ends the search,
// even when the matching module has no such note.
int searchNotes(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<NoteSearch*>(data);
  if (reinterpret_cast<const void*>(info->dlpi_addr) != search->base) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_NOTE) continue;
    const char* at = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
    const char* const end = at + ph.p_memsz;
    while (at + sizeof(ElfW(Nhdr)) <= end) {
      ElfW(Nhdr) note;
      std::memcpy(&note, at, sizeof note);
      const char* name = at + sizeof note;
      // Name and descriptor are each padded to four bytes: "cabguard" with its zero is 9 bytes and
      // takes 12.
      const char* desc = name + ((note.n_namesz + 3) & ~3u);
      const char* next = desc + ((note.n_descsz + 3) & ~3u);
      if (next > end || next <= at) break;
      if (note.n_type == 1 && note.n_namesz == 9 && std::memcmp(name, "cabguard", 9) == 0) {
        search->version.assign(desc, strnlen(desc, note.n_descsz));
        return 1;
      }
      at = next;
    }
  }
  return 1;
}

}  // namespace

std::string moduleVersion(const void* address, const std::string&) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0) return {};
  NoteSearch search{info.dli_fbase, {}};
  dl_iterate_phdr(searchNotes, &search);
  return search.version;
}

}  // namespace cabguard::host::detail
