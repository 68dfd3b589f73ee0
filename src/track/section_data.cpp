// Section track data: segment boundaries, authority, segment and section
// lists, and restriction entries, written into both channels, channel 0 first.
#include "controller/controller.h"
#include "controller/section_entries.h"
#include "track/beacons.h"

namespace cabguard {

void Controller::setSegmentBoundary(double x) {
  if (!modesOn) return;
  sectionDataValid = {true, true};
  for (auto& list : segmentLengths) {
    if (list.empty()) list.push_back(0.0);  // keeps the one-element invariant
    list.front() = x;
  }
}

void Controller::takeSectionData(std::int32_t value, std::int32_t mode, std::int32_t word) {
  const bool accepted = takesSectionData(sectionArmEnable, speed());
  const double v = static_cast<double>(value);
  for (int ch = 0; ch < kChannels; ++ch) {
    switch (mode) {
      case 0:
        // A beacon never lowers the authority.
        if (accepted && v > authorityDistance[ch]) authorityDistance[ch] = v;
        break;
      case 1:
        if (!accepted) break;
        segmentLengths[ch].assign(1, v);
        if (ch == 0 && recordsSection(word)) sections.assign(1, SectionPair{0.0, v});
        break;
      case 2: {
        const std::int32_t sum = segmentLengths[ch].sumOfFirst(segmentLengths[ch].size());
        // Exact in double: the int32 difference could overflow.
        const double rest = v - static_cast<double>(sum);
        if (accepted) segmentLengths[ch].push_back(rest);
        // Sections are recorded whether or not the segment was accepted.
        if (ch == 0 && recordsSection(word))
          sections.push_back(SectionPair{static_cast<double>(sum), rest});
        break;
      }
      default:
        break;
    }
  }
}

RestrictionEntry unpackRestrictionEntry(std::int64_t packed) {
  constexpr std::int64_t kSpeedScale = 100000000;
  constexpr std::int64_t kDistanceScale = 10000;
  // The fields come apart in integer arithmetic, truncating toward zero.
  return RestrictionEntry{static_cast<double>(packed) / 1e8,
                          packed / kDistanceScale - (packed / kSpeedScale) * kDistanceScale,
                          packed - (packed / kDistanceScale) * kDistanceScale};
}

void Controller::addRestrictionEntry(std::int64_t packed) {
  const RestrictionEntry entry = unpackRestrictionEntry(packed);
  const double s = entry.speed;
  const double target = maxSpd > s ? s : maxSpd;
  const auto distance = static_cast<double>(entry.distance);
  const auto length = static_cast<double>(entry.length);
  for (int ch = 0; ch < kChannels; ++ch) {
    if (!sectionDataValid[ch]) continue;
    appendSectionEntry(*this, ch, target, distance, length, 20.0);
  }
}

}  // namespace cabguard
