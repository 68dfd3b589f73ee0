/*
 * Builds a temporary folder holding a copy of a plug-in library and its settings files, loads the
 * library from there and removes everything at the end. Each file is announced to the tracking
 * functions before it is made, so an interrupted tool knows of it. Creation stops at the first
 * failure, and the destructor then clears away whatever was already laid in.
 */
#include "plugin_folder.h"

#include <fstream>
#include <system_error>

#include "utf8_path.h"

namespace cabguard::host {
namespace fs = std::filesystem;

namespace {

bool copyInto(const fs::path& from, const fs::path& to, const TemporaryTracking& tracking,
              std::string& error) {
  std::error_code ec;
  // A folder or other special file fails here too, with the same message as a missing one.
  if (!fs::is_regular_file(from, ec)) {
    error = utf8Of(from) + ": no such file";
    return false;
  }
  if (!tracking.track(to)) {
    error = "cannot copy " + utf8Of(from) + ": too many temporary files";
    return false;
  }
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = "cannot copy " + utf8Of(from) + ": " + ec.message();
    return false;
  }
  return true;
}

bool writeInto(const std::string& text, const fs::path& to, const TemporaryTracking& tracking,
               std::string& error) {
  if (!tracking.track(to)) {
    error = "cannot write " + utf8Of(to) + ": too many temporary files";
    return false;
  }
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so a write that fails only then, as on a full disk, still shows in
  // the test below.
  out.close();
  if (!out) {
    error = "cannot write " + utf8Of(to);
    return false;
  }
  return true;
}

// The loader's messages name the private copy; the user knows the file
// they gave.
std::string namingTheOriginal(std::string message, const std::string& copy,
                              const std::string& original) {
  // The search goes on behind the inserted name, so an original path that itself contains the
  // copy's path is not replaced again without end.
  for (std::size_t at = message.find(copy); at != std::string::npos;
       at = message.find(copy, at + original.size())) {
    message.replace(at, copy.size(), original);
  }
  return message;
}

bool createInSystemTemporaries(const std::string& prefix, fs::path& created, std::string& error) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) {
    error = "cannot find the temporary folder: " + ec.message();
    return false;
  }
  return detail::createPrivateFolder(base, prefix, created, error);
}

bool trackNothing(const fs::path&) {
  return true;
}

void removeAll(const fs::path& folder) {
  std::error_code ec;
  // The error_code form reports a failure without throwing, which matters because the destructor
  // of PluginFolder calls this. What cannot be removed is left behind silently.
  fs::remove_all(folder, ec);
}

}  // namespace

TemporaryTracking untrackedTemporaries() {
  return TemporaryTracking{createInSystemTemporaries, trackNothing, removeAll};
}

std::unique_ptr<PluginFolder> PluginFolder::create(const PluginSetup& setup, std::string& error,
                                                   const std::string& prefix,
                                                   TemporaryTracking tracking) {
  std::unique_ptr<PluginFolder> folder(new PluginFolder());
  // Set before anything is created, because every early return below runs the destructor, which
  // removes the folder through tracking_.
  folder->tracking_ = tracking;
  if (!tracking.createFolder(prefix, folder->path_, error)) return nullptr;
  const fs::path& dir = folder->path_;
  const fs::path library = dir / pluginFileName();
  if (!copyInto(setup.library, library, tracking, error)) return nullptr;
  if (setup.zemka && !copyInto(*setup.zemka, dir / "ZEMKA.ini", tracking, error)) return nullptr;
  if (setup.tovrik && !copyInto(*setup.tovrik, dir / "TOVRIK.ini", tracking, error)) {
    return nullptr;
  }
  // Written after the copies and truncating, so if both a path and a text are given the text is
  // what remains. The path must still name a file that can be copied.
  if (setup.zemkaText && !writeInto(*setup.zemkaText, dir / "ZEMKA.ini", tracking, error)) {
    return nullptr;
  }
  if (setup.tovrikText && !writeInto(*setup.tovrikText, dir / "TOVRIK.ini", tracking, error)) {
    return nullptr;
  }
  folder->library_ = PluginLibrary::open(utf8Of(dir), error);
  if (folder->library_ == nullptr) {
    error = namingTheOriginal(error, utf8Of(library), utf8Of(setup.library));
    return nullptr;
  }
  return folder;
}

bool PluginFolder::setFile(const std::string& name, const std::optional<std::string>& contents,
                           std::string& error) const {
  const fs::path file = path_ / name;
  // An empty string writes an empty file; only a missing value removes it. Removing a file that is
  // not there counts as success, since fs::remove reports no error for it.
  if (contents) return writeInto(*contents, file, tracking_, error);
  std::error_code ec;
  fs::remove(file, ec);
  if (ec) {
    error = "cannot remove " + utf8Of(file) + ": " + ec.message();
    return false;
  }
  return true;
}

PluginFolder::~PluginFolder() {
  // Windows does not delete a library that is still loaded. References from exports() end here as
  // well.
  library_.reset();  // unload before the file goes
  if (!path_.empty()) tracking_.remove(path_);
}

}  // namespace cabguard::host
