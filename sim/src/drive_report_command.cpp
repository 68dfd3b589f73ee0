// cabguard-sim report: the HTML report of a drive recorded as a call log,
// made again on the plug-in, without a scenario.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <system_error>

#include "commands.h"
#include "drive_log.h"
#include "output_file.h"
#include "plugin_host.h"
#include "plugin_settings.h"
#include "report_html.h"
#include "run_report.h"
#include "scenario_reader.h"
#include "settings_report.h"
#include "summary.h"
#include "temporary.h"

namespace cabguard::sim {
namespace fs = std::filesystem;

// Checks the paths first, then reads the log, and only after that opens the report file and loads
// the plug-in, so bad input ends the command before the output is touched. Bad input gives
// kExitBadInput and a failed write kExitFailed. A replay that differs from the recording still
// gives kExitOk, as the result goes only into the page.
int reportCommand(const DriveReportOptions& options, std::ostream& out, std::ostream& err) {
  const bool fromInput = readsStandardInput(options.log);
  const std::string source = displayName(options.log);
  std::error_code ec;
  if (!fromInput && !fs::is_regular_file(options.log, ec)) {
    err << "cabguard-sim: " << source
        << (fs::exists(options.log, ec) ? ": not a call log file\n" : ": no such call log\n");
    return kExitBadInput;
  }
  // The default report name comes from the log's own path, which standard input does not have.
  if (fromInput && !options.output) {
    err << "cabguard-sim: a log from standard input needs --output to name the report\n";
    return kExitBadInput;
  }
  if (!fs::is_regular_file(options.library, ec)) {
    err << "cabguard-sim: " << options.library.string() << ": no such plug-in library\n";
    return kExitBadInput;
  }
  const SettingsOptions& settings = options.settings;
  if (settings.settingsDir && !fs::is_directory(*settings.settingsDir, ec)) {
    err << "cabguard-sim: " << settings.settingsDir->string() << ": no such folder\n";
    return kExitBadInput;
  }
  PluginSetup setup;
  setup.library = options.library;
  // The folder searched beside the log; for standard input that is the current one.
  const fs::path beside = fromInput ? fs::path(".") : options.log.parent_path();
  setup.zemka = findSettingsFile(settings.zemka, settings.settingsDir, beside, "ZEMKA.ini");
  setup.tovrik = findSettingsFile(settings.tovrik, settings.settingsDir, beside, "TOVRIK.ini");
  // An unset path is skipped, so running without a settings file is allowed; a path that is set
  // must name a regular file.
  for (const auto& file : {setup.zemka, setup.tovrik}) {
    if (file && !fs::is_regular_file(*file, ec)) {
      err << "cabguard-sim: " << file->string() << ": no such settings file\n";
      return kExitBadInput;
    }
  }
  // Without --output, drive.log gives drive.html in the same folder.
  fs::path target =
      options.output ? *options.output : fs::path(options.log).replace_extension(".html");
  // The inputs are entered before the output, so that addOutput can weigh the target against them;
  // a non-empty answer is the reason for refusing.
  OutputPlan plan;
  plan.addInput(fromInput ? fs::path("/dev/stdin") : options.log, "the call log");
  plan.addInput(options.library, "the plug-in library");
  if (setup.zemka) plan.addInput(*setup.zemka, "the ZEMKA.ini settings file");
  if (setup.tovrik) plan.addInput(*setup.tovrik, "the TOVRIK.ini settings file");
  const std::string refused = plan.addOutput(target, "the report");
  if (!refused.empty()) {
    err << "cabguard-sim: " << refused << "\n";
    return kExitBadInput;
  }

  DriveLogRead read;
  if (fromInput) {
    read = readDriveLog(std::cin, source);
  } else {
    std::ifstream in(options.log, std::ios::binary);
    read = readDriveLog(in, source);
  }
  if (!read.log) {
    err << "cabguard-sim: " << read.problem << "\n";
    return kExitBadInput;
  }
  // Refers into read, which has to outlive the replay and the page.
  const DriveLog& log = *read.log;

  installInterruptCleanup();
  OutputFile reportFile(target);
  if (!reportFile.ok()) {
    err << "cabguard-sim: " << reportFile.error() << "\n";
    return kExitBadInput;
  }
  std::string error;
  const std::unique_ptr<PluginFolder> plugin = PluginFolder::create(setup, error);
  if (plugin == nullptr) {
    err << "cabguard-sim: " << error << "\n";
    return kExitBadInput;
  }

  // The log's first vehicle specification sets the notch count, or 8 without one.
  Summary summary(log.brakeNotches);
  ReportData page;
  ReportRecorder recorder(page);
  // Both observers are fed in one pass, and describeDrive comes after it because it needs the
  // finished summary and replay.
  const DriveReplay replay = replayDrive(log, plugin->exports(), {&summary, &recorder});
  describeDrive(page, log, replay, source, setup, summary);
  const std::string html = reportHtml(page);
  // The conditions run in order and stop at the first failure, so a short write is never
  // committed.
  if (std::fwrite(html.data(), 1, html.size(), reportFile.file()) != html.size() ||
      !reportFile.close() || !reportFile.commit()) {
    err << "cabguard-sim: " << reportFile.error() << "\n";
    return kExitFailed;
  }
  if (!options.quiet) {
    out << page.summary;
    // Says where a settings file was looked for: the flag's own path wins, then the settings
    // folder, then the log's surroundings.
    const auto where = [&](const std::optional<fs::path>& flag) {
      if (flag) return flag->string();
      return std::string(settings.settingsDir ? "in " + settings.settingsDir->string()
                                              : "beside the log");
    };
    printSettingsInUse(out, inspectSettings(setup.zemka, setup.tovrik),
                       {where(settings.zemka), where(settings.tovrik)});
    out << "report: " << reportFile.target().string() << "\n";
  }
  return kExitOk;
}

}  // namespace cabguard::sim
