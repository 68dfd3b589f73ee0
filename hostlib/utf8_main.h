// The program's arguments as UTF-8, whatever the system's code page. On
// Windows the program is entered at wmain (linked with -municode) and its wide
// arguments are converted here, at the edge; the console is set to show
// UTF-8. Elsewhere the arguments are passed on as they are.
//   CABGUARD_UTF8_MAIN(programMain)   with int programMain(int, char**)
#pragma once

#if defined(_WIN32)
#include <cwchar>
#include <string>
#include <vector>

#include "wide_win32.h"

namespace cabguard::host {

template <typename Main>
int utf8Main(int argc, wchar_t** wargv, Main programMain) {
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i)
    args.push_back(narrow(wargv[i], std::wcslen(wargv[i])));
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  return programMain(argc, argv.data());
}

}  // namespace cabguard::host

#define CABGUARD_UTF8_MAIN(programMain)                       \
  int wmain(int argc, wchar_t** argv) {                       \
    return cabguard::host::utf8Main(argc, argv, programMain); \
  }
#else
#define CABGUARD_UTF8_MAIN(programMain) \
  int main(int argc, char** argv) {     \
    return programMain(argc, argv);     \
  }
#endif
