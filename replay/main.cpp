// cabguard-replay PLUGIN_DIR [LOG | -], --library PATH [LOG | -], or LOG
// alone: makes the calls of a call log on the plug-in in PLUGIN_DIR, at PATH
// (the library or its folder) or beside the replayer, and prints one line
// per Elapse and GetPluginVersion; with --check, compares them with the
// results lines of a recorded log instead.
// The same source builds the Linux and the Windows program; their outputs for
// one log are identical byte for byte.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "cabguard_version.h"
#include "call_executor.h"
#include "call_log.h"
#include "check.h"
#include "nearest_name.h"
#include "plugin_folder.h"
#include "plugin_library.h"
#include "settings_record.h"
#include "settings_replay.h"
#include "utf8_main.h"
#include "utf8_path.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// The emulator's statuses: 1 when writing the output failed, 2 for a bad
// command line or bad input (log, plug-in folder, library); --check adds 3.
constexpr int kExitFailure = 1;
// Has the same value as kCheckBadLog, so bad input gives one status with and without --check;
// nothing ties the two constants together, so change them together.
constexpr int kExitBadInput = 2;

// Goes to standard error after a command line error, but to standard output for --help.
const char* const kUsage =
    "usage: cabguard-replay [--check] [--settings-dir DIR] PLUGIN_DIR [LOG | -]\n"
    "       cabguard-replay [--check] [--settings-dir DIR] --library PATH [LOG | -]\n"
    "       cabguard-replay [--check] [--settings-dir DIR] LOG\n";
// Printed straight after kUsage, which is why it opens with an empty line.
const char* const kHelp =
    "\n"
    "Makes the calls of a call log (standard input without LOG, or with -) on\n"
    "the plug-in in PLUGIN_DIR, the folder holding the library and its settings\n"
    "files, and prints one line per Elapse (its handles and the elements it\n"
    "changed, as index=value) and GetPluginVersion. With a log\n"
    "alone, the plug-in beside cabguard-replay is loaded. The settings files a\n"
    "recorded log carries are laid beside a private copy of the plug-in before\n"
    "each Initialize; one line on standard error (with --check, the first line\n"
    "printed) says which settings were used.\n"
    "\n"
    "  --library PATH  the plug-in to load: the library file or its folder\n"
    "  --settings-dir DIR  take ZEMKA.ini and TOVRIK.ini from DIR at every\n"
    "                  Initialize instead of the ones the log recorded\n"
    "  --all-elements  print all 256 panel and 32 sound elements of every frame,\n"
    "                  each array filled with 1515870810 before it, instead of\n"
    "                  the elements the frame changed\n"
    "  --check         compare the outputs with the results lines of a recorded\n"
    "                  log, print the first frame that differs, and nothing else\n"
    "  -h, --help      print this help and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "Exit status, as cabguard-sim's:\n"
    "  0  success: the log was replayed; with --check, every recorded result agrees\n"
    "  1  could not finish: the output could not be written\n"
    "  2  bad input or usage: command line, log (a malformed line is named with its\n"
    "     number, and with --check a log without results lines), folder or library\n"
    "  3  FAIL: with --check, an output differs from the recording\n";

// Runs the log line by line and prints a line for each call that yields output. Stops at the first
// malformed line or failed settings change with kExitBadInput; the output of the calls before it
// has been printed by then.
int replay(const cabguard::host::PluginExports& exports, std::istream& in, const char* source,
           cabguard::host::SettingsReplay& settings, cabguard::host::OutputForm form) {
  cabguard::host::CallExecutor executor(exports, form);
  cabguard::host::SettingsRecordReader records;
  cabguard::host::Call call;
  std::string line;
  std::string error;
  long lineNumber = 0;
  // Captures by reference, so it reports the value lineNumber has when it is called. The flush
  // puts the output of earlier calls ahead of the message.
  const auto bad = [&](const std::string& why) {
    std::fflush(stdout);
    std::fprintf(stderr, "cabguard-replay: %s:%ld: %s\n", source, lineNumber, why.c_str());
    return kExitBadInput;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    // Settings records are gathered here until the next Initialize takes them; a line that is not
    // malformed still goes on to parseCallLine.
    if (records.read(line, error) == cabguard::host::SettingsLineKind::Malformed) return bad(error);
    switch (cabguard::host::parseCallLine(line, call, error)) {
      case cabguard::host::LineKind::Empty:
        continue;
      case cabguard::host::LineKind::Malformed:
        return bad(error);
      case cabguard::host::LineKind::Call:
        break;
    }
    // The settings must be laid before execute() makes the Initialize call. The order of the two
    // conditions matters too: records.take() must run for Initialize alone, or another call would
    // use up the records meant for it.
    if (call.kind == cabguard::host::CallKind::Initialize &&
        !settings.beforeInitialize(records.take(), error)) {
      return bad(error);
    }
    // True when the call left a line in output(); the line end is added here.
    if (executor.execute(call)) {
      const std::string& out = executor.output();
      std::fwrite(out.data(), 1, out.size(), stdout);
      std::fputc('\n', stdout);
    }
  }
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "cabguard-replay: cannot write the output\n");
    return kExitFailure;
  }
  // Sent to standard error so that standard output holds nothing but the replay's results.
  std::fprintf(stderr, "cabguard-replay: %s\n", settings.note().c_str());
  return 0;
}

}  // namespace

// Arguments are UTF-8 (see utf8_main.h); every path is made from them with
// pathFromUtf8, so a folder named in any script works on Windows too.
int replayMain(int argc, char** argv) {
  using cabguard::host::pathFromUtf8;
#if defined(_WIN32)
  // Lines end in "\n" on every platform, and a stray Ctrl-Z in a log is data.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  // Has to come before the first use of std::cin. Input is read here through std::cin and output
  // is written through C stdio, so the two libraries do not share a stream.
  std::ios::sync_with_stdio(false);
  std::vector<std::string> operands;
  std::string libraryOption;
  std::string settingsDir;
  bool check = false;
  bool allElements = false;
  bool onlyOperands = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" is an operand because it names standard input. After "--" a log whose name starts
    // with a dash can be given: "-- -run.log" yields the operand "-run.log".
    if (onlyOperands || arg == "-" || arg.empty() || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg == "--library" || arg.rfind("--library=", 0) == 0) {
      if (arg == "--library" && i + 1 == argc) {
        std::fprintf(stderr, "cabguard-replay: --library needs the plug-in's path\n%s", kUsage);
        return kExitBadInput;
      }
      // "--library=" is 10 characters long, so "--library=/opt/p" gives "/opt/p". In the two-word
      // form the next argument is taken whatever it looks like, and ++i keeps the loop from
      // reading it again. When the option is repeated, the last one counts.
      libraryOption = arg == "--library" ? argv[++i] : arg.substr(10);
    } else if (arg == "--settings-dir" || arg.rfind("--settings-dir=", 0) == 0) {
      if (arg == "--settings-dir" && i + 1 == argc) {
        std::fprintf(stderr, "cabguard-replay: --settings-dir needs a folder\n%s", kUsage);
        return kExitBadInput;
      }
      // Same two forms as above; "--settings-dir=" is 15 characters long.
      settingsDir = arg == "--settings-dir" ? argv[++i] : arg.substr(15);
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--all-elements") {
      allElements = true;
    } else if (arg == "--") {
      onlyOperands = true;
    } else if (arg == "--help" || arg == "-h") {
      // Acts as soon as it is met, so arguments after it are not looked at.
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("cabguard-replay %s\n", CABGUARD_VERSION_TEXT);
      return 0;
    } else {
      const std::string nearest = cabguard::host::nearestName(
          arg, {"--help", "--version", "--library", "--check", "--settings-dir", "--all-elements"});
      // The temporary string behind c_str() lives until the end of this whole statement, so the
      // pointer is still valid while fprintf reads it.
      std::fprintf(stderr, "cabguard-replay: unknown option '%s'%s\n%s", arg.c_str(),
                   nearest.empty() ? "" : (" (did you mean '" + nearest + "'?)").c_str(), kUsage);
      return kExitBadInput;
    }
  }
  // The plug-in: --library, PLUGIN_DIR before a log, or, before nothing
  // else, a call log (a file, or -) means the plug-in beside this program.
  std::error_code ec;
  const bool logAlone =
      libraryOption.empty() && operands.size() == 1 &&
      (operands[0] == "-" || std::filesystem::is_regular_file(pathFromUtf8(operands[0]), ec));
  // An empty placeholder takes the folder's position, so the log, if there is one, is at
  // operands[1] from here on. "drive.log" alone becomes "" and "drive.log"; --library without an
  // operand leaves just "", which means standard input.
  if (!libraryOption.empty() || logAlone) operands.insert(operands.begin(), std::string());
  if (operands.empty() || operands.size() > 2) {
    std::fputs(kUsage, stderr);
    return kExitBadInput;
  }
  // A reference into the vector, so operands must not grow or shrink after this.
  const std::string& pluginDir = operands[0];
  const bool fromStdin = operands.size() == 1 || operands[1] == "-";
  std::ifstream file;
  const std::string source = fromStdin ? "<stdin>" : operands[1];
  if (!fromStdin) {
    std::error_code ec;
    // Tested before opening, because on some platforms a folder can be opened as a stream and
    // fails only when it is read.
    if (std::filesystem::is_directory(pathFromUtf8(source), ec)) {
      std::fprintf(stderr, "cabguard-replay: %s is a folder, not a call log\n", source.c_str());
      return kExitBadInput;
    }
    file.open(pathFromUtf8(source), std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "cabguard-replay: cannot open %s\n", source.c_str());
      return kExitBadInput;
    }
  }
  // The overload with an error code answers false for a path that does not exist or cannot be
  // examined, instead of throwing.
  if (!settingsDir.empty() && !std::filesystem::is_directory(pathFromUtf8(settingsDir), ec)) {
    std::fprintf(stderr, "cabguard-replay: --settings-dir %s is not a folder\n",
                 settingsDir.c_str());
    return kExitBadInput;
  }
  // The library to load.
  std::string libraryPath;
  // A path that is not a folder is used as the library file itself; if it does not exist, that
  // comes out when it is loaded below.
  if (!libraryOption.empty()) {
    libraryPath = std::filesystem::is_directory(pathFromUtf8(libraryOption), ec)
                      ? cabguard::host::pluginPath(libraryOption)
                      : libraryOption;
  } else if (logAlone) {
    libraryPath = cabguard::host::pluginPath(cabguard::host::defaultPluginDirectory());
  } else if (!std::filesystem::is_directory(pathFromUtf8(pluginDir), ec)) {
    std::fprintf(stderr, "cabguard-replay: %s is not a folder; give the folder that holds %s\n",
                 pluginDir.c_str(), cabguard::host::pluginFileName());
    return kExitBadInput;
  } else {
    libraryPath = cabguard::host::pluginPath(pluginDir);
  }
  // Read ahead for settings records: standard input is kept for it.
  std::stringstream kept;
  // A pipe cannot be rewound, so the whole input is held in memory to be read twice. The replay
  // therefore starts only once standard input has ended.
  if (fromStdin) kept << std::cin.rdbuf();
  // The cast gives both branches the common type std::istream&; without it the two stream types do
  // not convert to each other.
  std::istream& in = fromStdin ? static_cast<std::istream&>(kept) : file;
  const bool recorded = cabguard::host::hasSettingsRecords(in);
  // Reading to the end leaves the stream failed, and seekg does nothing on a failed stream, so
  // clear() has to come first. It also clears the failure that inserting an empty standard input
  // sets on kept.
  in.clear();
  in.seekg(0);
  // Empty when the library is given as a bare file name; the settings files are then looked for in
  // the current folder.
  const std::filesystem::path besideLibrary = pathFromUtf8(libraryPath).parent_path();
  const std::string given = settingsDir.empty() ? "the files beside " + libraryPath
                                                : "the files in --settings-dir " + settingsDir;

  std::string error;
  std::unique_ptr<cabguard::host::PluginLibrary> library;
  std::unique_ptr<cabguard::host::PluginFolder> folder;
  // From here exactly one of folder and library is tried, and the other stays null; the code below
  // uses that to tell which one holds the plug-in.
  if (recorded || !settingsDir.empty()) {
    // A private copy, so the settings can be laid beside it; the files
    // given stand there until the log says otherwise.
    cabguard::host::PluginSetup setup = cabguard::host::PluginSetup::of(pathFromUtf8(libraryPath));
    const std::filesystem::path from =
        settingsDir.empty() ? besideLibrary : pathFromUtf8(settingsDir);
    // A file that is not in the folder leaves the setup as of() made it, so either of the two may
    // be missing.
    if (std::filesystem::is_regular_file(from / "ZEMKA.ini", ec)) setup.zemka = from / "ZEMKA.ini";
    if (std::filesystem::is_regular_file(from / "TOVRIK.ini", ec)) {
      setup.tovrik = from / "TOVRIK.ini";
    }
    folder = cabguard::host::PluginFolder::create(setup, error, "cabguard-replay-");
  } else {
    library = cabguard::host::PluginLibrary::openFile(libraryPath, error);
  }
  if (!library && !folder) {
    std::fprintf(stderr, "cabguard-replay: %s\n", error.c_str());
    return kExitBadInput;
  }
  // The exports belong to folder or library, so both pointers must stay alive until the replay has
  // returned.
  const cabguard::host::PluginExports& exports = folder ? folder->exports() : library->exports();
  // folder.get() is null when the plug-in was loaded in place, which happens only for a log
  // without settings records and without --settings-dir. The second argument is false when
  // --settings-dir was given, since those files then take the place of the recorded ones.
  cabguard::host::SettingsReplay settings(folder.get(), settingsDir.empty(), given);
  // Static because stdout still uses the buffer when it is flushed at program exit, after this
  // function has returned. setvbuf has to come before the first output to the stream.
  static char outputBuffer[1 << 16];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  // The output form is not passed on, so --all-elements has no effect together with --check.
  if (check) {
    const std::string version = folder ? folder->buildVersion() : library->buildVersion();
    return cabguard::replay::checkRecording(exports, in, source.c_str(), settings, version);
  }
  return replay(
      exports, in, source.c_str(), settings,
      allElements ? cabguard::host::OutputForm::Whole : cabguard::host::OutputForm::Changes);
}

CABGUARD_UTF8_MAIN(replayMain)
