// The least any plug-in does per frame: keep the host's state, form the frame
// time, write the 46 panel and 9 sound elements, return the handles. The
// values written come from memory so that the stores cannot be folded away.
#include <array>
#include <cstdint>

#include "common/host_records.h"
#include "common/protocol.h"

// The copy of the host's state is visible outside the library, so that the
// copy is really made.
extern "C" __attribute__((visibility("default"))) VehicleState floorVehicleState;
VehicleState floorVehicleState{};

namespace {

std::int32_t previousTimeMs = 0;
std::int32_t frameTimeMs = 0;
Handles driverHandles{0, 0, 1, 0};
std::array<std::int32_t, 46> panelValues{};
std::array<std::int32_t, 9> soundValues{};

constexpr const auto& kPanel = cabguard::kPanelElementsWritten;
constexpr const auto& kSound = cabguard::kSoundElementsWritten;

}  // namespace

extern "C" __attribute__((visibility("default"))) Handles FloorElapse(VehicleState s,
                                                                      std::int32_t* panel,
                                                                      std::int32_t* sound) {
  floorVehicleState = s;
  frameTimeMs = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.timeMs) -
                                          static_cast<std::uint32_t>(previousTimeMs));
  previousTimeMs = s.timeMs;
  panelValues[0] = frameTimeMs;
  for (std::size_t i = 0; i < kPanel.size(); ++i)
    panel[kPanel[i]] = panelValues[i];
  for (std::size_t i = 0; i < kSound.size(); ++i)
    sound[kSound[i]] = soundValues[i];
  return Handles{driverHandles.brake, driverHandles.power, driverHandles.reverser, 0};
}
