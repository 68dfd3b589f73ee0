/*
 * Answers the same questions through the Windows API and runs a program to its end. runProgram()
 * builds a single command line with quoted(), hands the child inheritable handles for its input
 * and the log, and tracks its process id while it waits. findOnPath() looks only in the folders
 * PATH names and skips empty entries.
 */
#include <conio.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>

#include "platform.h"
#include "temporary.h"
#include "utf8_path.h"

namespace cabguard::sim::platform {
namespace fs = std::filesystem;
namespace {

// A command-line word as the C runtime of the started program splits it.
std::wstring quoted(const std::wstring& word) {
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Before a quote each backslash is doubled and one more escapes the quote, so one backslash
    // becomes three; before any other character they stay as they are.
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  // Doubled, or the last one would escape the closing quote and join this word to the next.
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

unsigned long currentProcessId() {
  return GetCurrentProcessId();
}

bool processRunning(unsigned long id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  DWORD code = 0;
  // A process that has ended can still be opened while someone holds a handle to it, so its exit
  // code decides. A failed query counts as running.
  const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

bool ownFolder(const fs::path& folder) {
  // The user's temporary folder is the user's own; a junction or a link in
  // it is never followed.
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool consoleIsOwn() {
  DWORD processes[2];
  // The call returns the full number of attached processes even when the array is too small, so
  // two entries are enough. A failure returns 0 and counts as not own.
  return GetConsoleProcessList(processes, 2) == 1;
}

void waitForKey() {
  _getch();
}

bool stderrIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

fs::path findOnPath(const std::string& name) {
  const wchar_t* path = _wgetenv(L"PATH");
  if (path == nullptr) return {};
  std::wstring dirs = path;
  std::size_t start = 0;
  // An end at the last character sets start to size + 1, which stops the loop; start equal to size
  // is just an empty last entry.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(L';', start);
    if (end == std::wstring::npos) end = dirs.size();
    std::wstring dir = dirs.substr(start, end - start);
    start = end + 1;
    // Quotes around an entry are not part of the folder's name.
    if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') {
      dir = dir.substr(1, dir.size() - 2);
    }
    // An empty folder would leave a bare file name, which is looked up in the current folder.
    if (dir.empty()) continue;
    std::error_code ec;
    const fs::path candidate = fs::path(dir) / (name + ".exe");
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

int runProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& log) {
  // TRUE makes the handles inheritable; without it the child could not use them as its standard
  // handles.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return -1;
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The program's own path comes first, as the started program expects in argv[0]. The string has
  // to be writable, since CreateProcessW may change the buffer it is given.
  std::wstring command = quoted(program.wstring());
  for (const std::string& a : args)
    command += L" " + quoted(host::pathFromUtf8(a).wstring());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process{};
  // The program is named by its full path, so nothing in the current folder
  // is started in its place.
  const BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  // The child has its own copies by now; these are closed whether or not it started.
  CloseHandle(out);
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (!started) return -1;
  trackChildProcess(static_cast<long>(process.dwProcessId));
  WaitForSingleObject(process.hProcess, INFINITE);
  // The process handle is still open here, so Windows cannot have given the tracked id to another
  // process.
  trackChildProcess(0);
  // Stays 1, a failure, when the exit code cannot be read.
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Codes above the int range turn negative: 0xC0000005, an access violation, gives -1073741819.
  return static_cast<int>(status);
}

}  // namespace cabguard::sim::platform
