/*
 * Finds leftover temporary folders by reading the process id back out of their names, and deletes
 * those whose process is gone. The name is checked first, then the process, then the owner.
 * Deleting waits for a second pass, so the directory isn't changed while it is being walked.
 */
#include "abandoned_folders.h"

#include <system_error>
#include <vector>

#include "platform.h"

namespace cabguard::sim {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kTail = 6;         // the random tail of every temporary name
constexpr std::size_t kMostDigits = 10;  // a 32-bit process id

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isTailLetter(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string ownFolderPrefix(const std::string& tool) {
  return tool + "-" + std::to_string(platform::currentProcessId()) + "-";
}

// With tool "t", "t-1234-aB3xYz" gives 1234, while "t-0123-aB3xYz" and "t-1234-aB3" give none.
// std::to_string writes no leading zero, so such a name isn't one of ours.
std::optional<unsigned long> folderProcessId(const std::string& name, const std::string& tool) {
  const std::string head = tool + "-";
  if (name.rfind(head, 0) != 0) return std::nullopt;
  std::size_t at = head.size();
  const std::size_t digits = at;
  while (at < name.size() && isDigit(name[at]))
    ++at;
  if (at == digits || at - digits > kMostDigits || name[digits] == '0') return std::nullopt;
  if (at >= name.size() || name[at] != '-' || name.size() - at - 1 != kTail) return std::nullopt;
  for (std::size_t i = at + 1; i < name.size(); ++i) {
    if (!isTailLetter(name[i])) return std::nullopt;
  }
  return std::stoul(name.substr(digits, at - digits));
}

int removeAbandonedFolders(const fs::path& base, const std::string& tool) {
  std::error_code ec;
  std::vector<fs::path> abandoned;
  // A base that can't be opened sets ec, so the loop ends and the result is 0.
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& folder = it->path();
    const auto id = folderProcessId(folder.filename().string(), tool);
    if (!id || *id == platform::currentProcessId() || platform::processRunning(*id)) continue;
    if (platform::ownFolder(folder)) abandoned.push_back(folder);
  }
  // Only a folder removed without an error counts; one that vanished in the meantime adds nothing.
  int removed = 0;
  for (const fs::path& folder : abandoned) {
    // remove_all takes links inside as links, never what they point to.
    if (fs::remove_all(folder, ec) > 0 && !ec) ++removed;
  }
  return removed;
}

}  // namespace cabguard::sim
