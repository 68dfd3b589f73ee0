#include "plot_labels.h"

#include <iterator>
#include <map>

namespace cabguard::sim {
namespace {

// One row's labels by their left edge; each holds its right edge.
using Row = std::map<double, double>;

bool fits(const Row& row, double left, double right, double gap) {
  auto next = row.lower_bound(left);
  if (next != row.end() && next->first < right + gap) return false;
  if (next != row.begin() && std::prev(next)->second + gap > left) return false;
  return true;
}

}  // namespace

std::vector<LabelPlaced> placeLabels(const std::vector<LabelWanted>& wanted,
                                     const LabelGeometry& g) {
  std::vector<Row> rows(static_cast<std::size_t>(g.rows > 0 ? g.rows : 0));
  std::vector<LabelPlaced> placed;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const LabelWanted& w = wanted[i];
    const double width = static_cast<double>(w.text.size()) * g.charPx;
    // Right of the marker, unless that runs past the panel's right edge.
    const bool leftOfMarker = w.x + g.gapPx + width > g.widthPx;
    const double left = leftOfMarker ? w.x - g.gapPx - width : w.x + g.gapPx;
    const double right = left + width;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (!fits(rows[r], left, right, g.gapPx)) continue;
      rows[r].emplace(left, right);
      placed.push_back({i, static_cast<int>(r), left, right, leftOfMarker});
      break;
    }
  }
  return placed;
}

}  // namespace cabguard::sim
