#include "output_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace cabguard::sim {
namespace fs = std::filesystem;

OutputFile::OutputFile(fs::path target) : target_(std::move(target)) {
  fs::path dir = target_.parent_path();
  if (dir.empty()) dir = ".";
  std::string name = ".";
  name += target_.filename().string();
  name += ".partial-XXXXXX";
  std::string pattern = (dir / name).string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    error_ = "cannot write " + target_.string() + ": " + std::strerror(errno);
    return;
  }
  temp_ = pattern;
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    error_ = "cannot write " + target_.string() + ": " + std::strerror(errno);
    ::close(fd);
  }
}

OutputFile::~OutputFile() {
  if (file_ != nullptr && !closed_) std::fclose(file_);
  if (!temp_.empty() && !committed_) {
    std::error_code ec;
    fs::remove(temp_, ec);
  }
}

bool OutputFile::close() {
  if (file_ == nullptr) return false;
  if (closed_) return error_.empty();
  closed_ = true;
  const bool failed = std::ferror(file_) != 0;
  if (std::fclose(file_) != 0 || failed) {
    error_ = "cannot write " + target_.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool OutputFile::commit() {
  if (!close()) return false;
  std::error_code ec;
  fs::rename(temp_, target_, ec);
  if (ec) {
    error_ = "cannot write " + target_.string() + ": " + ec.message();
    return false;
  }
  // mkstemp makes the file private; a result is as readable as any other.
  fs::permissions(target_,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read,
                  ec);
  committed_ = true;
  return true;
}

}  // namespace cabguard::sim
