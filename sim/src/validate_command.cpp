// cabguard-sim validate: every problem of a scenario, and what each beacon's
// data word will tell the plug-in.
#include <cstdio>

#include "beacon_codec.h"
#include "commands.h"
#include "scenario_reader.h"

namespace cabguard::sim {
namespace {

constexpr int kMaxStatus = 255;

}  // namespace

int validateCommand(const std::filesystem::path& file, std::ostream& out) {
  const ScenarioRead read = readScenario(file);
  for (const Problem& p : read.problems)
    out << formatProblem(file, p) << "\n";
  if (!read.scenario) {
    out << read.problems.size() << (read.problems.size() == 1 ? " problem\n" : " problems\n");
    return static_cast<int>(std::min<std::size_t>(read.problems.size(), kMaxStatus));
  }
  const Scenario& s = *read.scenario;
  out << displayName(file) << ": scenario " << s.name << ", " << s.route.beacons.size() << " beacons, "
      << s.route.signals.size() << " signals, frame period " << s.framePeriod << " s\n";
  for (const Beacon& b : s.route.beacons) {
    // Aspect and distance as the host would fill them in at the start.
    const Signal* signal = nullptr;
    for (const Signal& sig : s.route.signals) {
      if (sig.position >= b.position) {
        signal = &sig;
        break;
      }
    }
    const std::int32_t aspect =
        b.aspect ? *b.aspect : (signal ? signal->aspects.front().aspect : 0);
    const float distance =
        b.distance ? *b.distance
                   : (signal ? static_cast<float>(signal->position - b.position) : 0.0f);
    char head[160];
    std::snprintf(head, sizeof head, "  %9.1f m  type %5d  aspect %3d  distance %8.1f  data %11d  ",
                  b.position, b.type, aspect, static_cast<double>(distance), b.data);
    out << head << describeBeacon(b.type, aspect, distance, b.data) << "\n";
  }
  out << "0 problems\n";
  return 0;
}

}  // namespace cabguard::sim
