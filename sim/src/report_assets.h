// The files of the report page, built into the program so that it writes
// reports without anything installed beside it.
#pragma once

#include <string_view>

namespace cabguard::sim::report_assets {

std::string_view pageTemplate();  // the HTML with the markers below
std::string_view pageStyle();     // the page's own CSS
std::string_view pageScript();    // the panel and the glue
std::string_view chartScript();   // the charting library (minified)
std::string_view chartStyle();
std::string_view chartLicence();
std::string_view chartVersion();

}  // namespace cabguard::sim::report_assets
