// Running gnuplot on the plot's script (plot_script.cpp writes it).
#include "plot.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "parallel.h"
#include "platform.h"
#include "temporary.h"
#include "utf8_path.h"

namespace cabguard::sim {
namespace fs = std::filesystem;

bool gnuplotAvailable() {
  return !platform::findOnPath("gnuplot").empty();
}

std::string gnuplotQuoted(std::string_view text) {
  // Double quotes, with every byte that could end the string or the command
  // (a quote, a backslash, a line break or any other control character) and
  // every byte gnuplot would substitute (a backquote runs a shell command even
  // inside double quotes) written as an octal escape: gnuplot reads back the
  // very bytes given, and the script's lines stay the script's.
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\' || c == '`' || c == '@' || c == '$') {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string displayText(std::string_view text, std::size_t maxChars) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool continuation = (byte & 0xC0) == 0x80;
    if (!continuation && chars++ == maxChars) {
      // Cut at a character's first byte, so no UTF-8 sequence is split.
      out += "...";
      return out;
    }
    out += byte < 0x20 || byte == 0x7f ? ' ' : text[i];
  }
  return out;
}

PlotOutcome drawPlot(const Scenario& scenario, const fs::path& trace, const PlotRun& run,
                     const fs::path& svg, const fs::path& workDir) {
  return runGnuplot(plotScript(scenario, trace, run, svg), workDir);
}

static PlotOutcome gnuplotOnce(const std::string& scriptText, const fs::path& workDir);

PlotOutcome runGnuplot(const std::string& scriptText, const fs::path& workDir) {
  // One gnuplot at a time: an interruption stops the one tracked child.
  PlotOutcome outcome;
  runExclusive([&]() { outcome = gnuplotOnce(scriptText, workDir); });
  return outcome;
}

static PlotOutcome gnuplotOnce(const std::string& scriptText, const fs::path& workDir) {
  const fs::path gnuplot = platform::findOnPath("gnuplot");
  if (gnuplot.empty()) return {PlotStatus::NoGnuplot, "gnuplot is not installed"};
  const fs::path script = workDir / "plot.gp";
  const fs::path log = workDir / "gnuplot.log";
  if (!trackTemporary(script) || !trackTemporary(log)) {
    removeTemporary(script);
    return {PlotStatus::Failed, "too many temporary files"};
  }
  // Script and log go as soon as gnuplot is done, so that drawing again in
  // the same folder tracks no more files.
  const auto cleanUp = [&] {
    removeTemporary(script);
    removeTemporary(log);
  };
  std::ofstream out(script);
  out << scriptText;
  out.close();
  if (!out) {
    cleanUp();
    return {PlotStatus::Failed, "cannot write the plot script"};
  }
  const int status = platform::runProgram(gnuplot, {host::utf8Of(script)}, log);
  PlotOutcome outcome{PlotStatus::Drawn, {}};
  if (status < 0) {
    outcome = {PlotStatus::NoGnuplot, "gnuplot could not be started"};
  } else if (status != 0) {
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    outcome = {PlotStatus::Failed, "gnuplot failed: " + text.str()};
  }
  cleanUp();
  return outcome;
}

}  // namespace cabguard::sim
