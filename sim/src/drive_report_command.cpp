// cabguard-sim report: the HTML report of a drive recorded as a call log,
// made again on the plug-in, without a scenario.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <system_error>
#include <vector>

#include "commands.h"
#include "drive_log.h"
#include "output_file.h"
#include "plugin_host.h"
#include "plugin_settings.h"
#include "report_html.h"
#include "run_report.h"
#include "scenario_reader.h"
#include "settings_record.h"
#include "settings_replay.h"
#include "settings_report.h"
#include "summary.h"
#include "temporary.h"
#include "utf8_path.h"

namespace cabguard::sim {
namespace fs = std::filesystem;

// Turns a recorded call log into an HTML page by replaying it on a private copy of the plug-in.
// The paths are checked and the whole log is read before the output file is opened and the plug-in
// folder made, so a bad argument or a malformed log ends the command early. The replay then feeds
// one summary and one page per drive through observers, all sharing the drive's index k, and the
// pages are joined and written at the end. A failure in writing, closing or committing the report
// returns kExitFailed; each earlier refusal returns kExitBadInput.
int reportCommand(const DriveReportOptions& options, std::ostream& out, std::ostream& err) {
  const bool fromInput = readsStandardInput(options.log);
  const std::string source = displayName(options.log);
  std::error_code ec;
  if (!fromInput && !fs::is_regular_file(options.log, ec)) {
    err << "cabguard-sim: " << source
        << (fs::exists(options.log, ec) ? ": not a call log file\n" : ": no such call log\n");
    return kExitBadInput;
  }
  // Without a log path there is nothing to derive the report's name from further down.
  if (fromInput && !options.output) {
    err << "cabguard-sim: a log from standard input needs --output to name the report\n";
    return kExitBadInput;
  }
  if (!fs::is_regular_file(options.library, ec)) {
    err << "cabguard-sim: " << host::utf8Of(options.library) << ": no such plug-in library\n";
    return kExitBadInput;
  }
  const SettingsOptions& settings = options.settings;
  if (settings.settingsDir && !fs::is_directory(*settings.settingsDir, ec)) {
    err << "cabguard-sim: " << host::utf8Of(*settings.settingsDir) << ": no such folder\n";
    return kExitBadInput;
  }
  PluginSetup setup;
  setup.library = options.library;
  const fs::path beside = fromInput ? fs::path(".") : options.log.parent_path();
  setup.zemka = findSettingsFile(settings.zemka, settings.settingsDir, beside, "ZEMKA.ini");
  setup.tovrik = findSettingsFile(settings.tovrik, settings.settingsDir, beside, "TOVRIK.ini");
  // An empty optional passes: a run may go without either file. A path that was settled on must
  // exist.
  for (const auto& file : {setup.zemka, setup.tovrik}) {
    if (file && !fs::is_regular_file(*file, ec)) {
      err << "cabguard-sim: " << host::utf8Of(*file) << ": no such settings file\n";
      return kExitBadInput;
    }
  }
  // The extension is replaced on a temporary copy, so drive.log gives drive.html in the same
  // folder and options.log keeps its value.
  fs::path target =
      options.output ? *options.output : fs::path(options.log).replace_extension(".html");
  OutputPlan plan;
  // The inputs are named before addOutput is asked about the target; it answers with the reason
  // for a refusal, or an empty string.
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
    // Binary mode hands the reader the bytes as stored, with no line-end translation on platforms
    // that do one.
    std::ifstream in(options.log, std::ios::binary);
    read = readDriveLog(in, source);
  }
  if (!read.log) {
    err << "cabguard-sim: " << read.problem << "\n";
    return kExitBadInput;
  }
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

  // The settings the log recorded before each Initialize, unless files are
  // given on the command line.
  const bool given = settings.zemka || settings.tovrik || settings.settingsDir;
  // Any one of the three flags turns off the recorded settings for both files: --zemka alone also
  // sets aside a recorded TOVRIK.ini.
  const bool recorded = log.settingsRecorded && !given;
  const auto where = [&](const std::optional<fs::path>& flag) {
    if (flag) return host::utf8Of(*flag);
    return std::string(settings.settingsDir ? "in " + host::utf8Of(*settings.settingsDir)
                                            : "beside the log");
  };
  host::SettingsReplay settingsReplay(
      plugin.get(), recorded,
      given ? "the files given with --zemka, --tovrik or --settings-dir"
            : "the files " + where(std::nullopt));

  // One drive per Initialize, each with its own summary and page.
  const std::size_t drives = log.drives.size();
  // Sized once for all drives and not to grow afterwards: the observers get the addresses of these
  // elements, which a reallocation would leave dangling.
  std::vector<Summary> summaries(drives, Summary(log.brakeNotches));
  std::vector<ReportData> pages(drives);
  std::vector<std::unique_ptr<ReportRecorder>> recorders;
  for (ReportData& page : pages)
    recorders.push_back(std::make_unique<ReportRecorder>(page));
  const std::vector<DriveReplay> replays = replayDrives(
      log, plugin->exports(),
      [&](std::size_t k) {
        return std::vector<FrameObserver*>{&summaries[k], recorders[k].get()};
      },
      &settingsReplay, error);
  if (!error.empty()) {
    err << "cabguard-sim: " << error << "\n";
    return kExitBadInput;
  }
  for (std::size_t k = 0; k < drives; ++k) {
    // A drive's settings as the log recorded them, shown as the plug-in
    // read them, from copies beside the private plug-in.
    PluginSetup shown = setup;
    // Slot 0 belongs to the first name in kSettingsFileNames, slot 1 to the other; a slot left
    // empty keeps the path describeDrive gave.
    std::vector<std::string> recordedPaths(2);
    if (recorded && !log.drives[k].settings.empty()) {
      for (const host::SettingsFileRecord& f : log.drives[k].settings) {
        const bool zemka = f.name == host::kSettingsFileNames[0];
        std::optional<fs::path>& slot = zemka ? shown.zemka : shown.tovrik;
        recordedPaths[zemka ? 0 : 1] = f.path + " (recorded in the log)";
        if (f.state == host::SettingsState::Regular && !f.text) continue;  // the one given
        // From here the file given in setup no longer counts for this drive: a record with text is
        // shown from a copy, one without text as no file at all.
        slot.reset();
        if (!f.text) continue;
        // The drive number keeps the copies apart: ZEMKA.ini of the second drive (k = 1) becomes
        // drive2-ZEMKA.ini.
        const std::string copy = "drive" + std::to_string(k + 1) + "-" + f.name;
        if (!plugin->setFile(copy, f.text, error)) {
          err << "cabguard-sim: " << error << "\n";
          return kExitBadInput;
        }
        slot = plugin->path() / copy;
      }
    }
    describeDrive(pages[k], log, replays[k], source, shown, summaries[k]);
    // Must follow describeDrive, which was handed the copies; the reader should see the path from
    // the log instead of one in the private folder.
    for (ReportSettingsFile& f : pages[k].settings) {
      const std::string& path = recordedPaths[f.name == host::kSettingsFileNames[0] ? 0 : 1];
      if (!path.empty()) f.path = path;
    }
    if (drives > 1) {
      pages[k].title += ", drive " + std::to_string(k + 1) + " of " + std::to_string(drives);
    }
  }
  const std::string html = drives > 1 ? drivesReportHtml(pages) : reportHtml(pages[0]);
  // The order matters: commit is reached only once every byte is written and the file has closed
  // without error.
  if (std::fwrite(html.data(), 1, html.size(), reportFile.file()) != html.size() ||
      !reportFile.close() || !reportFile.commit()) {
    err << "cabguard-sim: " << reportFile.error() << "\n";
    return kExitFailed;
  }
  if (!options.quiet) {
    for (std::size_t k = 0; k < drives; ++k) {
      if (drives > 1) {
        out << "drive " << k + 1 << " of " << drives << " (from " << source << ":"
            << log.drives[k].line << ", " << replays[k].frames << " frames):\n";
      }
      out << pages[k].summary;
    }
    out << settingsReplay.note() << "\n";
    // With recorded settings each drive may have had its own files, so the ones found in setup are
    // listed only when the log's were not used.
    if (!recorded) {
      printSettingsInUse(out, inspectSettings(setup.zemka, setup.tovrik),
                         {where(settings.zemka), where(settings.tovrik)});
    }
    out << "report: " << host::utf8Of(reportFile.target()) << "\n";
  }
  return kExitOk;
}

}  // namespace cabguard::sim
