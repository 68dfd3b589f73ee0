#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <random>
#include <system_error>
#include <vector>

#include "temporary.h"
#include "utf8_path.h"

namespace cabguard::sim {
namespace fs = std::filesystem;
namespace {

// Ctrl+C and closing the console call the handler on a thread of its own,
// so the table is guarded by a lock rather than kept signal-safe.
struct Tracked {
  fs::path path;
  bool folder;
};

SRWLOCK trackedLock = SRWLOCK_INIT;

class Hold {
 public:
  Hold() { AcquireSRWLockExclusive(&trackedLock); }
  ~Hold() { ReleaseSRWLockExclusive(&trackedLock); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
};
std::vector<Tracked> tracked;
std::atomic<long> childProcess{0};
bool handlerInstalled = false;
constexpr int kAttempts = 100;

void track(const fs::path& path, bool folder) {
  const Hold hold;
  tracked.push_back({path, folder});
}

bool inside(const fs::path& path, const fs::path& folder) {
  const std::wstring p = path.wstring();
  const std::wstring f = folder.wstring();
  return p.compare(0, f.size(), f) == 0 &&
         (p.size() == f.size() || p[f.size()] == L'\\' || p[f.size()] == L'/');
}

std::string randomTail() {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string tail(6, 'x');
  for (char& c : tail)
    c = kAlphabet[random() % (sizeof kAlphabet - 1)];
  return tail;
}

std::string lastError() {
  return std::system_category().message(static_cast<int>(GetLastError()));
}

BOOL WINAPI cleanUp(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  const long child = childProcess.load();
  if (child > 0) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(child));
    if (process != nullptr) {
      TerminateProcess(process, 1);
      WaitForSingleObject(process, 2000);
      CloseHandle(process);
    }
  }
  const Hold hold;
  // Files first, so that the folders are empty when their turn comes. A file
  // still open goes when it is closed, at the latest as the process ends; the
  // loaded plug-in cannot go before the process ends.
  for (const Tracked& t : tracked) {
    if (!t.folder) DeleteFileW(t.path.c_str());
  }
  for (auto t = tracked.rbegin(); t != tracked.rend(); ++t) {
    if (t->folder) RemoveDirectoryW(t->path.c_str());
  }
  return FALSE;  // and the process ends as it would have
}

}  // namespace

std::FILE* createTemporaryFile(const fs::path& dir, const std::string& prefix, fs::path& created,
                               std::string& error) {
  const fs::path folder = dir.empty() ? fs::path(".") : dir;
  for (int i = 0; i < kAttempts; ++i) {
    const fs::path candidate = folder / (prefix + randomTail());
    // Sharing deletion lets an interruption remove the file while it is open.
    HANDLE h = CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      error = lastError();
      return nullptr;
    }
    track(candidate, false);
    created = candidate;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (file == nullptr) {
      error = "cannot open the temporary file";
      if (fd >= 0) {
        _close(fd);
      } else {
        CloseHandle(h);
      }
      removeTemporary(created);
    }
    return file;
  }
  error = "no free temporary name";
  return nullptr;
}

bool createTemporaryFolder(const std::string& prefix, fs::path& created, std::string& error) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) {
    error = "cannot find the temporary folder: " + ec.message();
    return false;
  }
  // The user's temporary folder is the user's own, so a folder made in it
  // is as private as its parent.
  for (int i = 0; i < kAttempts; ++i) {
    const fs::path candidate = base / (prefix + randomTail());
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      track(candidate, true);
      created = candidate;
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  error = "cannot create a temporary folder in " + host::utf8Of(base) + ": " + lastError();
  return false;
}

bool trackTemporary(const fs::path& file) {
  track(file, false);
  return true;
}

void untrackTemporary(const fs::path& path) {
  const Hold hold;
  std::erase_if(tracked, [&](const Tracked& t) { return t.path == path; });
}

void removeTemporary(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  const Hold hold;
  std::erase_if(tracked, [&](const Tracked& t) { return inside(t.path, path); });
}

void trackChildProcess(long id) {
  childProcess.store(id);
}

void installInterruptCleanup() {
  if (handlerInstalled) return;
  handlerInstalled = true;
  SetConsoleCtrlHandler(cleanUp, TRUE);
}

// A new file takes the permissions its folder gives every new file, as with
// any program that writes one; there are no mode bits to carry over.
bool adoptTargetAttributes(const fs::path&, const fs::path&, std::string&) {
  return true;
}

}  // namespace cabguard::sim
