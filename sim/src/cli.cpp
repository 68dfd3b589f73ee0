// The command line of cabguard-sim.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <sstream>

#include "abandoned_folders.h"
#include "beacon_codec.h"
#include "cabguard_version.h"
#include "commands.h"
#include "nearest_name.h"
#include "parallel.h"
#include "platform.h"
#include "plugin_library.h"
#include "utf8_path.h"

namespace cabguard::sim {
namespace {

// Two dashes go in front and each underscore becomes a dash, so a field named stop_distance would
// be set with --stop-distance. Two fields whose names differ only in a dash and an underscore
// would end up with the same option.
std::string optionName(const std::string& field) {
  std::string name = "--" + field;
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  return name;
}

// Every field name of every data word, once, as options of encode.
struct FieldOptions {
  // The parser keeps references to the entries of these two maps and writes into them while it
  // parses. A std::map leaves its entries in place as more are inserted, which a vector would not.
  // A copy of the struct would not receive the parsed values, so the one handed to addFieldOptions
  // must be the one read afterwards.
  std::map<std::string, std::int64_t> values;
  std::map<std::string, bool> flags;
  // Keyed by the same names as the two maps above. The options belong to the CLI::App, and their
  // count() tells a value that was typed from the default of the same size.
  std::map<std::string, CLI::Option*> options;
};

// Kinds may share a field name, and they then share one option. The first kind in the table that
// has the name decides whether it is a flag or a number and which help text it shows.
void addFieldOptions(CLI::App& cmd, FieldOptions& f) {
  for (const BeaconKind& kind : wordBeaconKinds()) {
    for (const WordField& field : kind.fields) {
      // CLI11 throws when a command gets the same option name twice, so a name met in an earlier
      // kind is passed over.
      if (f.options.count(field.name)) continue;
      if (field.flag) {
        // A flag takes no value on the command line, so it gets a bool of its own; the number
        // fields go to the other map.
        f.flags[field.name] = false;
        f.options[field.name] =
            cmd.add_flag(optionName(field.name), f.flags[field.name], field.help);
      } else {
        f.values[field.name] = 0;
        f.options[field.name] =
            cmd.add_option(optionName(field.name), f.values[field.name], field.help);
      }
    }
  }
}

// Whether the typed fields suit the beacon type is left to encodeWord, since the command offers
// the fields of all types at once. On success out gets the word and nothing else, so that a script
// can read it; the reason for a refusal goes to err.
int encodeCommand(std::int32_t type, const FieldOptions& f, std::ostream& out, std::ostream& err) {
  FieldValues given;
  for (const auto& [name, option] : f.options) {
    // A field that was not typed is left out and not passed as 0, so encodeWord sees a 0 only when
    // the user gave one.
    if (option->count() == 0) continue;
    // Each name is in exactly one of the two maps, so once it is not among the flags, at() finds
    // it among the values. A flag is passed on as 1 or 0.
    given[name] = f.flags.count(name) ? (f.flags.at(name) ? 1 : 0) : f.values.at(name);
  }
  const EncodeResult r = encodeWord(type, given);
  if (!r.word) {
    err << "cabguard-sim encode: " << r.error << "\n";
    return kExitBadInput;
  }
  out << *r.word << "\n";
  return kExitOk;
}

// The type is checked before anything is printed, so a refused type leaves out empty. The aspect
// and the distance reach only the descriptive line; the fields and the notes come from the type
// and the word alone.
int decodeCommand(std::int32_t type, std::int32_t word, std::int32_t aspect, float distance,
                  std::ostream& out, std::ostream& err) {
  if (findBeaconKind(type) == nullptr) {
    err << "cabguard-sim decode: type " << type << " carries no data word\n";
    return kExitBadInput;
  }
  for (const auto& [name, value] : decodeWord(type, word))
    out << name << " " << value << "\n";
  out << describeBeacon(type, aspect, distance, word) << "\n";
  for (const std::string& note : wordNotes(type, word))
    out << "note: " << note << "\n";
  return kExitOk;
}

// The names go through optionName and come from the table that addFieldOptions reads, so a field
// added there shows up in the help and as an option together.
std::string typesHelp() {
  std::ostringstream text;
  text << "Beacon types with a data word:\n";
  for (const BeaconKind& kind : wordBeaconKinds()) {
    text << "  " << kind.type << "  " << kind.title << ":";
    for (const WordField& f : kind.fields)
      text << " " << optionName(f.name);
    text << "\n";
  }
  return text.str();
}

// A lone dash does not count, because it stands for standard input where a scenario or a log is
// expected.
bool isOption(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-';
}

// CLI11 hands out long and short names without their dashes. They are put back here so that the
// names can be compared with what was typed, --jobs and -j alike.
std::vector<std::string> optionNames(const CLI::App& cmd) {
  std::vector<std::string> names;
  for (const CLI::Option* o : cmd.get_options()) {
    for (const std::string& n : o->get_lnames())
      names.push_back("--" + n);
    for (const std::string& n : o->get_snames())
      names.push_back("-" + n);
  }
  return names;
}

// Gives an empty text when no name is near enough, so callers can append the result without a
// test. If the nearest name is --trace, the text is " (did you mean '--trace'?)".
std::string suggestion(const std::string& given, const std::vector<std::string>& names) {
  const std::string near = host::nearestName(given, names);
  return near.empty() ? std::string() : " (did you mean '" + near + "'?)";
}

// A mistyped command or option, named with the nearest known one; empty
// when the command line has some other fault, which the parser then names.
std::string commandLineMistake(const CLI::App& app, int argc, const char* const* argv) {
  std::vector<std::string> commands;
  // Without a filter, get_subcommands gives only the commands that were parsed, which after a
  // failed parse may be none. The filter that accepts everything makes it list all that are
  // registered.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    commands.push_back(sub->get_name());
  // Holds whose options are valid at the current word: the program's own until a command name is
  // met, and that command's from there on. A known option of run is therefore unknown when it
  // stands before the word run.
  const CLI::App* cmd = &app;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // By convention whatever follows a bare double dash is a positional argument, so a dash in
    // front of it no longer marks an option.
    if (arg == "--") break;
    if (!isOption(arg)) {
      if (cmd != &app) continue;  // a value or a positional argument
      if (std::find(commands.begin(), commands.end(), arg) == commands.end()) {
        std::string known;
        for (const std::string& c : commands)
          known += (known.empty() ? "" : ", ") + c;
        return "unknown command '" + arg + "'" + suggestion(arg, commands) + "; the commands are " +
               known;
      }
      // get_subcommand throws for a name it does not know; the search above has already returned
      // in that case.
      cmd = app.get_subcommand(arg);
      continue;
    }
    // Cuts off a value joined with an equals sign: --jobs=4 is looked up as --jobs. Without the
    // sign, find gives npos and substr keeps the whole word.
    const std::string name = arg.substr(0, arg.find('='));
    const std::vector<std::string> known = optionNames(*cmd);
    if (std::find(known.begin(), known.end(), name) != known.end()) continue;
    // A longer word with a single dash may be a short option with its value, as in -j4, or several
    // short flags together. Such a word is left for the parser to explain, since calling it
    // unknown could be wrong.
    if (name.size() == 2 || name.rfind("--", 0) == 0) {
      const std::string where = cmd == &app ? "" : cmd->get_name() + ": ";
      return where + "unknown option '" + name + "'" + suggestion(name, known);
    }
  }
  return {};
}

}  // namespace

// The program name and the paths are spelled as the platform's shell takes them, so that the
// example lines can be typed as they are printed.
std::string introduction() {
#if defined(_WIN32)
  const char* program = "cabguard-sim.exe";
  const char* vehicle = "C:\\path\\to\\vehicle";
  const char* example = "examples\\pattern_stop\\pattern_stop.json";
#else
  const char* program = "cabguard-sim";
  const char* vehicle = "path/to/vehicle";
  const char* example = "examples/pattern_stop/pattern_stop.json";
#endif
  std::ostringstream text;
  text << "cabguard-sim " << CABGUARD_VERSION_TEXT
       << ": drives the train-protection plug-in along a scripted route, so that a\n"
          "vehicle's settings and a route can be checked before the simulator runs them.\n"
          "It is a command-line tool: open a command prompt in this folder and type one\n"
          "of these to start with:\n\n"
       << "  " << program << " settings --settings-dir " << vehicle
       << "\n      the vehicle's settings files as the plug-in reads them, and their problems\n"
       << "  " << program << " validate " << example
       << "\n      check a scenario, and drive it through the plug-in\n"
       << "  " << program << " run " << example
       << "\n      run it: the drive's summary, and PASS or FAIL\n\n"
       << program << " --help lists every command.\n";
  return text.str();
}

// The conversion goes through pathFromUtf8 because on Windows a std::filesystem::path made from a
// plain std::string is read in the system's code page, and a folder name with other letters would
// come out wrong. The paths typed by the user are converted the same way below.
std::filesystem::path defaultLibrary() {
  return host::pathFromUtf8(host::defaultPluginDirectory()) / host::pluginFileName();
}

// The options are bound by reference to local variables, so these must stay in scope until the
// chosen command has been started. After the parse exactly one branch at the end turns them into
// that command's options and returns its status.
int cliMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // Double-clicked in Explorer: the window would close before anyone read
  // a complaint about a missing command.
  if (argc <= 1 && platform::consoleIsOwn()) {
    out << introduction() << "\nPress any key to close this window.\n";
    // waitForKey holds the program up, so the text has to be out of the buffer before it, or the
    // window could stand there blank.
    out.flush();
    platform::waitForKey();
    return kExitOk;
  }
  // "/?" asks for help as it does of every Windows command.
  std::vector<const char*> words(argv, argv + argc);
  // Starts at 1 to leave the program name alone. Only the copied pointers change, not the caller's
  // argv, and the replacement is a string literal, which lives as long as the program.
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (std::string(words[i]) == "/?") words[i] = "--help";
  }
  // Words are swapped one for one, so argc still holds. The vector must outlive each use of argv,
  // which includes the search for a mistake after a failed parse.
  argv = words.data();

  CLI::App app{"cabguard-sim: drives the train-protection plug-in along a scripted route"};
  // Exactly one command must be given. The end of this function relies on it: without this rule a
  // command line with no command would run decode.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("cabguard-sim ") + CABGUARD_VERSION_TEXT,
                       "print the version and exit");

  RunOptions run;
  run.library = defaultLibrary();
  std::vector<std::string> scenarios;
  // run, sweep and audit bind their options to these same strings, which works because only one
  // command is parsed. The strings do not show whether an option was given; each branch below asks
  // its own command's option with count().
  std::string library, zemka, tovrik, settingsDir, trace, plot, report, record, outputDir;
  unsigned jobs = defaultJobs();
  CLI::App* runCmd = app.add_subcommand(
      "run", "run scenarios through the plug-in; several files or a folder run as a batch");
  runCmd
      ->add_option("scenario", scenarios,
                   "scenario files (JSON) or folders of them; - reads standard input")
      ->required();
  auto* libOpt = runCmd->add_option(
      "--library", library, "the plug-in library to load (default: the one beside cabguard-sim)");
  auto* zemkaOpt = runCmd->add_option("--zemka", zemka, "ZEMKA.ini to lay beside the library");
  auto* tovrikOpt = runCmd->add_option("--tovrik", tovrik, "TOVRIK.ini to lay beside the library");
  auto* dirOpt = runCmd->add_option("--settings-dir", settingsDir,
                                    "folder with the settings files (default: the scenario's)");
  auto* traceOpt = runCmd->add_option("--trace", trace, "write the per-frame trace (CSV)");
  auto* plotOpt = runCmd->add_option("--plot", plot, "draw the run (SVG, needs gnuplot)");
  auto* reportOpt = runCmd->add_option("--report", report,
                                       "write the run as one HTML page (curves and the cab panel)");
  auto* recordOpt = runCmd->add_option("--record", record, "write every call as a call log");
  auto* outOpt =
      runCmd->add_option("--output-dir", outputDir,
                         "write NAME.csv, NAME.svg and NAME.html there, NAME the scenario's");
  runCmd->add_flag("--quiet,-q", run.quiet,
                   "no progress bar and no summary: only PASS or the FAIL lines");
  // A value outside 1 to 256, such as 0 or 257, fails in the parser and ends with kExitBadInput
  // before any scenario is touched.
  runCmd->add_option("-j,--jobs", jobs, "scenarios run at once in a batch (default: every core)")
      ->check(CLI::Range(1u, 256u));

  // Values that need no conversion, such as varies, are bound straight into the options. Paths
  // arrive in strings first, because they must be converted from UTF-8 after the parse.
  SweepOptions sweep;
  std::string sweepScenario;
  CLI::App* sweepCmd = app.add_subcommand(
      "sweep", "run a scenario for every combination of varied values, in parallel");
  sweepCmd->add_option("scenario", sweepScenario, "scenario file (JSON)")->required();
  sweepCmd
      ->add_option("--vary", sweep.varies,
                   "POINTER=FROM:TO:STEP: a JSON pointer into the scenario and its values, "
                   "TO included")
      ->required();
  auto* sweepOut =
      sweepCmd
          ->add_option("--output-dir", outputDir, "write NAME-sweep.csv and NAME-sweep.svg there")
          ->required();
  auto* sweepLib = sweepCmd->add_option(
      "--library", library, "the plug-in library to load (default: the one beside cabguard-sim)");
  auto* sweepZemka = sweepCmd->add_option("--zemka", zemka, "ZEMKA.ini to lay beside the library");
  auto* sweepTovrik =
      sweepCmd->add_option("--tovrik", tovrik, "TOVRIK.ini to lay beside the library");
  auto* sweepDir = sweepCmd->add_option("--settings-dir", settingsDir,
                                        "folder with the settings files (default: the scenario's)");
  sweepCmd->add_option("-j,--jobs", sweep.jobs, "runs at once (default: every core)")
      ->check(CLI::Range(1u, 256u));

  SweepOptions audit;
  std::string auditScenario;
  CLI::App* auditCmd = app.add_subcommand(
      "audit", "drive every approach to every signal and restriction of the route, in parallel");
  auditCmd->add_option("scenario", auditScenario, "scenario file (JSON)")->required();
  auto* auditOut = auditCmd->add_option(
      "--output-dir", outputDir,
      "write NAME-audit.csv, NAME-audit.html and the worst approaches' reports there");
  auditCmd->add_option("--vary", audit.varies,
                       "POINTER=FROM:TO:STEP, as in sweep: every approach with every value");
  auto* auditLib = auditCmd->add_option("--library", library, "the plug-in library to load");
  auto* auditZemka = auditCmd->add_option("--zemka", zemka, "ZEMKA.ini to lay beside the library");
  auto* auditTovrik =
      auditCmd->add_option("--tovrik", tovrik, "TOVRIK.ini to lay beside the library");
  auto* auditDir = auditCmd->add_option("--settings-dir", settingsDir,
                                        "folder with the settings files (default: the scenario's)");
  audit.jobs = defaultJobs();
  auditCmd->add_option("-j,--jobs", audit.jobs, "approaches run at once (default: every core)")
      ->check(CLI::Range(1u, 256u));

  std::string validateFile, vZemka, vTovrik, vSettingsDir, vLibrary;
  CLI::App* validateCmd = app.add_subcommand(
      "validate", "check a scenario, and drive it through the plug-in for what only a drive shows");
  validateCmd->add_option("scenario", validateFile, "scenario file (JSON); - reads standard input")
      ->required();
  auto* vZemkaOpt = validateCmd->add_option("--zemka", vZemka, "ZEMKA.ini to check against");
  auto* vTovrikOpt = validateCmd->add_option("--tovrik", vTovrik, "TOVRIK.ini to check against");
  auto* vDirOpt = validateCmd->add_option(
      "--settings-dir", vSettingsDir, "folder with the settings files (default: the scenario's)");
  auto* vLibraryOpt = validateCmd->add_option(
      "--library", vLibrary, "the plug-in library to drive (default: the one beside cabguard-sim)");

  std::string sZemka, sTovrik, sSettingsDir;
  CLI::App* settingsCmd = app.add_subcommand(
      "settings", "show the settings files as the plug-in reads them, and their problems");
  auto* sZemkaOpt = settingsCmd->add_option("--zemka", sZemka, "the ZEMKA.ini to read");
  auto* sTovrikOpt = settingsCmd->add_option("--tovrik", sTovrik, "the TOVRIK.ini to read");
  auto* sDirOpt = settingsCmd->add_option("--settings-dir", sSettingsDir,
                                          "folder with the settings files (default: this one)");

  DriveReportOptions drive;
  std::string driveLog, driveOutput, driveLibrary, rZemka, rTovrik, rSettingsDir;
  CLI::App* reportCmd = app.add_subcommand(
      "report", "draw a drive recorded as a call log as one HTML page, made again on the plug-in");
  reportCmd->add_option("log", driveLog, "the call log; - reads standard input")->required();
  auto* rOutOpt = reportCmd->add_option(
      "--output,-o", driveOutput, "the HTML page to write (default: the log's name with .html)");
  auto* rLibOpt =
      reportCmd->add_option("--library", driveLibrary,
                            "the plug-in library to load (default: the one beside cabguard-sim)");
  auto* rZemkaOpt = reportCmd->add_option("--zemka", rZemka, "ZEMKA.ini to lay beside the library");
  auto* rTovrikOpt =
      reportCmd->add_option("--tovrik", rTovrik, "TOVRIK.ini to lay beside the library");
  auto* rDirOpt = reportCmd->add_option("--settings-dir", rSettingsDir,
                                        "folder with the settings files (default: the log's)");
  reportCmd->add_flag("--quiet,-q", drive.quiet, "no summary");

  std::int32_t encodeType = 0;
  FieldOptions fields;
  CLI::App* encodeCmd = app.add_subcommand("encode", "build the data word of a beacon");
  encodeCmd->add_option("type", encodeType, "beacon type")->required();
  addFieldOptions(*encodeCmd, fields);
  encodeCmd->footer(typesHelp() + "\n" + kExitStatusHelp);

  std::int32_t decodeType = 0, word = 0, aspect = 0;
  float distance = 0.0f;
  CLI::App* decodeCmd = app.add_subcommand("decode", "say what a beacon's data word means");
  decodeCmd->add_option("type", decodeType, "beacon type")->required();
  decodeCmd->add_option("word", word, "data word")->required();
  decodeCmd->add_option("--aspect", aspect, "the beacon's signal aspect (types 3 to 5)");
  decodeCmd->add_option("--distance", distance, "the beacon's distance (types 3 to 5)");
  decodeCmd->footer(typesHelp() + "\n" + kExitStatusHelp);
  app.footer(kExitStatusHelp);
  for (CLI::App* sub : {runCmd, sweepCmd, validateCmd, settingsCmd, reportCmd})
    sub->footer(kExitStatusHelp);

  // The version and help requests are exceptions derived from ParseError, so their handlers have
  // to stand before the general one, which would otherwise catch them. They write to out and end
  // with kExitOk.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForVersion& e) {
    // CLI11 carries the version text given to set_version_flag as the message of this exception.
    out << e.what() << "\n";
    return kExitOk;
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    // Help of a subcommand comes here too, as a success.
    if (e.get_exit_code() == 0) {
      for (CLI::App* sub :
           {runCmd, sweepCmd, validateCmd, settingsCmd, reportCmd, encodeCmd, decodeCmd}) {
        if (sub->parsed()) {
          out << sub->help();
          return kExitOk;
        }
      }
      out << app.help();
      return kExitOk;
    }
    // The parser's message cannot suggest a near name, so the search for a mistyped word comes
    // first. Its answer is empty for faults such as a missing argument or a number out of range,
    // and then the parser's own message is shown.
    const std::string mistake = commandLineMistake(app, argc, argv);
    err << "cabguard-sim: " << (mistake.empty() ? std::string(e.what()) : mistake) << "\n"
        << "Run with --help for more information.\n";
    return kExitBadInput;
  }

  // What runs killed before they could tidy up left behind.
  std::error_code ec;
  // With an error code instead of an exception, a system that reports no temporary folder only
  // goes without the tidying, and the command still runs. A request for help or a rejected command
  // line has returned before this point.
  const std::filesystem::path temporaries = std::filesystem::temp_directory_path(ec);
  if (!ec) removeAbandonedFolders(temporaries, "cabguard-sim");

  // An option that was not given leaves its std::optional empty, so that the command can fall back
  // on its own default, such as the scenario's folder for the settings. Copying the string
  // regardless would pass an empty path as if it had been chosen.
  if (sweepCmd->parsed()) {
    sweep.run.scenario = host::pathFromUtf8(sweepScenario);
    sweep.run.library = defaultLibrary();
    if (sweepLib->count()) sweep.run.library = host::pathFromUtf8(library);
    if (sweepZemka->count()) sweep.run.zemka = host::pathFromUtf8(zemka);
    if (sweepTovrik->count()) sweep.run.tovrik = host::pathFromUtf8(tovrik);
    if (sweepDir->count()) sweep.run.settingsDir = host::pathFromUtf8(settingsDir);
    if (sweepOut->count()) sweep.run.outputDir = host::pathFromUtf8(outputDir);
    return sweepCommand(sweep, out, err);
  }
  if (auditCmd->parsed()) {
    audit.run.scenario = host::pathFromUtf8(auditScenario);
    audit.run.library = auditLib->count() ? host::pathFromUtf8(library) : defaultLibrary();
    if (auditZemka->count()) audit.run.zemka = host::pathFromUtf8(zemka);
    if (auditTovrik->count()) audit.run.tovrik = host::pathFromUtf8(tovrik);
    if (auditDir->count()) audit.run.settingsDir = host::pathFromUtf8(settingsDir);
    if (auditOut->count()) audit.run.outputDir = host::pathFromUtf8(outputDir);
    return auditCommand(audit, out, err);
  }
  if (runCmd->parsed()) {
    if (libOpt->count()) run.library = host::pathFromUtf8(library);
    if (zemkaOpt->count()) run.zemka = host::pathFromUtf8(zemka);
    if (tovrikOpt->count()) run.tovrik = host::pathFromUtf8(tovrik);
    if (dirOpt->count()) run.settingsDir = host::pathFromUtf8(settingsDir);
    if (traceOpt->count()) run.trace = host::pathFromUtf8(trace);
    if (plotOpt->count()) run.plot = host::pathFromUtf8(plot);
    if (reportOpt->count()) run.report = host::pathFromUtf8(report);
    if (recordOpt->count()) run.record = host::pathFromUtf8(record);
    if (outOpt->count()) run.outputDir = host::pathFromUtf8(outputDir);
    // Only one argument that is not a folder makes a single run. The form of is_directory that
    // takes an error code answers false for a name that does not exist, so a mistyped file name
    // goes to runCommand and not to the batch.
    if (scenarios.size() == 1 &&
        !std::filesystem::is_directory(host::pathFromUtf8(scenarios.front()), ec)) {
      run.scenario = host::pathFromUtf8(scenarios.front());
      return runCommand(run, out, err);
    }
    // Each of these options holds one path, which every run of a batch would write to in turn. A
    // folder counts as a batch even if it holds a single scenario.
    if (run.trace || run.plot || run.report || run.record) {
      err << "cabguard-sim: --trace, --plot, --report and --record name one run's files; for a "
             "batch give --output-dir\n";
      return kExitBadInput;
    }
    // run.scenario stays empty for a batch. The files and folders go in this list, and run
    // supplies the settings and outputs they have in common.
    std::vector<std::filesystem::path> inputs;
    for (const std::string& scenario : scenarios)
      inputs.push_back(host::pathFromUtf8(scenario));
    return batchCommand(inputs, run, jobs, out, err);
  }
  if (validateCmd->parsed()) {
    SettingsOptions settings;
    if (vZemkaOpt->count()) settings.zemka = host::pathFromUtf8(vZemka);
    if (vTovrikOpt->count()) settings.tovrik = host::pathFromUtf8(vTovrik);
    if (vDirOpt->count()) settings.settingsDir = host::pathFromUtf8(vSettingsDir);
    // validateCommand takes no error stream: the problems it finds are its result and go to out.
    return validateCommand(host::pathFromUtf8(validateFile), settings, out,
                           vLibraryOpt->count() ? host::pathFromUtf8(vLibrary) : defaultLibrary());
  }
  if (settingsCmd->parsed()) {
    SettingsOptions settings;
    if (sZemkaOpt->count()) settings.zemka = host::pathFromUtf8(sZemka);
    if (sTovrikOpt->count()) settings.tovrik = host::pathFromUtf8(sTovrik);
    if (sDirOpt->count()) settings.settingsDir = host::pathFromUtf8(sSettingsDir);
    return settingsCommand(settings, out);
  }
  if (reportCmd->parsed()) {
    drive.log = host::pathFromUtf8(driveLog);
    drive.library = rLibOpt->count() ? host::pathFromUtf8(driveLibrary) : defaultLibrary();
    if (rOutOpt->count()) drive.output = host::pathFromUtf8(driveOutput);
    if (rZemkaOpt->count()) drive.settings.zemka = host::pathFromUtf8(rZemka);
    if (rTovrikOpt->count()) drive.settings.tovrik = host::pathFromUtf8(rTovrik);
    if (rDirOpt->count()) drive.settings.settingsDir = host::pathFromUtf8(rSettingsDir);
    return reportCommand(drive, out, err);
  }
  if (encodeCmd->parsed()) return encodeCommand(encodeType, fields, out, err);
  // The parser accepts no command line without a command, and all the others have returned by now,
  // so this one is decode.
  return decodeCommand(decodeType, word, aspect, distance, out, err);
}

}  // namespace cabguard::sim
