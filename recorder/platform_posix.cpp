// The recorder's platform layer for POSIX systems.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform.h"

namespace cabguard::rec::platform {
namespace {

// Owns its descriptor: whoever builds one hands the descriptor over and must not close it. A write
// either takes all the bytes or returns false with the reason kept for why().
class FdSink : public LogSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  ~FdSink() override { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  FdSink(const FdSink&) = delete;
  FdSink& operator=(const FdSink&) = delete;

  bool write(const char* data, std::size_t size) override {
    const std::size_t total = size;
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      // A signal arrived before anything was written; the same bytes are tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        why_ = n < 0 ? std::strerror(errno) : "nothing written";
        // Best effort: a part of a line is no use to a reader.
        if (ftruncate(fd_, static_cast<off_t>(end_)) == 0) {
          // ftruncate leaves the file offset where it was, so without this a later write would
          // start beyond the new end and leave a gap of zero bytes.
          static_cast<void>(lseek(fd_, static_cast<off_t>(end_), SEEK_SET));
        }
        return false;
      }
      // A write may take only part: of 100 bytes, 60 and then 40. size has counted down to zero by
      // the end, which is why total was kept for end_.
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    end_ += total;
    return true;
  }
  std::string why() const override { return why_; }

 private:
  int fd_;
  std::size_t end_ = 0;  // where the last whole write ended
  std::string why_;
};

// Initialized statically, so it is ready before any constructor runs, and it has no destructor, so
// onLibraryUnload can still take it. It is not recursive: a thread holding it must not enter
// another export.
pthread_mutex_t callLock = PTHREAD_MUTEX_INITIALIZER;

}  // namespace

std::string ownDirectory() {
  Dl_info info{};
  // Any address inside this library names its file.
  if (dladdr(reinterpret_cast<void*>(&ownDirectory), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  char resolved[PATH_MAX];
  // Links are followed, so the folder is that of the real file. For /opt/rec/a.so the last slash
  // is at 8, and 9 characters give /opt/rec/.
  if (realpath(info.dli_fname, resolved) == nullptr) return {};
  const char* slash = std::strrchr(resolved, '/');
  if (slash == nullptr) return {};
  return std::string(resolved, static_cast<std::size_t>(slash - resolved) + 1);
}

const char* defaultPluginName() {
  return "libcabguard.so";
}

bool makeDirectory(const std::string& path, std::string& why) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // Saved because the stat below may overwrite errno.
  const int error = errno;
  struct stat st {};
  // stat follows links, so a link to a folder counts as one.
  if (error == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  why = error == EEXIST ? "it is not a folder" : std::strerror(error);
  return false;
}

std::unique_ptr<LogSink> createNewFile(const std::string& path, bool& exists, std::string& why) {
  // O_EXCL makes the test for an existing file and the creation one step, so an existing log is
  // never opened or overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    exists = errno == EEXIST;
    why = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FdSink>(fd);
}

bool appendToFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  FdSink sink(fd);
  return sink.write(text.data(), text.size());
}

bool readSmallFile(const std::string& path, std::size_t maxSize, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Asked of the open descriptor, so the answer is about the very file that is read.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::size_t>(st.st_size) <= maxSize;
  text.clear();
  char buf[4096];
  while (ok) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    text.append(buf, static_cast<std::size_t>(n));
    // Checked again while reading, since the file may have grown after fstat. When the result is
    // false, text may hold a part of the file.
    ok = text.size() <= maxSize;
  }
  ::close(fd);
  return ok;
}

std::size_t pathUnits(const std::string& path) {
  return path.size();
}

std::string settingsFolderOf(const std::string& pluginPath) {
  // The plug-in resolves its own path before it takes the folder.
  char resolved[PATH_MAX];
  if (realpath(pluginPath.c_str(), resolved) == nullptr) return {};
  const char* slash = std::strrchr(resolved, '/');
  if (slash == nullptr) return {};
  return std::string(resolved, static_cast<std::size_t>(slash - resolved) + 1);
}

host::SettingsFileRecord readSettingsFile(const std::string& path) {
  host::SettingsFileRecord file;
  file.path = path;
  // Without O_NONBLOCK, opening a FIFO would wait for a writer while the export holds the call
  // lock; with it the open returns and fstat finds it not regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A file the plug-in cannot open gives it no settings, as a missing one.
    file.state = fd < 0 ? host::SettingsState::Missing : host::SettingsState::NotRegular;
    if (fd >= 0) ::close(fd);
    return file;
  }
  file.state = host::SettingsState::Regular;
  struct stat link {};
  // fstat describes the target, so only lstat on the path can tell that it is a link.
  file.link = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  std::string text;
  char buf[4096];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::string_view piece(buf, static_cast<std::size_t>(n));
    // Size and checksum grow with the bytes actually read, not st_size, so they agree with the
    // text. Past the limit both go on while the text stops growing.
    file.crc32 = host::crc32(piece, file.crc32);
    file.size += static_cast<std::size_t>(n);
    if (file.size <= host::kRecordedSettingsMax) text.append(piece);
  }
  ::close(fd);
  // A linked file is recorded without its text whatever its size, so a replay keeps the given file
  // in its place.
  if (file.size <= host::kRecordedSettingsMax && !file.link) file.text = std::move(text);
  return file;
}

LocalTime localTime() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // tm counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1.
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

void lockCalls() {
  pthread_mutex_lock(&callLock);
}
void unlockCalls() {
  pthread_mutex_unlock(&callLock);
}

}  // namespace cabguard::rec::platform

namespace {

// Runs at dlclose or at process exit. With true the recorder is stopped and deleted; if no export
// was ever called there is none, and nothing happens.
__attribute__((destructor)) void onLibraryUnload() {
  cabguard::rec::unloadRecorder(true);
}

}  // namespace
