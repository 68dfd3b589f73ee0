// Settings files on POSIX systems. Opening a FIFO for reading waits for a
// writer and reading a device may never end, so the file's kind is checked
// before it is opened, and again on the opened descriptor (the name may have
// been replaced in between).
#include "plugin/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "settings/profile_file.h"

namespace cabguard::platform {

bool loadRegularFile(const char* path, std::string& contents) {
  contents.clear();
  struct stat info {};
  if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Non-blocking, so that a FIFO put there after the check still cannot hold
  // the open; no controlling terminal from a device.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  char chunk[16384];
  while (contents.size() < kMaxProfileBytes) {
    const std::size_t want = std::min(sizeof chunk, kMaxProfileBytes - contents.size());
    const ssize_t got = ::read(fd, chunk, want);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // end of file, or an error: what was read counts
    contents.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

}  // namespace cabguard::platform
