#include "permitted_speed.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "beacon_codec.h"
#include "common/protocol.h"
#include "track/beacons.h"

namespace cabguard::sim {
namespace {

// Pattern restrictions hold their slot for this long unless the word says.
constexpr double kSlotLength = 4096.0;
// What a section restriction is built from before its beacons say.
constexpr std::int32_t kSectionSpeed = 120;

// The pattern slot a restriction type writes and the one a release frees.
std::optional<int> restrictionSlot(std::int32_t type) {
  switch (type) {
    case kBeaconRestriction1:
    case kBeaconPacked1:
      return 1;
    case kBeaconRestriction2:
    case kBeaconPacked2:
      return 2;
    case kBeaconRestriction3:
    case kBeaconPacked3:
      return 3;
    case kBeaconRestriction4:
    case kBeaconPacked4:
      return 4;
    case kBeaconLineSpeed:
      return 5;  // the line speed
    default:
      return std::nullopt;
  }
}

std::optional<int> releasedSlot(std::int32_t type) {
  switch (type) {
    case kBeaconRelease1:
      return 1;
    case kBeaconRelease2:
      return 2;
    case kBeaconRelease3:
      return 3;
    case kBeaconRelease4:
      return 4;
    default:
      return std::nullopt;
  }
}

bool staysAtStop(const Signal& s) {
  for (const AspectChange& a : s.aspects) {
    if (a.aspect != 0 && a.aspect != 10) return false;  // the stop aspect and the stop code
  }
  return !s.aspects.empty();
}

class Collector {
 public:
  void passBeacon(const Beacon& b) {
    if (b.type == kBeaconPatternClear) {  // track data withdrawn: back to the line speed
      for (int slot = 1; slot <= 4; ++slot)
        close(slot, b.position);
      return;
    }
    if (auto slot = releasedSlot(b.type)) {
      close(*slot, b.position);
      return;
    }
    if (auto slot = restrictionSlot(b.type)) {
      const FieldValues f = decodeWord(b.type, b.data);
      close(*slot, b.position);
      SpeedLimit limit;
      limit.announcedAt = b.position;
      limit.from = b.position + static_cast<double>(f.at("at"));
      limit.speed = static_cast<double>(f.at("limit"));
      if (b.type >= kBeaconPacked1) {
        limit.to = limit.from + static_cast<double>(f.at("length"));
      } else if (*slot != 5) {
        limit.to = limit.from + kSlotLength;
      }
      open_[static_cast<std::size_t>(*slot)] = limits_.size();
      limits_.push_back(limit);
      return;
    }
    if (b.type == kBeaconRestrictionStep) {
      const RestrictionStep step = decodeRestrictionStep(b.data);
      if (step.subCode == kStepSpeed) pending_.speed = step.value;
      if (step.subCode == kStepDistance) pending_.distance = step.value;
      if (step.subCode == kStepLength) pending_.length = step.value;
      if (step.subCode == kStepCommit) {
        // The entry as the plug-in takes it apart (MaxSpd's cap aside), in
        // whole km/h: the start and length that ride in its fraction are
        // below 1 km/h, but a start of 10000 m or more adds whole ones.
        const RestrictionEntry e = unpackRestrictionEntry(packRestrictionEntry(pending_));
        const double from = b.position + static_cast<double>(e.distance);
        limits_.push_back(
            {from, from + static_cast<double>(e.length), std::trunc(e.speed), b.position});
      }
    }
  }

  void addStopSignal(double position) {
    limits_.push_back({position, kOpenEnd, 0.0, std::nullopt});
  }

  std::vector<SpeedLimit> take() { return std::move(limits_); }

 private:
  static constexpr double kOpenEnd = std::numeric_limits<double>::infinity();

  // A later beacon for the slot, or its release, ends what it held there
  // (at the latest; a limit that had not begun yet ends before it begins).
  void close(int slot, double at) {
    auto& open = open_[static_cast<std::size_t>(slot)];
    if (!open) return;
    SpeedLimit& l = limits_[*open];
    l.to = std::max(l.from, std::min(l.to, at));
    open.reset();
  }

  std::vector<SpeedLimit> limits_;
  std::array<std::optional<std::size_t>, 6> open_{};
  PendingEntry pending_{kSectionSpeed, 0, 0};
};

}  // namespace

std::vector<SpeedLimit> announcedLimits(const Scenario& s) {
  Collector c;
  for (const Beacon& b : s.route.beacons)
    c.passBeacon(b);
  for (const Signal& sig : s.route.signals) {
    if (staysAtStop(sig)) c.addStopSignal(sig.position);
  }
  return c.take();
}

std::vector<SpeedLimit> permittedSpeed(const std::vector<SpeedLimit>& limits, double routeEnd) {
  // Sweep along the route: at each edge a limit begins or ends; between two
  // edges the lowest limit in force holds.
  std::map<double, std::vector<std::pair<bool, double>>> edges;  // (begins, speed)
  for (const SpeedLimit& l : limits) {
    const double to = std::min(l.to, routeEnd);
    if (!(to > l.from)) continue;
    edges[l.from].push_back({true, l.speed});
    edges[to].push_back({false, l.speed});
  }
  std::vector<SpeedLimit> out;
  std::multiset<double> inForce;
  for (auto it = edges.begin(); it != edges.end(); ++it) {
    for (const auto& [begins, speed] : it->second) {
      if (begins) {
        inForce.insert(speed);
      } else {
        inForce.erase(inForce.find(speed));
      }
    }
    const auto next = std::next(it);
    if (inForce.empty() || next == edges.end()) continue;
    const double speed = *inForce.begin();
    if (!out.empty() && out.back().to == it->first && out.back().speed == speed) {
      out.back().to = next->first;
    } else {
      out.push_back({it->first, next->first, speed, std::nullopt});
    }
  }
  return out;
}

}  // namespace cabguard::sim
