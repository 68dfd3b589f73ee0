// The report of a run as one HTML page that works offline: the charting
// library, the page's own script and the run's data are all inlined.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report_data.h"

namespace cabguard::sim {

// The whole page.
std::string reportHtml(const ReportData& report);

// One page for the drives of a recorded log: the first drive's page, with
// a selector in its header that shows any of them, each with its own data.
std::string drivesReportHtml(const std::vector<ReportData>& drives);

// The run's data as the page reads it (JSON): columns of deltas for time,
// position and speed, change lists for every integer.
std::string reportJson(const ReportData& report);

// Text as a JSON string with its quotes. Bytes that are not UTF-8 become
// U+FFFD, and '<', '>' and '&' are escaped, so the text cannot end the
// script element it is embedded in.
void appendJsonString(std::string& out, std::string_view text);

// Text for an HTML element or a quoted attribute: '<', '>', '&' and '"'
// escaped.
void appendHtmlText(std::string& out, std::string_view text);

}  // namespace cabguard::sim
