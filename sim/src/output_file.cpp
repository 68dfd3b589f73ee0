/*
 * Checks where a run may write and puts its finished files in place. OutputPlan compares each new
 * target with the inputs and outputs noted so far, so the inputs have to be added first.
 * OutputFile writes to a temporary file beside the target; commit() closes it, checks the target
 * again, carries over its attributes and renames. Without a successful commit() the destructor
 * removes the temporary file and the target keeps its old content.
 */
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "temporary.h"
#include "utf8_path.h"

namespace cabguard::sim {
namespace fs = std::filesystem;
namespace {

// The same file, whether named twice alike, through another spelling, or by
// a hard link or a symbolic link to it.
bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // Settles files that exist, hard links included. Two names not yet on disk cannot be compared
  // this way and go on to the path comparison.
  if (fs::equivalent(a, b, ec)) return true;
  // Resolves the part of the path that exists and normalizes the rest, so out/a.csv and
  // out/../out/a.csv come out equal before either file is made.
  const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
  if (ec) return false;
  const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return !ec && ca == cb;
}

}  // namespace

std::string unsuitableTarget(const fs::path& target) {
  std::error_code ec;
  // Does not follow a link: the later rename would replace the link itself, not the file it points
  // to.
  const fs::file_status st = fs::symlink_status(target, ec);
  switch (st.type()) {
    case fs::file_type::not_found:
      break;
    case fs::file_type::regular:
      return {};
    case fs::file_type::directory:
      return "it is a folder";
    case fs::file_type::symlink:
      return "it is a symbolic link (name the file it points to)";
    case fs::file_type::block:
    case fs::file_type::character:
      return "it is a device, not a regular file";
    case fs::file_type::fifo:
      return "it is a FIFO, not a regular file";
    case fs::file_type::socket:
      return "it is a socket, not a regular file";
    default:
      // The type could not be found out, for instance for lack of permission, so the system's
      // reason is given.
      if (ec) return ec.message();
      return "it is not a regular file";
  }
  fs::path dir = target.parent_path();
  // A bare name such as trace.csv has no parent path and lies in the current folder.
  if (dir.empty()) dir = ".";
  if (!fs::is_directory(dir, ec)) return "there is no folder " + host::utf8Of(dir);
  if (target.filename().empty()) return "it names a folder, not a file";
  return {};
}

void OutputPlan::addInput(const fs::path& file, std::string role) {
  inputs_.push_back({file, std::move(role)});
}

// A refused target is not noted, so later outputs are not compared with it.
std::string OutputPlan::addOutput(const fs::path& target, std::string role) {
  std::string why = unsuitableTarget(target);
  if (why.empty()) {
    for (const Entry& in : inputs_) {
      if (sameFile(target, in.path)) {
        why = "it is " + in.role + ", an input of this run";
        break;
      }
    }
  }
  if (why.empty()) {
    for (const Entry& out : outputs_) {
      if (sameFile(target, out.path)) {
        why = "it is also " + out.role + " of this run";
        break;
      }
    }
  }
  if (!why.empty()) return "cannot write " + role + " to " + host::utf8Of(target) + ": " + why;
  outputs_.push_back({target, std::move(role)});
  return {};
}

OutputFile::OutputFile(fs::path target) : target_(std::move(target)) {
  // In the target's own folder, so that the rename in commit() stays within one file system. For
  // trace.csv the name begins with .trace.csv.partial-.
  file_ = createTemporaryFile(target_.parent_path(),
                              "." + host::utf8Of(target_.filename()) + ".partial-", temp_, error_);
  if (file_ == nullptr) error_ = "cannot write " + host::utf8Of(target_) + ": " + error_;
}

OutputFile::~OutputFile() {
  // Closed before it is removed, as Windows does not normally delete a file that is still open.
  if (file_ != nullptr && !closed_) std::fclose(file_);
  if (!temp_.empty() && !committed_) removeTemporary(temp_);
}

bool OutputFile::close() {
  if (file_ == nullptr) return false;
  // A repeated call gives the first result again, so commit() may follow an explicit close().
  if (closed_) return error_.empty();
  closed_ = true;
  // Read before fclose() ends the stream. An earlier failed write counts even when the closing
  // itself succeeds.
  const bool failed = std::ferror(file_) != 0;
  if (std::fclose(file_) != 0 || failed) {
    error_ = "cannot write " + host::utf8Of(target_) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool OutputFile::commit() {
  if (!close()) return false;
  // Checked again: the target may have changed while the run went on.
  const std::string why = unsuitableTarget(target_);
  if (!why.empty()) {
    error_ = "cannot write " + host::utf8Of(target_) + ": " + why;
    return false;
  }
  // Done before the rename, so the target never appears with the temporary file's own permissions.
  if (!adoptTargetAttributes(temp_, target_, error_)) return false;
  std::error_code ec;
  fs::rename(temp_, target_, ec);
  if (ec) {
    error_ = "cannot write " + host::utf8Of(target_) + ": " + ec.message();
    return false;
  }
  // Only after the rename; on any failure above, the file stays tracked and the destructor still
  // removes it.
  untrackTemporary(temp_);
  committed_ = true;
  return true;
}

bool outputFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  // Looks at the name itself, so a link that leads nowhere counts as taken.
  if (std::filesystem::exists(std::filesystem::symlink_status(folder, ec))) {
    error = host::utf8Of(folder) + ": not a folder";
    return false;
  }
  if (!std::filesystem::create_directories(folder, ec) &&
      !std::filesystem::is_directory(folder, ec)) {
    error = host::utf8Of(folder) + ": cannot make the folder: " + ec.message();
    return false;
  }
  return true;
}

}  // namespace cabguard::sim
