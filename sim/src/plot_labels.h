// Where the plot's labels go: in rows across the top of the speed panel, each
// beside its marker, never over another label. Labels that find no room are
// left out (their marker stays), the first ones asked for first, so signals
// and marks go before beacons.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cabguard::sim {

struct LabelGeometry {
  double widthPx = 860.0;  // the panel's width
  double charPx = 6.0;     // one character of the label font
  double gapPx = 4.0;      // between a marker and its label, and between labels
  int rows = 8;
};

struct LabelWanted {
  double x = 0.0;  // the marker, in pixels from the panel's left edge
  std::string text;
};

struct LabelPlaced {
  std::size_t wanted = 0;  // index into the labels asked for
  int row = 0;             // 0 at the top
  double left = 0.0;       // pixels
  double right = 0.0;
  bool leftOfMarker = false;  // set where the right edge had no room
};

std::vector<LabelPlaced> placeLabels(const std::vector<LabelWanted>& wanted,
                                     const LabelGeometry& geometry);

}  // namespace cabguard::sim
