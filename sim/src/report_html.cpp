/*
 * Turns the plain data of a run into one JSON text and sets that text into a page template.
 * reportJson writes a single object from front to back, and its helpers all append to the same
 * growing string. Long columns shrink on the way: reals become whole quanta, then deltas, then
 * counted runs, while integers become lists of changes. reportHtml walks the template from start
 * to end and puts title, styles, scripts and JSON where the markers stand. drivesReportHtml takes
 * such a page, built for the first drive, and inserts a selector and the JSON of each drive into
 * the finished text.
 */
#include "report_html.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "report_assets.h"

namespace cabguard::sim {
namespace {

// Quantum of the delta-coded columns: microseconds, millimetres and
// thousandths of a km/h, finer than the trace prints them.
constexpr double kTimeScale = 1e6;
constexpr double kPositionScale = 1e3;
constexpr double kSpeedScale = 1e3;
// A run of equal deltas at least this long is written once with its count.
constexpr std::size_t kMinRun = 3;

// The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of room
// and its error code needs no look. It ignores the locale, so no grouping marks get into the JSON.
void appendInt(std::string& out, std::int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void appendNumber(std::string& out, double v) {
  // JSON has no form for infinity or NaN; null keeps the document readable.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// A value in whole quanta; what is not finite or beyond ±2^53 quanta is kept
// at the nearest representable figure so the page's sums stay exact.
std::int64_t quantize(double v, double scale) {
  constexpr double kLimit = 9007199254740992.0;
  // Rounds to the nearest quantum: 43.2106 km/h at scale 1000 is 43210.6 and becomes 43211.
  const double q = std::nearbyint(v * scale);
  // True for NaN alone. Casting NaN, an infinity or too large a figure to an integer is undefined,
  // so this test and the two below must come before the cast.
  if (!(q == q)) return 0;
  if (q > kLimit) return static_cast<std::int64_t>(kLimit);
  if (q < -kLimit) return -static_cast<std::int64_t>(kLimit);
  return static_cast<std::int64_t>(q);
}

// {"scale":S,"deltas":[...]}: the column is the running sum of the deltas
// divided by S; [n,d] stands for n deltas of d.
template <typename T>
void appendDeltaColumn(std::string& out, const std::vector<T>& column, double scale) {
  out += "{\"scale\":";
  appendNumber(out, scale);
  out += ",\"deltas\":[";
  std::int64_t previous = 0;
  std::size_t i = 0;
  bool first = true;
  const std::size_t n = column.size();
  // Deltas are taken between rounded values, not raw ones, so rounding errors do not add up along
  // the run: the sum up to a frame is that frame's own rounded value. The first delta counts from
  // 0. Positions 0, 0.5, 1.0, 1.5 and 1.7 m give 0, 500, 500, 500, 200.
  std::vector<std::int64_t> deltas(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::int64_t q = quantize(static_cast<double>(column[k]), scale);
    deltas[k] = q - previous;
    previous = q;
  }
  // The deltas 0, 500, 500, 500, 200 leave this loop as 0,[3,500],200.
  while (i < n) {
    std::size_t j = i + 1;
    while (j < n && deltas[j] == deltas[i])
      ++j;
    if (!first) out += ',';
    first = false;
    // In a run that is too short, one delta is written and the scan starts again at the next, so
    // two deltas of 500 come out as 500,500.
    if (j - i >= kMinRun) {
      out += '[';
      appendInt(out, static_cast<std::int64_t>(j - i));
      out += ',';
      appendInt(out, deltas[i]);
      out += ']';
      i = j;
    } else {
      appendInt(out, deltas[i]);
      ++i;
    }
  }
  out += "]}";
}

// [frame step, value, frame step, value, ...], each frame counted from the
// previous change.
void appendSteps(std::string& out, const StepColumn& c) {
  // Changes at frames 0, 120 and 150 to the values 0, 3 and 0 give [0,0,120,3,30,0].
  out += '[';
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < c.frames.size(); ++i) {
    if (i > 0) out += ',';
    // Widened before the subtraction, so the step is worked out in signed 64 bits and not in
    // wrapping unsigned arithmetic.
    appendInt(out, static_cast<std::int64_t>(c.frames[i]) - previous);
    out += ',';
    appendInt(out, c.values[i]);
    previous = c.frames[i];
  }
  out += ']';
}

// Exact equality, with no tolerance: the single period may stand for the whole column only if
// index times period gives back the very same doubles. A clock that adds the period up frame by
// frame can differ in the last bits; its times then go out as deltas. A run without frames counts
// as uniform.
bool uniformTime(const ReportFrames& f, double period) {
  for (std::size_t i = 0; i < f.time.size(); ++i) {
    if (f.time[i] != static_cast<double>(i) * period) return false;
  }
  return true;
}

// The length of the UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  std::size_t len = 0;
  std::uint32_t cp = 0;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    // The lead byte's share of the code point: five bits here, four and three in the longer forms.
    // C3 A9 starts with 3, and the loop below makes it (3 << 6) | 29 hex, which is E9.
    cp = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07u;
  } else {
    // Ends up here: a continuation byte with no lead, C0 and C1, which could only begin overlong
    // forms, and F5 upwards, which would lie beyond U+10FFFF.
    return 0;
  }
  // A sequence cut off by the end of the text. Without this test the loop below would read past
  // the view.
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3Fu);
  }
  // Overlong forms, surrogates and code points beyond U+10FFFF.
  if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    // E0 80 80 gets here as a three-byte form of 0, and ED A0 80 as the surrogate D800.
    return 0;
  }
  return len;
}

// The key is written as it stands, so it must be text that needs no JSON escaping.
void appendKey(std::string& out, const char* key) {
  out += '"';
  out += key;
  out += "\":";
}

void appendRoute(std::string& out, const ReportData& r) {
  appendKey(out, "signals");
  out += '[';
  for (std::size_t i = 0; i < r.signals.size(); ++i) {
    const Signal& s = r.signals[i];
    if (i > 0) out += ',';
    out += "{\"position\":";
    appendNumber(out, s.position);
    out += ",\"label\":";
    appendJsonString(out, s.label);
    out += ",\"aspects\":[";
    for (std::size_t k = 0; k < s.aspects.size(); ++k) {
      if (k > 0) out += ',';
      // Aspect changes are bare pairs of time and aspect, and the permitted stretches below are
      // triples of from, to and speed. The order inside the brackets is the format, so a change
      // here needs the same change in the page's script.
      out += '[';
      appendNumber(out, s.aspects[k].time);
      out += ',';
      appendInt(out, s.aspects[k].aspect);
      out += ']';
    }
    out += "]}";
  }
  out += "],";
  appendKey(out, "marks");
  out += '[';
  for (std::size_t i = 0; i < r.marks.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"position\":";
    appendNumber(out, r.marks[i].position);
    out += ",\"label\":";
    appendJsonString(out, r.marks[i].label);
    out += '}';
  }
  out += "],";
  appendKey(out, "permitted");
  out += '[';
  for (std::size_t i = 0; i < r.permitted.size(); ++i) {
    if (i > 0) out += ',';
    out += '[';
    appendNumber(out, r.permitted[i].from);
    out += ',';
    appendNumber(out, r.permitted[i].to);
    out += ',';
    appendNumber(out, r.permitted[i].speed);
    out += ']';
  }
  out += "],";
  // Beacons and aspects in the order the plug-in received them.
  appendKey(out, "calls");
  out += '[';
  for (std::size_t i = 0; i < r.routeCalls.size(); ++i) {
    const RouteCall& c = r.routeCalls[i].call;
    if (i > 0) out += ',';
    out += "{\"time\":";
    appendNumber(out, c.time);
    out += ",\"position\":";
    appendNumber(out, c.position);
    // No member names the kind of call. What tells them apart is the keys present: "type" and its
    // companions for a beacon, "signal" for an aspect.
    if (c.isBeacon) {
      out += ",\"type\":";
      appendInt(out, c.beacon.type);
      out += ",\"aspect\":";
      appendInt(out, c.beacon.aspect);
      out += ",\"distance\":";
      // Widening keeps the float's exact value, so a distance of 0.1f is printed as
      // 0.10000000149011612.
      appendNumber(out, static_cast<double>(c.beacon.distance));
      out += ",\"data\":";
      appendInt(out, c.beacon.data);
      out += ",\"text\":";
      appendJsonString(out, r.routeCalls[i].text);
    } else {
      out += ",\"signal\":";
      appendInt(out, c.aspect);
    }
    out += '}';
  }
  out += "],";
}

void appendInterventions(std::string& out, const ReportData& r) {
  appendKey(out, "interventions");
  out += '[';
  for (std::size_t i = 0; i < r.interventions.size(); ++i) {
    const ReportIntervention& v = r.interventions[i];
    if (i > 0) out += ',';
    out += "{\"time\":";
    appendNumber(out, v.time);
    out += ",\"endTime\":";
    appendNumber(out, v.endTime);
    out += ",\"position\":";
    appendNumber(out, v.position);
    out += ",\"endPosition\":";
    appendNumber(out, v.endPosition);
    out += ",\"speed\":";
    appendNumber(out, v.speed);
    out += ",\"notches\":[";
    for (std::size_t k = 0; k < v.notches.size(); ++k) {
      if (k > 0) out += ',';
      appendInt(out, v.notches[k]);
    }
    out += "],\"cause\":";
    appendJsonString(out, v.cause);
    out += '}';
  }
  out += "],";
}

void appendFrames(std::string& out, const ReportData& r) {
  const ReportFrames& f = r.frames;
  appendKey(out, "frames");
  // The count goes out by itself because neither a bare period nor a change list says how many
  // frames there are.
  appendInt(out, static_cast<std::int64_t>(f.size()));
  out += ',';
  appendKey(out, "time");
  // The time member has two shapes, an object with the period or one with scale and deltas, and a
  // reader must accept both.
  if (uniformTime(f, r.framePeriod)) {
    out += "{\"period\":";
    appendNumber(out, r.framePeriod);
    out += '}';
  } else {
    appendDeltaColumn(out, f.time, kTimeScale);
  }
  out += ',';
  appendKey(out, "position");
  appendDeltaColumn(out, f.position, kPositionScale);
  out += ',';
  appendKey(out, "speed");
  appendDeltaColumn(out, f.speed, kSpeedScale);
  out += ',';
  // An unknown curve is left out altogether, so a missing key, not an empty column, is the sign
  // for it.
  if (!r.brakingCurve.empty()) {
    appendKey(out, "brakingCurve");
    appendDeltaColumn(out, r.brakingCurve, kSpeedScale);
    out += ',';
  }
  appendKey(out, "steps");
  out += '{';
  const std::pair<const char*, const StepColumn*> handles[] = {{"driverBrake", &f.driverBrake},
                                                               {"driverPower", &f.driverPower},
                                                               {"brake", &f.brake},
                                                               {"power", &f.power},
                                                               {"reverser", &f.reverser}};
  for (const auto& [name, column] : handles) {
    appendKey(out, name);
    appendSteps(out, *column);
    out += ',';
  }
  // The key carries the plug-in's index, while the column is found by its place in the list: if
  // kReportPanel[0] were 5, panel[0] would go out as "p5".
  for (std::size_t i = 0; i < kReportPanel.size(); ++i) {
    out += "\"p";
    appendInt(out, kReportPanel[i]);
    out += "\":";
    appendSteps(out, f.panel[i]);
    // The comma needs no test here or in the loop above because sound entries follow. That holds
    // as long as kReportSounds is not empty; its loop is the one that drops the last comma.
    out += ',';
  }
  for (std::size_t i = 0; i < kReportSounds.size(); ++i) {
    out += "\"s";
    appendInt(out, kReportSounds[i]);
    out += "\":";
    appendSteps(out, f.sound[i]);
    if (i + 1 < kReportSounds.size()) out += ',';
  }
  out += '}';
}

}  // namespace

// Going byte by byte is enough: the four characters are ASCII, and the bytes of longer UTF-8
// sequences are all 80 hex or above. The apostrophe passes unchanged, so an attribute must stand
// in double quotes.
void appendHtmlText(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // The body moves the index itself, by one for an ASCII or a bad byte and by the whole length for
  // a longer sequence.
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t len = utf8Length(text, i);
    // Each bad byte gets its own replacement: E2 82 at the end of the text gives two. Stepping a
    // single byte keeps a valid character right after a bad byte.
    if (len == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (len > 1) {
      // Copied raw rather than as an escape, so the result must be read as UTF-8.
      out.append(text.substr(i, len));
      i += len;
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == '<' || c == '>' || c == '&') {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

std::string reportJson(const ReportData& r) {
  std::string out;
  // About 10 bytes a frame for a typical run; reserving avoids most copies.
  out.reserve(4096 + r.frames.size() * 10);
  out += '{';
  appendKey(out, "title");
  appendJsonString(out, r.title);
  out += ',';
  appendKey(out, "source");
  appendJsonString(out, r.source);
  out += ',';
  appendKey(out, "recorded");
  out += r.recorded ? "true" : "false";
  out += ',';
  appendKey(out, "framePeriod");
  appendNumber(out, r.framePeriod);
  out += ',';
  appendKey(out, "brakeNotches");
  appendInt(out, r.brakeNotches);
  out += ',';
  appendKey(out, "summary");
  appendJsonString(out, r.summary);
  out += ',';
  appendKey(out, "passed");
  // Three states: null means that there is no verdict, which is not the same as a failed run.
  out += r.passed ? (*r.passed ? "true" : "false") : "null";
  out += ',';
  appendKey(out, "verdict");
  out += '[';
  for (std::size_t i = 0; i < r.verdict.size(); ++i) {
    if (i > 0) out += ',';
    appendJsonString(out, r.verdict[i]);
  }
  out += "],";
  appendKey(out, "remarks");
  out += '[';
  for (std::size_t i = 0; i < r.remarks.size(); ++i) {
    if (i > 0) out += ',';
    appendJsonString(out, r.remarks[i]);
  }
  out += "],";
  appendKey(out, "settings");
  out += '[';
  for (std::size_t i = 0; i < r.settings.size(); ++i) {
    const ReportSettingsFile& s = r.settings[i];
    if (i > 0) out += ',';
    out += "{\"name\":";
    appendJsonString(out, s.name);
    out += ",\"path\":";
    appendJsonString(out, s.path);
    out += ",\"read\":";
    out += s.read ? "true" : "false";
    out += ",\"settings\":[";
    for (std::size_t k = 0; k < s.settings.size(); ++k) {
      const ReportSetting& v = s.settings[k];
      if (k > 0) out += ',';
      out += "{\"section\":";
      appendJsonString(out, v.section);
      out += ",\"key\":";
      appendJsonString(out, v.key);
      out += ",\"text\":";
      appendJsonString(out, v.text);
      out += ",\"value\":";
      appendJsonString(out, v.value);
      out += ",\"line\":";
      appendInt(out, v.line);
      out += '}';
    }
    out += "]}";
  }
  out += "],";
  appendKey(out, "scales");
  out += "{\"sections\":";
  appendInt(out, r.scales.sections);
  out += ",\"stopDistance\":";
  appendInt(out, r.scales.stopDistance);
  out += ",\"crossings\":";
  appendInt(out, r.scales.crossings);
  out += "},";
  appendKey(out, "chart");
  appendJsonString(out, "uPlot " + std::string(report_assets::chartVersion()));
  out += ',';
  // From here on the helpers write the separators. The first two end with a comma and appendFrames
  // does not, so it has to stay last.
  appendRoute(out, r);
  appendInterventions(out, r);
  appendFrames(out, r);
  out += '}';
  return out;
}

std::string reportHtml(const ReportData& report) {
  const std::string_view page = report_assets::pageTemplate();
  const std::string json = reportJson(report);
  std::string out;
  // The JSON is built first so that its length is known here. The flat 65536 is for the parts not
  // added up, such as the styles and the page's script; if they need more, the string grows once
  // more and nothing else changes.
  out.reserve(page.size() + json.size() + report_assets::chartScript().size() + 65536);
  // Each marker is replaced once, wherever it stands in the page.
  const std::pair<std::string_view, int> markers[] = {
      {"<!--cabguard:title-->", 0}, {"/*cabguard:chart-style*/", 1},
      {"/*cabguard:style*/", 2},    {"/*cabguard:chart-script*/", 3},
      {"<!--cabguard:data-->", 4},  {"/*cabguard:script*/", 5}};
  // The first byte of the template not yet dealt with. The search runs over the template and not
  // over the text put in, so a marker's wording inside the data or a script is not expanded.
  std::size_t pos = 0;
  for (;;) {
    std::size_t at = std::string_view::npos;
    std::size_t length = 0;
    int what = -1;
    for (const auto& [marker, kind] : markers) {
      const std::size_t found = page.find(marker, pos);
      // npos is the largest value there is: a marker that is not found cannot pass this test, and
      // the first hit beats the starting value.
      if (found < at) {
        at = found;
        length = marker.size();
        what = kind;
      }
    }
    if (what < 0) break;
    out.append(page.substr(pos, at - pos));
    switch (what) {
      case 0:
        appendHtmlText(out, report.title);
        break;
      case 1:
        out.append(report_assets::chartStyle());
        break;
      case 2:
        out.append(report_assets::pageStyle());
        break;
      case 3:
        // The licence goes in front of the library as a script comment, so its text must not hold
        // the sign that closes one.
        out += "/*\n";
        out.append(report_assets::chartLicence());
        out += "*/\n";
        out.append(report_assets::chartScript());
        break;
      case 4:
        // Put in without HTML escaping: appendJsonString has already escaped the text, and a
        // script element's content is not decoded for entities, so escaping here would spoil the
        // JSON.
        out.append(json);
        break;
      default:
        out.append(report_assets::pageScript());
    }
    pos = at + length;
  }
  out.append(page.substr(pos));
  return out;
}

std::string drivesReportHtml(const std::vector<ReportData>& drives) {
  // The list must not be empty, since front() needs an element.
  std::string page = reportHtml(drives.front());
  // The selector, under the source line.
  std::string selector = "<div class=\"source\"><label>drive <select id=\"drive\">";
  // Options count from 1, as the element ids and the address do: drives[1] is option 2,
  // drive-data-2 and #drive-2.
  for (std::size_t k = 0; k < drives.size(); ++k) {
    selector += "<option value=\"" + std::to_string(k + 1) + "\">";
    appendHtmlText(selector, drives[k].title);
    selector += "</option>";
  }
  selector += "</select></label></div>";
  // Searched for as exact text, so a change to this element in the template has to be made here
  // too.
  const std::string source = "<div id=\"source\" class=\"source\"></div>";
  const std::size_t at = page.find(source);
  if (at != std::string::npos) page.insert(at + source.size(), selector);
  // Every drive's data, and before the page's script reads it, the chosen
  // drive's data in its place; the choice lives in the address (#drive-2).
  std::string blobs;
  // The first drive is written here as well, although its data already fills run-data: the script
  // below overwrites run-data, and choosing drive 1 copies from drive-data-1. The JSON type keeps
  // the browser from running the blocks.
  for (std::size_t k = 0; k < drives.size(); ++k) {
    blobs += "<script type=\"application/json\" id=\"drive-data-" + std::to_string(k + 1) + "\">" +
             reportJson(drives[k]) + "</script>\n";
  }
  // The browser runs this as soon as it reaches it, so the selector, the data blocks and run-data
  // must stand earlier in the page. A number in the address that fits no drive leaves the first
  // drive's data in place. A new choice reloads the page because the copy is made only while
  // loading.
  blobs +=
      "<script>(function () {\n"
      "  const m = /^#drive-([0-9]+)$/.exec(location.hash);\n"
      "  const chosen = document.getElementById('drive-data-' + (m ? m[1] : '1'));\n"
      "  const select = document.getElementById('drive');\n"
      "  if (chosen) {\n"
      "    document.getElementById('run-data').textContent = chosen.textContent;\n"
      "    select.value = m ? m[1] : '1';\n"
      "  }\n"
      "  select.addEventListener('change', () => {\n"
      "    location.hash = 'drive-' + select.value;\n"
      "    location.reload();\n"
      "  });\n"
      "})();</script>\n";
  const std::string data = "<script type=\"application/json\" id=\"run-data\">";
  const std::size_t dataAt = page.find(data);
  // Every less-than sign in the JSON's strings is escaped, so the first closing tag after the
  // opening one is the element's own.
  const std::size_t end = dataAt == std::string::npos ? dataAt : page.find("</script>", dataAt);
  // 9 is the length of the closing tag, so the blocks land right behind the data element and
  // before whatever script comes after it.
  if (end != std::string::npos) page.insert(end + 9, "\n" + blobs);
  return page;
}

}  // namespace cabguard::sim
