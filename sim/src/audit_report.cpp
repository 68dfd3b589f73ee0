/*
 * Turns the audit's results into one HTML page, returned as a string. For each target it first
 * reduces the measured points to a grid of margins, one column per approach speed and one row per
 * combination, and collects these grids in a JSON value. Then it writes the table and an empty
 * chart holder per target, and last the JSON and the scripts that fill the holders in the browser.
 * The target's index ties it together: points, JSON entries, section ids and chart ids all use the
 * same number, so the orders must agree.
 */
#include "audit_report.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "json_fields.h"
#include "report_assets.h"
#include "report_html.h"

namespace cabguard::sim {
namespace {

// Combinations drawn as their own series; the rest share the last.
constexpr std::size_t kSeries = 8;

// A file name beside the page as a relative link: every byte but the
// unreserved ones percent-encoded, so that no '#', '?' or ':' changes what
// the link means.
std::string href(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : name) {
    // A plain char may be negative for bytes above 127, and the shift below would then index
    // outside kHex.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      // High half first: '#' is 0x23 and becomes "%23".
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// JSON that may stand inside a script element.
std::string scriptJson(const Json& json) {
  // With the replace handler, invalid UTF-8 in a label becomes a replacement character; the
  // default handler would throw.
  const std::string text = json.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A label holding "</script>" would otherwise end the element early. JSON.parse turns the
    // escape back into the same character, so the chart still shows the label as given.
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else {
      out += c;
    }
  }
  return out;
}

constexpr const char* kStyle = R"(
body { font: 14px sans-serif; margin: 1.5em; color: #222; }
table { border-collapse: collapse; margin: 1em 0; }
td, th { padding: 0.25em 0.8em; border-bottom: 1px solid #ddd; text-align: left; }
.PASS { color: #1a7f37; font-weight: bold; }
.FAIL { color: #c00000; font-weight: bold; }
.SKIP { color: #777; font-weight: bold; }
section { margin: 2em 0; }
)";

// uPlot pairs series and columns by position, so both arrays grow in step: speeds first, then the
// combinations, then the failures. A null leaves a gap. A target without any approach speed keeps
// its holder empty.
constexpr const char* kScript = R"(
(function () {
  const data = JSON.parse(document.getElementById('audit-data').textContent);
  const colours = ['#1f77b4', '#ff7f0e', '#2ca02c', '#9467bd', '#8c564b', '#e377c2', '#17becf', '#7f7f7f'];
  data.targets.forEach(function (t, i) {
    const holder = document.getElementById('chart-' + i);
    if (!holder || t.speeds.length === 0) return;
    const series = [{label: 'approach speed (km/h)'}];
    const columns = [t.speeds];
    t.series.forEach(function (s, k) {
      series.push({label: s.label || 'margin', stroke: colours[k % colours.length],
                   points: {show: true, size: 4}, width: 1});
      columns.push(s.margins);
    });
    series.push({label: 'FAIL', stroke: '#c00000', width: 0,
                 points: {show: true, size: 8, fill: '#c00000'}});
    columns.push(t.failures);
    new uPlot({
      width: Math.min(1000, window.innerWidth - 60), height: 320,
      scales: {x: {time: false}},
      axes: [{label: 'approach speed (km/h)'}, {label: t.unit}],
      series: series
    }, columns, holder);
  });
})();
)";

}  // namespace

std::string auditPageHtml(const AuditPage& page) {
  Json data;
  data["targets"] = Json::array();
  for (std::size_t i = 0; i < page.targets.size(); ++i) {
    const TargetSummary& t = page.targets[i];
    // One column per approach speed, one series per combination.
    std::vector<double> speeds;
    // Speeds are matched exactly as doubles; two that differ in the last bit get separate columns.
    std::map<double, std::size_t> column;
    for (const AuditPoint& p : page.points) {
      if (p.target == i && p.speed && column.emplace(*p.speed, 0).second)
        speeds.push_back(*p.speed);
    }
    std::sort(speeds.begin(), speeds.end());
    // The column numbers are known only after sorting; until here the map holds 0 for each speed.
    for (std::size_t k = 0; k < speeds.size(); ++k)
      column[speeds[k]] = k;
    std::map<std::string, std::size_t> seriesOf;
    Json series = Json::array();
    Json failures = Json::array();
    for (std::size_t k = 0; k < speeds.size(); ++k)
      failures.push_back(nullptr);
    for (const AuditPoint& p : page.points) {
      if (p.target != i || !p.speed) continue;
      auto found = seriesOf.find(p.combination);
      if (found == seriesOf.end()) {
        // With ten combinations, the first eight get series 0 to 7. The ninth finds the array
        // full, relabels series 7 and joins it, as does the tenth, so the eighth combination's
        // margins are then part of the shared series too.
        if (series.size() < kSeries) {
          Json one;
          one["label"] = p.combination;
          one["margins"] = Json(std::vector<Json>(speeds.size(), nullptr));
          series.push_back(one);
        } else {
          series[kSeries - 1]["label"] = "other combinations";
        }
        found = seriesOf.emplace(p.combination, series.size() - 1).first;
      }
      Json& margins = series[found->second]["margins"];
      const std::size_t k = column[*p.speed];
      // The lowest margin wins where several points meet in one cell: 3.2 and then -1.5 leaves
      // -1.5. A NaN margin is skipped, so its cell stays null unless another point fills it.
      if (std::isfinite(p.margin) &&
          (margins[k].is_null() || p.margin < margins[k].get<double>())) {
        margins[k] = p.margin;
      }
      // Failures share one row across all combinations, so only the lowest failing margin at each
      // speed is marked.
      if (p.fail && std::isfinite(p.margin) &&
          (failures[k].is_null() || p.margin < failures[k].get<double>())) {
        failures[k] = p.margin;
      }
    }
    Json target;
    target["speeds"] = speeds;
    target["series"] = series;
    target["failures"] = failures;
    target["unit"] = isStopTarget(t.target.kind) ? "margin (m), below 0: passed"
                                                 : "margin (km/h), below 0: over";
    data["targets"].push_back(target);
  }

  std::string out;
  out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>audit: ";
  appendHtmlText(out, page.title);
  out += "</title>\n<style>";
  out.append(report_assets::chartStyle());
  out += kStyle;
  out += "</style></head><body>\n<h1>audit: ";
  appendHtmlText(out, page.title);
  out += "</h1>\n<p>";
  appendHtmlText(out, page.scenario);
  out +=
      "</p>\n<table><tr><th>target</th><th>result</th><th>worst approach</th>"
      "<th>approach speeds that hold</th><th>worst approach's run</th></tr>\n";
  for (std::size_t i = 0; i < page.targets.size(); ++i) {
    const TargetSummary& t = page.targets[i];
    // One failure outweighs everything else; SKIP means that nothing failed and there is no worst
    // approach to show.
    const char* verdict = t.failed > 0 ? "FAIL" : t.worst ? "PASS" : "SKIP";
    out += "<tr><td><a href=\"#target-" + std::to_string(i) + "\">";
    appendHtmlText(out, t.target.name);
    out += std::string("</a></td><td class=\"") + verdict + "\">" + verdict + "</td><td>";
    appendHtmlText(out, t.worst ? t.worstText : std::string("no approach reached it"));
    out += "</td><td>";
    appendHtmlText(out, t.heldText);
    out += "</td><td>";
    if (!t.report.empty()) {
      out += "<a href=\"";
      out += href(t.report);
      out += "\">full report</a>";
    }
    out += "</td></tr>\n";
  }
  out += "</table>\n";
  for (std::size_t i = 0; i < page.targets.size(); ++i) {
    const TargetSummary& t = page.targets[i];
    out += "<section id=\"target-" + std::to_string(i) + "\"><h2>";
    appendHtmlText(out, t.target.name);
    out += "</h2><div id=\"chart-" + std::to_string(i) + "\"></div>";
    if (!t.profileText.empty()) {
      out += "<p>The scenario's own driver: ";
      appendHtmlText(out, t.profileText);
      out += ".</p>";
    }
    if (!t.report.empty()) {
      out += "<p><a href=\"";
      out += href(t.report);
      out += "\">the worst approach's run (";
      appendHtmlText(out, t.worstText);
      out += ")</a></p>";
    }
    out += "</section>\n";
  }
  // The browser doesn't run this type, it only keeps the text. The element must precede the chart
  // code, which looks it up, and the holders, as soon as it is parsed.
  out += "<script type=\"application/json\" id=\"audit-data\">";
  out += scriptJson(data);
  out += "</script>\n<script>/*\n";
  // The licence stands inside a script comment, so its text must not contain the closing mark. The
  // library has to come before kScript, which calls uPlot at once.
  out.append(report_assets::chartLicence());
  out += "*/\n";
  out.append(report_assets::chartScript());
  out += "</script>\n<script>";
  out += kScript;
  out += "</script>\n</body></html>\n";
  return out;
}

}  // namespace cabguard::sim
