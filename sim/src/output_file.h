// An output written beside its final name and put in place only when the
// whole run has succeeded, so a failed run leaves nothing that looks like a
// result.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace cabguard::sim {

class OutputFile {
 public:
  // Opens a temporary file in the target's folder; ok() tells whether that
  // worked, error() why not.
  explicit OutputFile(std::filesystem::path target);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool ok() const { return file_ != nullptr; }
  const std::string& error() const { return error_; }
  std::FILE* file() { return file_; }
  const std::filesystem::path& temporaryPath() const { return temp_; }
  const std::filesystem::path& target() const { return target_; }

  // Flushes and closes the file; false (with error()) when writing failed.
  bool close();
  // Renames the closed file to its target.
  bool commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::FILE* file_ = nullptr;
  bool closed_ = false;
  bool committed_ = false;
  std::string error_;
};

}  // namespace cabguard::sim
