// The recorder's platform layer for 32-bit Windows. Paths are UTF-8 inside
// the recorder and reach the system in their wide form, so that a vehicle
// folder named in any script holds the recorder, its log and its problem file.
#include <windows.h>

#include <string>

#include "platform.h"
#include "wide_win32.h"

namespace cabguard::rec::platform {
namespace {

using host::narrow;
using host::widen;

std::string errorText(DWORD error) {
  wchar_t text[256];
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, text, 256, nullptr);
  std::string s = narrow(text, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
    s.pop_back();
  return s.empty() ? "error " + std::to_string(error) : s;
}

// Owns the handle and closes it in the destructor, which ends the file's use in createNewFile's
// caller and in appendToFile alike.
class HandleSink : public LogSink {
 public:
  explicit HandleSink(HANDLE file) : file_(file) {}
  ~HandleSink() override { CloseHandle(file_); }
  HandleSink(const HandleSink&) = delete;
  HandleSink& operator=(const HandleSink&) = delete;

  // Goes on until the whole block is taken, and moves end_ only then, so that after a failure end_
  // still marks the end of the last complete write.
  bool write(const char* data, std::size_t size) override {
    const std::size_t total = size;
    while (size > 0) {
      DWORD n = 0;
      if (!WriteFile(file_, data, static_cast<DWORD>(size), &n, nullptr) || n == 0) {
        // Read first, because the calls that cut the file back set the last error themselves.
        why_ = errorText(GetLastError());
        // Best effort: a part of a line is no use to a reader.
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(end_);
        // SetEndOfFile cuts at the current file pointer, so the pointer has to be moved first; it
        // also stays there for the next write.
        if (SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) SetEndOfFile(file_);
        return false;
      }
      data += n;
      size -= n;
    }
    end_ += total;
    return true;
  }
  std::string why() const override { return why_; }

 private:
  HANDLE file_;
  std::size_t end_ = 0;  // where the last whole write ended
  std::string why_;
};

// Has no static initializer: DllMain sets it up at process attach, before an export can enter it.
CRITICAL_SECTION callLock;

}  // namespace

std::string ownDirectory() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&ownDirectory), &self)) {
    return {};
  }
  // A long path's prefix allows 32767 units.
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
  // A result that fills the whole buffer means the name was cut.
  if (n == 0 || n >= path.size()) return {};
  const std::string file = narrow(path.data(), n);
  const std::size_t sep = file.find_last_of("\\/");
  return sep == std::string::npos ? std::string() : file.substr(0, sep + 1);
}

const char* defaultPluginName() {
  return "cabguard.dll";
}

bool makeDirectory(const std::string& path, std::string& why) {
  const std::wstring wide = widen(path);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return true;
  }
  why = error == ERROR_ALREADY_EXISTS ? "it is not a folder" : errorText(error);
  return false;
}

std::unique_ptr<LogSink> createNewFile(const std::string& path, bool& exists, std::string& why) {
  const HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    why = errorText(error);
    return nullptr;
  }
  return std::make_unique<HandleSink>(file);
}

bool appendToFile(const std::string& path, const std::string& text) {
  const HANDLE file = CreateFileW(widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  HandleSink sink(file);
  return sink.write(text.data(), text.size());
}

bool readSmallFile(const std::string& path, std::size_t maxSize, std::string& text) {
  const HANDLE file =
      CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
            size.QuadPart >= 0 && static_cast<unsigned long long>(size.QuadPart) <= maxSize;
  text.clear();
  char buf[4096];
  while (ok) {
    DWORD n = 0;
    if (!ReadFile(file, buf, sizeof buf, &n, nullptr)) ok = false;
    if (!ok || n == 0) break;
    text.append(buf, n);
    ok = text.size() <= maxSize;
  }
  CloseHandle(file);
  return ok;
}

std::size_t pathUnits(const std::string& path) {
  // UTF-16 units, as the plug-in counts its path limit on Windows.
  const std::wstring wide = widen(path);
  return wide.empty() ? path.size() : wide.size();
}

std::string settingsFolderOf(const std::string& pluginPath) {
  // The plug-in takes the folder of its module's name, the path it was
  // loaded by.
  const std::size_t sep = pluginPath.find_last_of("\\/");
  return sep == std::string::npos ? std::string() : pluginPath.substr(0, sep + 1);
}

host::SettingsFileRecord readSettingsFile(const std::string& path) {
  host::SettingsFileRecord file;
  file.path = path;
  const std::wstring wide = widen(path);
  const HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK ||
      (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
    // A file the plug-in cannot open gives it no settings, as a missing one.
    const bool folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    file.state = h == INVALID_HANDLE_VALUE && !folder ? host::SettingsState::Missing
                                                      : host::SettingsState::NotRegular;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return file;
  }
  file.state = host::SettingsState::Regular;
  file.link =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  std::string text;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) {
    const std::string_view piece(buf, n);
    file.crc32 = host::crc32(piece, file.crc32);
    file.size += n;
    if (file.size <= host::kRecordedSettingsMax) text.append(piece);
  }
  CloseHandle(h);
  if (file.size <= host::kRecordedSettingsMax && !file.link) file.text = std::move(text);
  return file;
}

LocalTime localTime() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  // SYSTEMTIME already has the full year and months from 1, so nothing is added here, unlike with
  // the POSIX tm.
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

void lockCalls() {
  EnterCriticalSection(&callLock);
}
void unlockCalls() {
  LeaveCriticalSection(&callLock);
}

}  // namespace cabguard::rec::platform

// The loader's notifications. Nothing is loaded here (the loader's lock is
// held): the plug-in is loaded at the first call.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  // Thread notifications are turned off because only process attach and detach are handled here.
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    InitializeCriticalSection(&cabguard::rec::platform::callLock);
  } else if (reason == DLL_PROCESS_DETACH) {
    // With false the log is written out and closed, but the plug-in stays loaded and the Recorder
    // object is kept.
    cabguard::rec::unloadRecorder(false);
  }
  return TRUE;
}
