/*
 * Answers questions about the terminal, processes and folders through POSIX calls, and runs a
 * program to its end. findOnPath() gives a path that runProgram() can start; runProgram() sends
 * the output to the log and keeps the child tracked until it has been waited for.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "platform.h"
#include "temporary.h"

namespace cabguard::sim::platform {
namespace fs = std::filesystem;

bool stderrIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}

unsigned long currentProcessId() {
  return static_cast<unsigned long>(getpid());
}

bool processRunning(unsigned long id) {
  const auto pid = static_cast<pid_t>(id);
  // kill() takes 0 and negative ids for process groups, and an id that does not survive the
  // conversion names some other process. Neither can be told, so both count as running.
  if (pid <= 0 || static_cast<unsigned long>(pid) != id) return true;
  // Signal 0 only tests. EPERM means the process exists but belongs to someone else.
  return kill(pid, 0) == 0 || errno != ESRCH;
}

bool ownFolder(const fs::path& folder) {
  struct stat st {};
  // lstat() does not follow a link, so a link to a folder fails the S_ISDIR test.
  return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

// A terminal has no window of the program's own to close.
bool consoleIsOwn() {
  return false;
}

void waitForKey() {}

fs::path findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::istringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;  // an empty entry means the current folder
    const fs::path candidate = fs::path(dir) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

int runProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries these out in the order added: output 1 must be open on the log before 2 is
  // made a copy of it.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), args.begin(), args.end());
  // Points into the strings of words, which must not change from here until the spawn.
  std::vector<char*> argv;
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  trackChildProcess(pid);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal handled here can interrupt the wait; the child still runs, so the wait is taken up
    // again.
    if (errno != EINTR) {
      trackChildProcess(0);
      return -1;
    }
  }
  trackChildProcess(0);
  // A program ended by signal 9 gives 137, as in a shell.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace cabguard::sim::platform
