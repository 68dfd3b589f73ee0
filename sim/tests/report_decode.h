// The report's data read back as the page reads it, for tests that compare
// what two reports show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace cabguard::sim::test {

using nlohmann::json;

// The page's decoding, written again from the format: running sums of
// deltas ([n, d] is n deltas of d) over the scale, and change lists.
inline std::vector<double> decodeColumn(const json& c, std::size_t n) {
  std::vector<double> out;
  if (c.contains("period")) {
    for (std::size_t i = 0; i < n; ++i)
      out.push_back(static_cast<double>(i) * c["period"].get<double>());
    return out;
  }
  const double scale = c["scale"].get<double>();
  std::int64_t sum = 0;
  for (const json& d : c["deltas"]) {
    const bool run = d.is_array();
    const std::int64_t count = run ? d[0].get<std::int64_t>() : 1;
    const std::int64_t delta = run ? d[1].get<std::int64_t>() : d.get<std::int64_t>();
    for (std::int64_t k = 0; k < count; ++k) {
      sum += delta;
      out.push_back(static_cast<double>(sum) / scale);
    }
  }
  return out;
}

inline std::vector<std::int32_t> decodeSteps(const json& list, std::size_t n) {
  std::vector<std::int32_t> out(n, 0);
  std::size_t frame = 0;
  for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
    frame += list[i].get<std::size_t>();
    for (std::size_t f = frame; f < n; ++f)
      out[f] = list[i + 1].get<std::int32_t>();
  }
  return out;
}

// The data embedded in a report page on disk.
inline json reportDataOf(const std::string& page) {
  const std::string open = "<script type=\"application/json\" id=\"run-data\">";
  const std::size_t at = page.find(open);
  if (at == std::string::npos) return json();
  const std::size_t end = page.find("</script>", at);
  return json::parse(page.substr(at + open.size(), end - at - open.size()));
}

inline json reportDataIn(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return reportDataOf(std::string(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace cabguard::sim::test
