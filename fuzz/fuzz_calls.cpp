// Fuzzes whole call sequences: every entry point of the boundary with every
// kind of argument, settings values included, and checks after every call
// what must hold whatever the host does: every written element within its
// values (oracle/output_sets.h), a replaced notch between the driver's and
// the emergency notch with power cut, and a second instance given the same
// calls giving the same outputs.
//
// Input format: a sequence of operations, each an opcode byte followed by its
// arguments as InputReader draws them (see kOp* below).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/numeric.h"
#include "fuzz_check.h"
#include "input_reader.h"
#include "oracle/output_sets.h"
#include "plugin/boundary.h"
#include "settings/profile_file.h"

namespace cabguard::fuzz {
namespace {

enum Op : std::uint8_t {
  kOpInitialize,
  kOpVehicleSpec,  // int32 notches
  kOpFrameStep,    // float speed, int32 step of the host clock
  kOpFrameAt,      // float speed, int32 absolute time
  kOpFrames,       // byte count, float speed, int32 step: count frames
  kOpPower,        // int32
  kOpBrake,        // int32
  kOpReverser,     // int32
  kOpKeyDown,      // key
  kOpKeyUp,        // key
  kOpSignal,       // aspect
  kOpBeacon,       // type, int32 aspect, float distance, int32 data
  kOpSetting,      // byte key index, bytes value (length 0..23; 23: missing)
  kOpCount
};

constexpr std::int32_t kBeaconTypes[] = {3,    4,    5,    6,    7,    8,    9,    10,   12,
                                         16,   18,   19,   20,   21,   25,   3106, 3107, 3108,
                                         3109, 3110, 5001, 5002, 5003, 5004, 5005, 5006, 5007,
                                         5008, 5100, 5101, 5102, 5110, 0,    -1};
constexpr std::int32_t kAspects[] = {0,   9,   10,  13,  15,  19,  21,  23,  25, 28, 30, 32,  34,
                                     100, 101, 102, 103, 105, 110, 199, 200, 11, 1,  -9, 1000};

// The fifteen settings keys, as settings.cpp asks for them.
constexpr const char* kKeys[] = {"MaxSpd",     "DecelerationB7", "DecelerationEB", "RTimeB4",
                                 "RTimeB5",    "RTimeB6",        "RTimeB7",        "RTimeEB",
                                 "ZM_Sec_num", "ZM_StpSec_num",  "ZM_Crss_num",    "Spd5k",
                                 "Speed",      "Deceleration",   "RTime"};
constexpr std::size_t kMissing = 23;

// Settings values from the fuzz input; a key not given reads as missing.
class InputSettings final : public ProfileSource {
 public:
  void set(std::size_t key, std::string value) { values_[kKeys[key]] = std::move(value); }
  void clear(std::size_t key) { values_.erase(kKeys[key]); }

  std::unique_ptr<ProfileFile> open(const char* /*path*/) const override {
    return std::make_unique<File>(values_);
  }
  double toDouble(const char* text) const override { return parseLeadingDouble(text); }

 private:
  using Values = std::map<std::string, std::string>;

  class File final : public ProfileFile {
   public:
    explicit File(const Values& values) : values_(values) {}
    void readString(const char* /*section*/, const char* key, const char* def, char* buf,
                    std::uint32_t size) const override {
      if (size == 0) return;
      const auto it = values_.find(key);
      const std::string value = it == values_.end() ? std::string(def) : it->second;
      std::size_t n = 0;
      for (; n + 1 < size && n < value.size() && value[n] != '\0'; ++n)
        buf[n] = value[n];
      buf[n] = '\0';
    }
    std::int32_t readInt(const char* /*section*/, const char* key,
                         std::int32_t def) const override {
      const auto it = values_.find(key);
      return it == values_.end() ? def : parseProfileInt(it->second, def);
    }

   private:
    const Values& values_;
  };

  Values values_;
};

std::int32_t drawKey(InputReader& in) {
  const std::uint8_t k = in.byte();
  return k < 0xF0 ? k % 17 : in.int32();
}

std::int32_t drawAspect(InputReader& in) {
  const std::uint8_t a = in.byte();
  constexpr std::size_t n = sizeof kAspects / sizeof kAspects[0];
  return a < 0xE0 ? kAspects[a % n] : in.int32();
}

std::int32_t drawBeaconType(InputReader& in) {
  const std::uint8_t t = in.byte();
  constexpr std::size_t n = sizeof kBeaconTypes / sizeof kBeaconTypes[0];
  return t < 0xF0 ? kBeaconTypes[t % n] : in.int32();
}

// Each instance's arrays are filled with its own marker before every frame,
// so an element left alone shows, and an output that depends on what the
// host left in its arrays makes the two instances differ.
constexpr std::int32_t kMarkerA = 0x5A5A5A5A;
constexpr std::int32_t kMarkerB = 0x3C3C3C3C;
constexpr std::size_t kPanelSize = oracle::kPanelLength;
constexpr std::size_t kSoundSize = oracle::kSoundLength;
static_assert(kPanelSize == kPanelLastIndex + 1 && kSoundSize == kSoundLastIndex + 1);

// Which elements of the host's arrays the plug-in writes.
template <std::size_t N, std::size_t M>
std::array<bool, N> listedTable(const std::array<oracle::Element, M>& table) {
  std::array<bool, N> listed{};
  for (const oracle::Element& e : table)
    listed[static_cast<std::size_t>(e.index)] = true;
  return listed;
}

// How many list elements the beacons so far can have added at most.
struct Fed {
  std::size_t segments = 0;
  std::size_t sections = 0;
  std::size_t entries = 0;
  std::size_t crossings = 0;
};

void checkState(const Controller& c, const Fed& fed) {
  FUZZ_CHECK(c.activeMode >= 0 && c.activeMode <= 3);
  for (int k = 0; k < kChannels; ++k) {
    FUZZ_CHECK(c.channelMode[k] >= 0 && c.channelMode[k] <= 3);
    FUZZ_CHECK(!c.segmentLengths[k].empty());
    FUZZ_CHECK(c.segmentLengths[k].size() <= fed.segments + 1);
    const std::size_t n = c.entryTargetSpeed[k].size();
    FUZZ_CHECK(n >= 1 && n <= fed.entries + 2);
    FUZZ_CHECK(c.entryTargetSpeed[k].size() == n && c.entryDistance[k].size() == n &&
               c.entryLength[k].size() == n && c.entryMargin[k].size() == n);
  }
  FUZZ_CHECK(c.sections.size() <= fed.sections);
  FUZZ_CHECK(c.crossingDistances.size() <= fed.crossings);
}

// One instance of the plug-in's state with the host's arrays for it,
// exactly as long as the host's arrays must be, so that a write past the
// last documented element is caught by the address checker.
struct Instance {
  explicit Instance(std::int32_t marker) : marker(marker), boundary(std::make_unique<Boundary>()) {
    boundary->setLibraryDirectory("/fuzz/");
  }
  std::int32_t marker;
  std::unique_ptr<Boundary> boundary;
  std::vector<std::int32_t> panel = std::vector<std::int32_t>(kPanelSize);
  std::vector<std::int32_t> sound = std::vector<std::int32_t>(kSoundSize);
  Handles out{};

  void frame(const VehicleState& state) {
    std::fill(panel.begin(), panel.end(), marker);
    std::fill(sound.begin(), sound.end(), marker);
    out = boundary->elapse(state, panel.data(), sound.data());
  }
};

// What the host has told the plug-in, as the fuzzer itself keeps it.
struct HostView {
  Handles driver{};
  // The emergency notch of the last SetVehicleSpec: the count plus one, the
  // count taken as 8 before any and when it is below 1.
  std::int64_t emergency = 9;
};

// The replaced notch is the protection's, clamped to [driver's notch,
// emergency notch], with power cut; a speed that is no number, or beyond
// 1000 km/h either way, brakes at emergency.
void checkHandles(const Handles& out, const HostView& host, float speed) {
  const Handles& d = host.driver;
  FUZZ_CHECK(out.fourth == 0);
  FUZZ_CHECK(out.reverser == d.reverser);
  const std::int64_t emergency = std::min<std::int64_t>(host.emergency, kInt32Max);
  if (!(std::fabs(speed) <= 1000.0F)) {
    FUZZ_CHECK(out.power == 0);
    FUZZ_CHECK(out.brake == std::max<std::int64_t>(emergency, d.brake));
  }
  if (out.brake == d.brake && out.power == d.power) return;
  FUZZ_CHECK(out.power == 0);
  FUZZ_CHECK(out.brake >= d.brake);
  if (emergency >= 1) FUZZ_CHECK(out.brake <= emergency || out.brake == d.brake);
  const std::int64_t count = host.emergency - 1;
  bool known = false;
  for (const std::int64_t notch : {host.emergency, count, std::int64_t{7}, std::int64_t{6},
                                   std::int64_t{5}, std::int64_t{4}, std::int64_t{1}}) {
    std::int64_t n = emergency >= 1 ? std::min(notch, emergency) : notch;
    n = std::max<std::int64_t>(n, d.brake);
    known = known || out.brake == n;
  }
  FUZZ_CHECK(known);
}

void report(const oracle::Violation& v) {
  std::fprintf(stderr, "%s %d = %d: %s\n", v.sound ? "sound" : "panel", v.index, v.value, v.rule);
}

void frame(Instance& a, Instance& b, const HostView& host, float speed, std::int32_t timeMs) {
  VehicleState state{};
  state.speed = speed;
  state.timeMs = timeMs;
  a.frame(state);
  b.frame(state);
  checkHandles(a.out, host, speed);

  const Controller& c = a.boundary->controller;
  const oracle::DisplayScales scales{c.secNum, c.stpSecNum, c.crssNum};
  const oracle::Violation v = oracle::checkOutputs(a.panel.data(), a.sound.data(), scales);
  if (v.found) report(v);
  FUZZ_CHECK(!v.found);
  static const auto panelListed = listedTable<kPanelSize>(oracle::kPanel);
  static const auto soundListed = listedTable<kSoundSize>(oracle::kSound);
  for (std::size_t i = 0; i < kPanelSize; ++i)
    if (!panelListed[i]) FUZZ_CHECK(a.panel[i] == a.marker && b.panel[i] == b.marker);
  for (std::size_t i = 0; i < kSoundSize; ++i)
    if (!soundListed[i]) FUZZ_CHECK(a.sound[i] == a.marker && b.sound[i] == b.marker);

  // The same calls on a second instance give the same outputs.
  FUZZ_CHECK(a.out.brake == b.out.brake && a.out.power == b.out.power &&
             a.out.reverser == b.out.reverser && a.out.fourth == b.out.fourth);
  for (const oracle::Element& e : oracle::kPanel)
    FUZZ_CHECK(a.panel[e.index] == b.panel[e.index]);
  for (const oracle::Element& e : oracle::kSound)
    FUZZ_CHECK(a.sound[e.index] == b.sound[e.index]);
}

}  // namespace
}  // namespace cabguard::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cabguard;
  using namespace cabguard::fuzz;
  InputReader in(data, size);
  InputSettings settings;
  // Two instances take every call in turn: state shared between instances,
  // or kept anywhere but in the instance, makes their outputs differ.
  Instance a(kMarkerA);
  Instance b(kMarkerB);
  const auto both = [&a, &b](auto&& call) {
    call(*a.boundary);
    call(*b.boundary);
  };
  HostView host;
  std::int32_t clock = 0;
  Fed fed;
  // Frames in one input are bounded so that a run stays fast.
  std::size_t framesLeft = 20000;
  // CABGUARD_FUZZ_TRACE=1 prints the state after every call, for reading a
  // finding.
  static const bool trace = std::getenv("CABGUARD_FUZZ_TRACE") != nullptr;

  while (!in.empty()) {
    const int op = in.byte() % kOpCount;
    switch (op) {
      case kOpInitialize:
        both([&settings](Boundary& x) { x.initialize(settings); });
        break;
      case kOpVehicleSpec: {
        const std::int32_t n = in.int32();
        const VehicleSpec vehicle{n, in.int32(), 0, 0, 0};
        host.emergency = std::int64_t{n >= 1 ? n : 8} + 1;
        both([&vehicle](Boundary& x) { x.setVehicleSpec(vehicle); });
        break;
      }
      case kOpFrameStep: {
        const float speed = in.float32();
        clock = static_cast<std::int32_t>(static_cast<std::uint32_t>(clock) +
                                          static_cast<std::uint32_t>(in.int32()));
        if (framesLeft > 0) {
          --framesLeft;
          frame(a, b, host, speed, clock);
        }
        break;
      }
      case kOpFrameAt: {
        const float speed = in.float32();
        clock = in.int32();
        if (framesLeft > 0) {
          --framesLeft;
          frame(a, b, host, speed, clock);
        }
        break;
      }
      case kOpFrames: {
        std::size_t count = in.byte();
        const float speed = in.float32();
        const std::int32_t step = in.int32();
        for (; count > 0 && framesLeft > 0; --count, --framesLeft) {
          clock = static_cast<std::int32_t>(static_cast<std::uint32_t>(clock) +
                                            static_cast<std::uint32_t>(step));
          frame(a, b, host, speed, clock);
        }
        break;
      }
      case kOpPower:
        host.driver.power = in.int32();
        both([&host](Boundary& x) { x.setPower(host.driver.power); });
        break;
      case kOpBrake:
        host.driver.brake = in.int32();
        both([&host](Boundary& x) { x.setBrake(host.driver.brake); });
        break;
      case kOpReverser:
        host.driver.reverser = in.int32();
        both([&host](Boundary& x) { x.setReverser(host.driver.reverser); });
        break;
      case kOpKeyDown: {
        const std::int32_t key = drawKey(in);
        both([key](Boundary& x) { x.keyDown(key); });
        break;
      }
      case kOpKeyUp: {
        const std::int32_t key = drawKey(in);
        both([key](Boundary& x) { x.keyUp(key); });
        break;
      }
      case kOpSignal: {
        const std::int32_t aspect = drawAspect(in);
        both([aspect](Boundary& x) { x.setSignal(aspect); });
        break;
      }
      case kOpBeacon: {
        BeaconData beacon{};
        beacon.type = drawBeaconType(in);
        beacon.aspect = in.int32();
        beacon.distance = in.float32();
        beacon.data = in.int32();
        if (beacon.type == 5101 || beacon.type == 5102) {
          ++fed.segments;
          ++fed.sections;
        }
        if (beacon.type == 5007) ++fed.entries;
        if (beacon.type == 5008) fed.crossings += 2;
        both([&beacon](Boundary& x) { x.setBeaconData(beacon); });
        break;
      }
      case kOpSetting: {
        const std::size_t key = in.byte() % (sizeof kKeys / sizeof kKeys[0]);
        char text[kMissing];
        const std::size_t n = in.bytes(text, kMissing);
        if (n == kMissing) {
          settings.clear(key);
        } else {
          settings.set(key, std::string(text, n));
        }
        break;
      }
      default:
        break;
    }
    checkState(a.boundary->controller, fed);
    if (trace) {
      const Controller& c = a.boundary->controller;
      std::fprintf(stderr, "op %2d  mode %d (%d %d)  segments %zu sections %zu entries %zu\n", op,
                   c.activeMode, c.channelMode[0], c.channelMode[1], c.segmentLengths[0].size(),
                   c.sections.size(), c.entryTargetSpeed[0].size());
    }
  }
  return 0;
}
