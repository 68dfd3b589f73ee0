#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <system_error>

#include "temporary.h"

namespace cabguard::sim {
namespace fs = std::filesystem;
namespace {

// The signal handler may only read plain memory and make async-signal-safe
// calls, so tracked paths live in a fixed table of fixed buffers. A run
// makes fewer than ten temporary files, and a batch or a sweep makes runs on
// up to 256 threads at once; the kinds are kept apart from the paths so
// that a search touches only them.
constexpr std::size_t kSlots = 4096;
constexpr std::size_t kPathBytes = 4096;

enum SlotKind : int { kFree = 0, kFile = 1, kFolder = 2 };

volatile std::sig_atomic_t slotKinds[kSlots] = {};
char slotPaths[kSlots][kPathBytes] = {};
// Runs on several threads track and untrack at once; the handler takes no
// lock and reads a slot's path only once its kind says it is in use.
std::mutex slotsLock;

volatile std::sig_atomic_t childProcess = 0;
std::atomic<bool> handlersInstalled{false};

// Blocks SIGINT and SIGTERM while a temporary is made and tracked, so that
// an interruption sees either nothing or a tracked file.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

bool track(const std::string& path, SlotKind kind) {
  if (path.size() + 1 > kPathBytes) return false;
  const std::lock_guard<std::mutex> lock(slotsLock);
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (slotKinds[i] != kFree) continue;
    std::memcpy(slotPaths[i], path.c_str(), path.size() + 1);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    slotKinds[i] = kind;
    return true;
  }
  return false;
}

bool inside(const char* path, const std::string& folder) {
  return std::strncmp(path, folder.c_str(), folder.size()) == 0 &&
         (path[folder.size()] == '/' || path[folder.size()] == '\0');
}

void untrackUnder(const std::string& path) {
  const std::lock_guard<std::mutex> lock(slotsLock);
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (slotKinds[i] != kFree && inside(slotPaths[i], path)) slotKinds[i] = kFree;
  }
}

extern "C" void cleanUpAndDie(int signal) {
  const auto child = static_cast<pid_t>(childProcess);
  if (child > 0) {
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
  }
  // Files first, so that the folders are empty when their turn comes.
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (slotKinds[i] == kFile) unlink(slotPaths[i]);
  }
  for (std::size_t i = kSlots; i-- > 0;) {
    if (slotKinds[i] == kFolder) rmdir(slotPaths[i]);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

std::FILE* createTemporaryFile(const fs::path& dir, const std::string& prefix, fs::path& created,
                               std::string& error) {
  std::string pattern = ((dir.empty() ? fs::path(".") : dir) / (prefix + "XXXXXX")).string();
  if (pattern.size() + 1 > kPathBytes) {
    error = std::strerror(ENAMETOOLONG);
    return nullptr;
  }
  int fd = -1;
  {
    SignalsHeld held;
    fd = mkstemp(pattern.data());
    if (fd < 0) {
      error = std::strerror(errno);
      return nullptr;
    }
    if (!track(pattern, kFile)) {
      ::close(fd);
      unlink(pattern.c_str());
      error = "too many temporary files";
      return nullptr;
    }
  }
  created = pattern;
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    ::close(fd);
    removeTemporary(created);
  }
  return file;
}

bool createTemporaryFolder(const std::string& prefix, fs::path& created, std::string& error) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) {
    error = "cannot find the temporary folder: " + ec.message();
    return false;
  }
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  SignalsHeld held;
  if (pattern.size() + 1 > kPathBytes || mkdtemp(pattern.data()) == nullptr) {
    error = "cannot create a temporary folder in " + base.string() + ": " + std::strerror(errno);
    return false;
  }
  if (!track(pattern, kFolder)) {
    rmdir(pattern.c_str());
    error = "cannot create a temporary folder: too many temporary files";
    return false;
  }
  created = pattern;
  return true;
}

bool trackTemporary(const fs::path& file) {
  return track(file.string(), kFile);
}

void untrackTemporary(const fs::path& path) {
  const std::string text = path.string();
  const std::lock_guard<std::mutex> lock(slotsLock);
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (slotKinds[i] != kFree && text == slotPaths[i]) slotKinds[i] = kFree;
  }
}

void removeTemporary(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  untrackUnder(path.string());
}

void trackChildProcess(long id) {
  childProcess = static_cast<std::sig_atomic_t>(id);
}

void installInterruptCleanup() {
  if (handlersInstalled.exchange(true)) return;
  std::signal(SIGINT, cleanUpAndDie);
  std::signal(SIGTERM, cleanUpAndDie);
}

bool adoptTargetAttributes(const fs::path& temporary, const fs::path& target, std::string& error) {
  struct stat replaced {};
  mode_t mode = 0;
  if (lstat(target.c_str(), &replaced) == 0) {
    mode = replaced.st_mode & 07777;
    // Root replacing someone's file keeps it theirs; anyone else cannot, and
    // the file is then theirs, as with any program that writes it anew.
    if (replaced.st_uid != geteuid() || replaced.st_gid != getegid()) {
      [[maybe_unused]] const int ignored =
          chown(temporary.c_str(), replaced.st_uid, replaced.st_gid);
    }
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (chmod(temporary.c_str(), mode) != 0) {
    error = "cannot write " + target.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace cabguard::sim
