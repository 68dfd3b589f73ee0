// Outputs of a run. Every target is checked before the run starts (a new
// name or a regular file only, never one of the run's inputs, never two
// outputs on one file); each output is then written beside its final name
// and put in place only when the whole run has succeeded, so a failed or
// interrupted run leaves nothing that looks like a result and never touches
// what was there before.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace cabguard::sim {

// The files a run reads and the files it will write, checked together.
class OutputPlan {
 public:
  // role names the input in messages: "the scenario", "the plug-in library".
  void addInput(const std::filesystem::path& file, std::string role);
  // Adds an output (role: "the trace", ...) when it may be written; otherwise
  // returns why not, naming target as given.
  std::string addOutput(const std::filesystem::path& target, std::string role);

 private:
  struct Entry {
    std::filesystem::path path;
    std::string role;
  };
  std::vector<Entry> inputs_;
  std::vector<Entry> outputs_;
};

// Makes the --output-dir folder when it does not exist yet (with its
// parents, as an author expects of out/); false, with why in error, when it
// cannot be made or the name is taken by something that is not a folder.
bool outputFolder(const std::filesystem::path& folder, std::string& error);

// Why target cannot be replaced by an output ("it is a folder", ...), or
// empty when it is a regular file or does not exist yet.
std::string unsuitableTarget(const std::filesystem::path& target);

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
  // Puts the closed file in place of its target, with the permissions of the
  // file it replaces or, for a new one, those the user's umask gives.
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
