// cabguard-sim settings: the two settings files as the plug-in reads them,
// key by key, and every problem found in them. A file or folder named on the
// command line that is not there is bad input; problems found are FAIL.
#include <system_error>
#include <utility>

#include "commands.h"
#include "settings_report.h"

namespace cabguard::sim {
namespace fs = std::filesystem;
int settingsCommand(const SettingsOptions& options, std::ostream& out) {
  const fs::path dir = options.settingsDir ? *options.settingsDir : fs::path(".");
  const fs::path zemka = options.zemka ? *options.zemka : dir / "ZEMKA.ini";
  const fs::path tovrik = options.tovrik ? *options.tovrik : dir / "TOVRIK.ini";
  SettingsReport report = inspectSettings(zemka, tovrik);

  // A file named on the command line that is not there is a slip; one that
  // is simply absent from the folder is the plug-in's ordinary case.
  std::vector<SettingsProblem> slips;
  std::error_code ec;
  if (options.settingsDir && !fs::is_directory(dir, ec))
    slips.push_back({dir, 0, "no such folder"});
  const std::pair<const std::optional<fs::path>*, const fs::path*> named[] = {
      {&options.zemka, &zemka}, {&options.tovrik, &tovrik}};
  for (const auto& [given, path] : named) {
    if (*given && !fs::exists(*path, ec)) slips.push_back({*path, 0, "no such settings file"});
  }
  report.problems.insert(report.problems.begin(), slips.begin(), slips.end());
  printSettingsReport(out, report);
  if (!slips.empty()) return kExitBadInput;
  return report.problems.empty() ? kExitOk : kExitFail;
}

}  // namespace cabguard::sim
