#include "weakening_drive.h"

#include <stdlib.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "controller/controller.h"
#include "plugin/boundary.h"
#include "settings/profile_file.h"

namespace cabguard::test::weakening {
namespace {

using Kind = Event::Kind;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- settings held in memory: the reader's own code, no files ----

const Drive* currentDrive = nullptr;

bool loadFromDrive(const char* path, std::string& contents) {
  const std::string p = path;
  const bool zemka = p.size() >= 9 && p.compare(p.size() - 9, 9, "ZEMKA.ini") == 0;
  const std::string& text = zemka ? currentDrive->zemka : currentDrive->tovrik;
  if (text.empty()) return false;
  contents = text;
  return true;
}

bool setCommaLocale(const char* name) {
  return std::setlocale(LC_NUMERIC, name) != nullptr && std::localeconv()->decimal_point[0] == ',';
}

// A locale compiled for this process, for a machine that has none installed
// (glibc reads LOCPATH at every setlocale); removed at exit.
struct CompiledLocale {
  std::filesystem::path dir;
  ~CompiledLocale() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

// A locale whose decimal point is a comma, if this machine has or can make
// one.
const char* commaLocale() {
  static CompiledLocale compiled;
  static const char* found = [] {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* name = nullptr;
    for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
      if (setCommaLocale(n)) {
        name = n;
        break;
      }
    }
#ifndef _WIN32
    if (name == nullptr) {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "cabguard-locale-XXXXXX").string();
      if (mkdtemp(pattern.data()) != nullptr) {
        compiled.dir = pattern;
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + pattern + "/de_DE.UTF-8' >/dev/null 2>&1";
        // localedef warns on some sources and still writes the locale.
        (void)std::system(command.c_str());
        setenv("LOCPATH", pattern.c_str(), 1);
        if (setCommaLocale("de_DE.UTF-8")) name = "de_DE.UTF-8";
      }
    }
#endif
    std::setlocale(LC_NUMERIC, before.c_str());
    return name;
  }();
  return found;
}

// ---- the drive without faults ----

struct Settings {
  std::string zemka, tovrik;
  double patternDeceleration;
};

Settings pickSettings(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> pick(0, 4);
  switch (pick(rng)) {
    case 0:
      return {"", "", 3.08};
    case 1:
      return {
          "[SetSpec]\nMaxSpd=85.5\nDecelerationB7=3.1\nDecelerationEB=4.2\nRTimeB4=5.0\n"
          "RTimeB5=3.8\nRTimeB6=2.6\nRTimeB7=1.5\nRTimeEB=1.2\n",
          "[MaxSpd]\nSpeed=95\n[SetSpec]\nDeceleration=2.5\nRTime=3.5\n", 2.5};
    case 2:
      return {"[SetSpec]\nRTimeB7=2.9\nRTimeEB=2.9\n",
              "[MaxSpd]\nSpeed=110.5\n[SetSpec]\nDeceleration=3.0\nRTime=2.9\n", 3.0};
    case 3:
      return {"", "[SetSpec]\nDeceleration=1.5\nRTime=1.5\n", 1.5};
    default:
      return {"[SetSpec]\nMaxSpd=130\nRTimeEB=3.0\n", "[MaxSpd]\nSpeed=130.5\n", 3.08};
  }
}

class Builder {
 public:
  explicit Builder(std::uint64_t seed) : rng_(seed) {}

  std::mt19937_64& rng() { return rng_; }
  double uniform(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(rng_); }
  int between(int lo, int hi) { return std::uniform_int_distribution<>(lo, hi)(rng_); }
  bool chance(double p) { return uniform(0.0, 1.0) < p; }
  template <typename T>
  T oneOf(std::initializer_list<T> values) {
    return *(values.begin() + between(0, static_cast<int>(values.size()) - 1));
  }

  std::vector<Event> events;
  std::int32_t timeMs = 0;
  double speed = 0.0;
  double position = 0.0;  // metres run, as the host counts them
  int frames = 0;
  // Push-buttons to release after a few frames.
  std::map<std::int32_t, int> held;
  bool randomKeys = true;

  void add(Kind kind, std::int32_t a = 0, std::int32_t b = 0, float f = 0.0F, std::int32_t d = 0) {
    events.push_back({kind, a, b, f, d});
  }

  void frame(std::int32_t dt) {
    timeMs += dt;
    position += speed / 3.6 * dt / 1000.0;
    add(Kind::Frame, timeMs, 0, static_cast<float>(speed));
    ++frames;
  }

  // A pattern beacon with a plausible data word; gradient 0.
  void patternBeacon() {
    const std::int32_t type =
        oneOf({3, 3, 4, 5, 6, 6, 8, 9, 10, 12, 16, 18, 19, 20, 3106, 3108, 3109, 3110});
    std::int32_t aspect = 0, data = 0;
    float distance = 0.0F;
    if (type >= 3 && type <= 5) {
      aspect = oneOf({0, 0, 0, 9, 13, 25});
      data = oneOf({0, 0, 10, 20});
      // Mostly beyond 100 m: a type 4 or 5 nearer brakes at emergency until
      // the train stands, and a drive that always brakes shows nothing.
      distance = static_cast<float>(chance(0.15) ? uniform(0, 120) : uniform(100, 1500));
    } else if (type >= 6 && type <= 12) {
      data = oneOf({150, 300, 600, 1200}) * 1000 + oneOf({0, 15, 25, 45, 60, 90});
    } else if (type >= 3106) {
      data = between(20, 300) | (between(10, 100) << 10) | (between(3, 18) << 18);
    }
    add(Kind::Beacon, type, aspect, distance, data);
  }

  void sectionBeacon() {
    const std::int32_t type = oneOf({5001, 5002, 5002, 5101, 5102, 5100, 5007});
    float distance = 0.0F;
    std::int32_t data = 0;
    if (type == 5002) distance = static_cast<float>(uniform(50, 1500));
    if (type == 5101 || type == 5102) {
      distance = static_cast<float>(uniform(50, 2000));
      data = between(0, 1);
    }
    if (type == 5100) data = oneOf({300, 800, 2000});
    if (type == 5007) data = oneOf({0, 451, 3002, 1503});
    add(Kind::Beacon, type, 0, distance, data);
  }

  void randomEvents() {
    for (auto it = held.begin(); it != held.end();) {
      if (--it->second <= 0) {
        add(Kind::KeyUp, it->first);
        it = held.erase(it);
      } else {
        ++it;
      }
    }
    if (chance(0.03)) patternBeacon();
    if (chance(0.01)) sectionBeacon();
    if (chance(0.01)) add(Kind::Signal, oneOf({0, 9, 10, 13, 19, 25, 34, 101, 103, 105}));
    if (chance(0.01)) add(Kind::Brake, oneOf({0, 0, 0, 2, 4, 7}));
    if (chance(0.01)) add(Kind::Power, oneOf({0, 0, 1, 3}));
    if (randomKeys && chance(0.004)) {
      const std::int32_t key = oneOf({3, 7, 8, 9, 10, 12, 13, 14, 15});
      add(Kind::KeyDown, key);
      if (key != 12 && key != 13 && key != 15) held[key] = between(1, 10);
    }
  }

  double nextSpeed(int phase, std::int32_t dt) {
    const double step = dt / 1000.0;
    switch (phase) {
      case 0:
        return std::min(speed + uniform(0.5, 3.5) * step, 130.0);
      case 1:
        return speed + uniform(-0.3, 0.3) * step;
      case 2:
        return std::max(speed - uniform(1.0, 4.0) * step, 0.0);
      default:
        return 0.0;
    }
  }

  // A stop point ahead and the train running at it, as a driver who does
  // not brake would: the protection's curves must stop it. No other event
  // comes until the train has passed the point and stands.
  void approach(std::int32_t dt, std::int32_t end) {
    const double stopAt = uniform(80, 1200);
    add(Kind::Beacon, 3, 0, static_cast<float>(stopAt), 0);
    runAt(stopAt, speed > 20.0 ? speed : uniform(30, 100), dt, end);
  }

  // Runs at cruise until `ahead` metres are behind the train (and 10 more),
  // then brakes to a stand; the event indices of the frames before the
  // point.
  std::vector<std::size_t> runAt(double ahead, double cruise, std::int32_t dt,
                                 std::int32_t end = std::numeric_limits<std::int32_t>::max()) {
    std::vector<std::size_t> before;
    const double at = position + ahead;
    while (position < at + 10.0 && timeMs < end) {
      if (position < at) before.push_back(events.size());
      speed = std::min(cruise, speed + 3.0 * dt / 1000.0);
      frame(dt);
    }
    const double braking = uniform(0.5, 3.0);
    while (speed > 0.0 && timeMs < end) {
      speed = std::max(0.0, speed - braking * dt / 1000.0);
      frame(dt);
    }
    return before;
  }

  // Frames of random phases until about totalMs have passed.
  void drive(std::int32_t totalMs, std::int32_t dt) {
    const std::int32_t end = timeMs + totalMs;
    while (timeMs < end) {
      const int phase = std::discrete_distribution<>({5, 4, 4, 1, 3})(rng_);
      if (phase == 4) {
        approach(dt, end);
        continue;
      }
      const int length = between(10, 150);
      for (int i = 0; i < length && timeMs < end; ++i) {
        randomEvents();
        speed = nextSpeed(phase, dt);
        frame(dt);
      }
    }
    for (const auto& [key, left] : held)
      add(Kind::KeyUp, key);
    held.clear();
  }

 private:
  std::mt19937_64 rng_;
};

// The start every drive shares: vehicle, settings, the first Initialize.
void start(Builder& b, std::int32_t notches) {
  b.add(Kind::VehicleSpec, notches);
  b.add(Kind::Initialize);
  b.add(Kind::Reverser, 1);
  b.add(Kind::Brake, 0);
  b.add(Kind::Power, 0);
}

std::int32_t pickStep(Builder& b) {
  return b.oneOf({16, 20, 33, 50, 100});
}

// A plain random drive of about a minute or two.
Drive plainDrive(Builder& b, const Settings& s, std::int32_t notches, std::int32_t totalMs) {
  start(b, notches);
  const std::int32_t dt = pickStep(b);
  b.drive(totalMs, dt);
  return {s.zemka, s.tovrik, false, std::move(b.events)};
}

std::vector<std::size_t> frameIndices(const Drive& d) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < d.events.size(); ++i) {
    if (d.events[i].kind == Kind::Frame) at.push_back(i);
  }
  return at;
}

std::string describe(const char* fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// Every event index of a kind, optionally of one type.
std::vector<std::size_t> eventsOf(const Drive& d, Kind kind) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < d.events.size(); ++i) {
    if (d.events[i].kind == kind) at.push_back(i);
  }
  return at;
}

std::size_t pickIndex(Builder& b, const std::vector<std::size_t>& v) {
  return v[static_cast<std::size_t>(b.between(0, static_cast<int>(v.size()) - 1))];
}

// Shifts the host time of every frame from event index `from` on by delta,
// wrapping as the host's int32 clock does.
void shiftClock(Drive& d, std::size_t from, std::int64_t delta) {
  for (std::size_t i = from; i < d.events.size(); ++i) {
    Event& e = d.events[i];
    if (e.kind != Kind::Frame) continue;
    e.a = static_cast<std::int32_t>(static_cast<std::uint32_t>(e.a) +
                                    static_cast<std::uint32_t>(delta));
  }
}

// ---- one case per class ----

Case caseOf(Fault fault, Drive clean) {
  Case c;
  c.fault = fault;
  c.clean = std::move(clean);
  c.faulty = c.clean;
  return c;
}

std::optional<Case> vehicleSpec(Builder& b, const Settings& s) {
  Case c = caseOf(Fault::VehicleSpec, plainDrive(b, s, 8, 90000));
  c.faulty = c.clean;
  const std::int32_t notches = b.oneOf({0, -1, -8, kMin, -2});
  if (b.chance(0.4)) {
    // No SetVehicleSpec at all, or a bad one instead of the good one.
    if (b.chance(0.5)) {
      c.faulty.events.erase(c.faulty.events.begin());
      c.what = "no SetVehicleSpec";
    } else {
      c.faulty.events.front().a = notches;
      c.what = describe("SetVehicleSpec(%d) before Initialize", notches);
    }
  } else {
    // A second SetVehicleSpec in the middle of the run.
    const std::size_t at = pickIndex(b, frameIndices(c.faulty));
    c.faulty.events.insert(c.faulty.events.begin() + static_cast<long>(at),
                           Event{Kind::VehicleSpec, notches});
    c.what = describe("SetVehicleSpec(%d) at event %zu", notches, at);
  }
  return c;
}

bool readsDistance(std::int32_t type) {
  return (type >= 3 && type <= 5) || type == 21 || type == 5002 || type == 5101 || type == 5102;
}

std::optional<Case> beaconDistance(Builder& b, const Settings& s) {
  Case c = caseOf(Fault::BeaconDistance, plainDrive(b, s, 8, 60000));
  // A beacon that reads its distance, at a place of the drive.
  const std::size_t at = pickIndex(b, frameIndices(c.clean));
  const std::int32_t type = b.oneOf({3, 4, 4, 5, 5, 21, 5002, 5101, 5102});
  const std::int32_t aspect = type <= 5 ? b.oneOf({0, 0, 9}) : 0;
  const std::int32_t data = type >= 5101 ? b.between(0, 1) : 0;
  c.clean.events.insert(c.clean.events.begin() + static_cast<long>(at),
                        Event{Kind::Beacon, type, aspect, 0.0F, data});
  c.faulty = c.clean;
  const float bad = b.oneOf({std::nanf(""), kInf, -kInf});
  c.faulty.events[at].f = bad;
  // Beacons of the drive itself go bad too, now and then.
  for (std::size_t i : eventsOf(c.clean, Kind::Beacon)) {
    if (i == at || !readsDistance(c.clean.events[i].a) || !b.chance(0.2)) continue;
    c.clean.events[i].f = 0.0F;
    c.faulty.events[i].f = bad;
  }
  c.what = describe("type %d, aspect %d at distance %g instead of 0 (event %zu)", type, aspect,
                    static_cast<double>(bad), at);
  return c;
}

std::optional<Case> hugeSpeed(Builder& b, const Settings& s) {
  Case c = caseOf(Fault::HugeSpeed, plainDrive(b, s, 8, 60000));
  const std::vector<std::size_t> frames = frameIndices(c.clean);
  const std::size_t k = static_cast<std::size_t>(b.between(1, static_cast<int>(frames.size()) - 4));
  const int run = b.between(1, 3);
  c.faulty = c.clean;
  const float previous = c.clean.events[frames[k - 1]].f;
  const float huge = static_cast<float>(b.oneOf({-1.0, 1.0}) *
                                        b.oneOf({1000.5, 1.0e6, 3.0e38, b.uniform(1001, 1e9)}));
  for (int i = 0; i < run; ++i) {
    // The drive without the fault holds the last speed given.
    c.clean.events[frames[k + i]].f = previous;
    c.faulty.events[frames[k + i]].f = huge;
  }
  c.what =
      describe("speed %g km/h in frames %zu to %zu", static_cast<double>(huge), k, k + run - 1);
  return c;
}

std::optional<Case> clockGlitch(Builder& b, const Settings& s) {
  start(b, 8);
  const std::int32_t dt = pickStep(b);
  // Half the drives go straight at the target in pattern mode; the others
  // first drive at random (signals, keys and section beacons may have
  // changed the mode by then).
  if (b.chance(0.5)) b.drive(b.between(2000, 30000), dt);
  // A glitch while the train runs at a stop point or a restriction ahead.
  const double ahead = b.uniform(150, 1500);
  const std::int32_t type = b.oneOf({3, 6, 9});
  const std::int32_t limit = type == 3 ? 0 : b.oneOf({15, 25, 45});
  b.add(Kind::Beacon, type, 0, static_cast<float>(ahead),
        type == 3 ? 0 : static_cast<std::int32_t>(ahead) * 1000 + limit);
  const std::vector<std::size_t> running = b.runAt(ahead, b.uniform(limit + 25, 100), dt);
  b.drive(20000, dt);
  Case c = caseOf(Fault::ClockGlitch, {s.zemka, s.tovrik, false, std::move(b.events)});
  const std::vector<std::size_t> frames = frameIndices(c.clean);
  const std::size_t event = pickIndex(b, running);
  // Not the first frame of all: a glitch is a step from a frame before.
  const std::size_t k = std::max<std::size_t>(
      1, static_cast<std::size_t>(std::find(frames.begin(), frames.end(), event) - frames.begin()));
  const std::int32_t step = c.clean.events[frames[k]].a - c.clean.events[frames[k - 1]].a;
  c.faulty = c.clean;
  if (b.chance(0.7)) {
    // Forward: the clean drive steps the 1000 ms the glitch counts as.
    const std::int64_t jump =
        b.oneOf<std::int64_t>({1001, 5000, 60000, 28800000, kMax, kMax - 7, b.between(1001, kMax)});
    shiftClock(c.clean, frames[k], 1000 - step);
    shiftClock(c.faulty, frames[k], jump - step);
    c.what = describe("clock step of %lld ms at frame %zu", static_cast<long long>(jump), k);
  } else {
    // Back: counts as no time at all.
    const std::int64_t back = b.oneOf<std::int64_t>({-1, -1000, -60000, kMin, b.between(kMin, -1)});
    shiftClock(c.clean, frames[k], -step);
    shiftClock(c.faulty, frames[k], back - step);
    c.what = describe("clock step of %lld ms at frame %zu", static_cast<long long>(back), k);
  }
  return c;
}

std::optional<Case> timeOfDay(Builder& b, const Settings& s) {
  // A run that starts with the train moving, as a scenario may.
  b.speed = b.uniform(20, 100);
  Case c = caseOf(Fault::TimeOfDayClock, plainDrive(b, s, 8, 60000));
  const std::vector<std::size_t> frames = frameIndices(c.clean);
  // Beacons before the first frame, so that the first frame's run shows.
  for (int i = 0; i < b.between(1, 3); ++i) {
    c.clean.events.insert(c.clean.events.begin() + static_cast<long>(frames[0]),
                          Event{Kind::Beacon, b.oneOf({3, 6, 9}), 0, 0.0F, 0});
    Event& e = c.clean.events[frames[0]];
    e.f = static_cast<float>(b.uniform(100, 900));
    if (e.a != 3) e.d = b.oneOf({300, 600, 900}) * 1000 + b.oneOf({0, 25, 45});
  }
  const std::vector<std::size_t> now = frameIndices(c.clean);
  // The clean drive's first frame comes 1000 ms after Initialize.
  shiftClock(c.clean, now[0], 1000 - c.clean.events[now[0]].a);
  c.faulty = c.clean;
  const std::int64_t offset =
      b.oneOf<std::int64_t>({28800000, 86399000, kMax - 30000, b.between(1, kMax)});
  shiftClock(c.faulty, now[0], offset);
  c.what =
      describe("host clock %lld ms ahead from the first frame", static_cast<long long>(offset));
  return c;
}

std::optional<Case> gradient(Builder& b, const Settings& s) {
  start(b, 8);
  const std::int32_t dt = pickStep(b);
  // Half the drives go straight at the target in pattern mode; the others
  // first drive at random (signals, keys and section beacons may have
  // changed the mode by then).
  if (b.chance(0.5)) b.drive(b.between(2000, 30000), dt);
  // A field of n gives a gradient of 5n, and the deceleration loses 5n/30.
  const int fromField = static_cast<int>(std::ceil(s.patternDeceleration * 30.0 / 5.0 - 1e-9));
  std::int32_t type = b.oneOf({3106, 3108, 3109, 3110, 3});
  std::int32_t clean = 0, faulty = 0;
  float distance = 0.0F;
  double ahead = 0.0, limit = 0.0;
  if (type == 3 && fromField > 9) type = 3106;
  if (type == 3) {
    // Type 3's gradient is (data mod 10) × 5, at most 45.
    faulty = b.between(fromField, 9);
    distance = static_cast<float>(b.uniform(150, 1200));
    ahead = distance;
  } else {
    const int n = b.between(fromField, 255);
    const int field = b.between(30, 400);
    const int lim = b.between(0, 12);
    clean = field | (b.between(20, 255) << 10) | (lim << 18);
    faulty = static_cast<std::int32_t>(static_cast<std::uint32_t>(clean) |
                                       (static_cast<std::uint32_t>(n) << 23));
    ahead = field * 4.0;
    limit = lim * 5.0;
  }
  const std::size_t at = b.events.size();
  b.add(Kind::Beacon, type, 0, distance, clean);
  b.runAt(ahead, b.uniform(limit + 25.0, limit + 80.0), dt);
  b.drive(20000, dt);
  Case c = caseOf(Fault::Gradient, {s.zemka, s.tovrik, false, std::move(b.events)});
  c.faulty.events[at].d = faulty;
  c.what = describe("type %d with data %d (gradient) instead of %d (level), deceleration %g", type,
                    faulty, clean, s.patternDeceleration);
  return c;
}

std::optional<Case> overrun(Builder& b, const Settings& s) {
  Builder& d = b;
  start(d, 8);
  const std::int32_t dt = pickStep(d);
  for (int i = 0; i < 10; ++i)
    d.frame(dt);
  const double cruise = d.uniform(30, 90);
  while (d.speed < cruise) {
    d.speed = std::min(cruise, d.speed + 3.0 * dt / 1000.0);
    d.frame(dt);
  }
  for (int i = d.between(5, 40); i > 0; --i)
    d.frame(dt);
  // A stop point ahead that the train, braked too weakly, runs past.
  const double stopAt = d.uniform(60, 400);
  const double stopPosition = d.position + stopAt;
  d.add(Kind::Beacon, 3, 0, static_cast<float>(stopAt), 0);
  while (d.position < stopPosition + 5.0)
    d.frame(dt);
  const std::size_t passedEvent = d.events.size();
  const int passedFrame = d.frames;
  const double braking = d.uniform(0.3, 2.0);
  std::vector<std::size_t> beyond;
  while (d.speed > 0.0) {
    beyond.push_back(d.events.size());
    d.speed = std::max(0.0, d.speed - braking * dt / 1000.0);
    d.frame(dt);
  }
  const int stoppedFrame = d.frames - 1;
  for (int i = 0; i < 20; ++i)
    d.frame(dt);

  Case c = caseOf(Fault::OverrunBeacons, {s.zemka, s.tovrik, false, d.events});
  c.faulty = c.clean;
  // Pattern beacons beyond the stop point, before the train stands.
  std::string what;
  std::vector<std::size_t> at;
  for (int i = d.between(1, 3); i > 0; --i)
    at.push_back(d.chance(0.3) ? passedEvent : pickIndex(d, beyond));
  std::sort(at.begin(), at.end());
  for (auto it = at.rbegin(); it != at.rend(); ++it) {
    const std::int32_t type = d.oneOf({12, 6, 16, 18, 19, 20, 9, 3});
    std::int32_t data = 0, aspect = 0;
    if (type == 12 || type == 6 || type == 9) data = d.oneOf({0, 100, 500}) * 1000 + 160;
    if (type == 3) aspect = d.oneOf({9, 13, 25});
    c.faulty.events.insert(c.faulty.events.begin() + static_cast<long>(*it),
                           Event{Kind::Beacon, type, aspect, 500.0F, data});
    what += describe(" type %d", type);
  }
  c.from = static_cast<std::size_t>(passedFrame);
  c.to = static_cast<std::size_t>(stoppedFrame);
  c.what =
      describe("stop point at %.1f m, overrun at %g km/h, then beacons", stopAt, cruise) + what;
  return c;
}

std::optional<Case> startDelay(Builder& b, const Settings& s) {
  Builder& d = b;
  d.randomKeys = false;
  start(d, 8);
  const bool afterCutOut = d.chance(0.5);
  const std::size_t early = d.events.size();  // before the first frame
  const std::int32_t dt = pickStep(d);
  for (int i = 0; i < 5; ++i)
    d.frame(dt);
  std::size_t inDelay = early;
  if (afterCutOut) {
    // The pattern cut out and in again, standing: a start delay of 5 s.
    d.add(Kind::KeyDown, 15);
    d.frame(dt);
    d.add(Kind::KeyDown, 15);
    d.frame(dt);
    inDelay = d.events.size();
    d.frame(dt);
  }
  for (std::int32_t t = 0; t < 6000; t += dt)
    d.frame(dt);
  d.drive(60000, dt);
  Drive plain{s.zemka, s.tovrik, false, std::move(d.events)};

  const std::int32_t type = d.oneOf({3, 4, 5, 6, 9, 3106});
  std::int32_t aspect = 0, data = 0;
  float distance = 0.0F;
  if (type <= 5) distance = static_cast<float>(d.oneOf({d.uniform(0, 99), d.uniform(100, 800)}));
  if (type == 6 || type == 9) data = d.oneOf({100, 300, 600}) * 1000 + d.oneOf({0, 15, 30});
  if (type == 3106)
    data = d.between(20, 200) | (d.between(20, 255) << 10) | (d.between(0, 6) << 18);
  Case c = caseOf(Fault::StartDelay, plain);
  // Clean: the same beacon handed over once the equipment is ready (the
  // train stands till then, so its distance is the same).
  c.clean.events.insert(c.clean.events.begin() + static_cast<long>(inDelay),
                        Event{Kind::BeaconWhenReady, type, aspect, distance, data});
  c.faulty.events.insert(c.faulty.events.begin() + static_cast<long>(inDelay),
                         Event{Kind::Beacon, type, aspect, distance, data});
  c.what = describe("type %d at %.1f m, data %d, %s", type, static_cast<double>(distance), data,
                    afterCutOut ? "in the start delay after key 15" : "before the first frame");
  return c;
}

std::optional<Case> lostKeyUp(Builder& b, const Settings& s) {
  Builder& d = b;
  d.randomKeys = false;
  start(d, 8);
  const std::int32_t dt = pickStep(d);
  d.drive(d.between(1000, 20000), dt);
  const std::int32_t key = d.oneOf({3, 14, 14, 7, 8, 9, 10});
  d.add(Kind::KeyDown, key);
  const std::int32_t down = d.timeMs;
  const std::size_t downEvent = d.events.size();
  d.drive(140000, dt);
  Case c = caseOf(Fault::LostKeyUp, {s.zemka, s.tovrik, false, d.events});
  c.faulty = c.clean;
  // Clean: the KeyUp arrives once the key has been held through the frame
  // that ends 60 s after its KeyDown.
  const std::vector<std::size_t> frames = frameIndices(c.clean);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const Event& e = c.clean.events[frames[f]];
    if (frames[f] < downEvent || e.a - down <= 60000) continue;
    c.clean.events.insert(c.clean.events.begin() + static_cast<long>(frames[f]),
                          Event{Kind::KeyUp, key});
    // The limit may fall on either side of the frame at 60 s, and a key that
    // changes the mode acts on the handles a frame later; for the override,
    // the same holds at the end of the 60 s that follow the release.
    for (std::size_t k = f > 0 ? f - 1 : 0; k <= f + 2; ++k)
      c.slack.push_back(k);
    const std::size_t overrideEnd = f + static_cast<std::size_t>(60000 / dt);
    for (std::size_t k = overrideEnd - 2; k <= overrideEnd + 3; ++k)
      c.slack.push_back(k);
    break;
  }
  c.what = describe("KeyDown(%d) at %d ms without a KeyUp", key, down);
  return c;
}

std::optional<Case> reverser(Builder& b, const Settings& s) {
  Case c = caseOf(Fault::Reverser, plainDrive(b, s, 8, 60000));
  c.faulty = c.clean;
  if (b.chance(0.5)) {
    const std::int32_t odd = b.oneOf({2, 5, -2, 127, kMax, kMin});
    for (std::size_t i : eventsOf(c.faulty, Kind::Reverser)) {
      if (c.faulty.events[i].a == 1) c.faulty.events[i].a = odd;
    }
    c.what = describe("reverser %d instead of 1", odd);
    return c;
  }
  // Neutral while coasting forward: a stretch of frames that all move.
  const std::vector<std::size_t> frames = frameIndices(c.clean);
  std::vector<std::pair<std::size_t, std::size_t>> stretches;
  std::size_t from = 0;
  for (std::size_t f = 0; f <= frames.size(); ++f) {
    const bool moving = f < frames.size() && c.clean.events[frames[f]].f > 0.5F;
    if (moving && (f == 0 || !(c.clean.events[frames[f - 1]].f > 0.5F))) from = f;
    if (!moving && f > 0 && c.clean.events[frames[f - 1]].f > 0.5F && f - from > 20) {
      stretches.push_back({from + 1, f - 2});
    }
  }
  if (stretches.empty()) return std::nullopt;
  const auto [first, last] =
      stretches[static_cast<std::size_t>(b.between(0, static_cast<int>(stretches.size()) - 1))];
  // Every reverser event inside stays neutral; back to forward at the end.
  c.faulty.events.insert(c.faulty.events.begin() + static_cast<long>(frames[last]),
                         Event{Kind::Reverser, 1});
  for (std::size_t i = frames[first]; i < frames[last]; ++i) {
    if (c.faulty.events[i].kind == Kind::Reverser) c.faulty.events[i].a = 0;
  }
  c.faulty.events.insert(c.faulty.events.begin() + static_cast<long>(frames[first]),
                         Event{Kind::Reverser, 0});
  c.what = describe("reverser 0 while coasting, frames %zu to %zu", first, last);
  return c;
}

// The keys whose text is a number, as TOVRIK.ini's and ZEMKA.ini's [SetSpec]
// and [MaxSpd] hold them.
struct TextKey {
  bool zemka;
  const char* section;
  const char* key;
};
constexpr TextKey kTextKeys[] = {
    {true, "SetSpec", "MaxSpd"},         {true, "SetSpec", "DecelerationB7"},
    {true, "SetSpec", "DecelerationEB"}, {true, "SetSpec", "RTimeB4"},
    {true, "SetSpec", "RTimeB5"},        {true, "SetSpec", "RTimeB6"},
    {true, "SetSpec", "RTimeB7"},        {true, "SetSpec", "RTimeEB"},
    {false, "MaxSpd", "Speed"},          {false, "SetSpec", "Deceleration"},
    {false, "SetSpec", "RTime"},
};

std::optional<Case> settingsText(Builder& b, const Settings&) {
  // Clean: the key is missing (its default); faulty: its value is no number.
  const TextKey& k = kTextKeys[b.between(0, static_cast<int>(std::size(kTextKeys)) - 1)];
  const char* value = b.oneOf({"", "x", "inf", "nan", "two", "-", "+.", "e5", "INF", "-nan"});
  Settings s{"", "", 3.08};
  Case c = caseOf(Fault::SettingsText, plainDrive(b, s, 8, 60000));
  c.faulty = c.clean;
  (k.zemka ? c.faulty.zemka : c.faulty.tovrik) =
      std::string("[") + k.section + "]\n" + k.key + "=" + value + "\n";
  c.what = describe("%s [%s] %s=%s", k.zemka ? "ZEMKA.ini" : "TOVRIK.ini", k.section, k.key, value);
  return c;
}

std::optional<Case> decimalComma(Builder& b, const Settings&) {
  if (commaLocale() == nullptr) return std::nullopt;
  // Reaction times with a fraction, which a comma locale would cut to the
  // whole second, and now and then decelerations with one, cut the same way.
  const bool fractionalDecelerations = b.chance(0.3);
  Settings s{std::string("[SetSpec]\nMaxSpd=85\n") +
                 (fractionalDecelerations ? "DecelerationB7=3.1\nDecelerationEB=4.2\n" : "") +
                 "RTimeB4=5.9\nRTimeB5=3.9\nRTimeB6=2.9\nRTimeB7=2.9\nRTimeEB=2.9\n",
             std::string("[MaxSpd]\nSpeed=95\n[SetSpec]\n") +
                 (fractionalDecelerations ? "Deceleration=2.75\n" : "Deceleration=3\n") +
                 "RTime=2.9\n",
             fractionalDecelerations ? 2.75 : 3.0};
  Case c = caseOf(Fault::DecimalComma, plainDrive(b, s, 8, 60000));
  c.faulty = c.clean;
  c.faulty.commaLocale = true;
  c.what = describe("process locale %s", commaLocale());
  return c;
}

std::optional<Case> negativeAspect(Builder& b, const Settings& s) {
  Case c = caseOf(Fault::NegativeAspect, plainDrive(b, s, 8, 60000));
  const std::size_t at = pickIndex(b, frameIndices(c.clean));
  const bool signal = b.chance(0.4);
  const std::int32_t type = b.oneOf({3, 4, 5});
  c.clean.events.insert(
      c.clean.events.begin() + static_cast<long>(at),
      signal ? Event{Kind::Signal, 0}
             : Event{Kind::Beacon, type, 0, static_cast<float>(b.uniform(0, 900)), 0});
  c.faulty = c.clean;
  const std::int32_t negative = b.oneOf({-1, -9, -101, kMin});
  c.faulty.events[at].b = signal ? 0 : negative;
  if (signal) c.faulty.events[at].a = negative;
  // Some of the drive's own stop aspects go below 0 as well.
  for (std::size_t i = 0; i < c.clean.events.size(); ++i) {
    Event& e = c.faulty.events[i];
    if (i == at || !b.chance(0.3)) continue;
    if (e.kind == Kind::Signal && e.a == 0) e.a = negative;
    if (e.kind == Kind::Beacon && e.a >= 3 && e.a <= 5 && e.b == 0) e.b = negative;
  }
  c.what =
      describe("%s aspect %d instead of 0 (event %zu)", signal ? "signal" : "beacon", negative, at);
  return c;
}

std::optional<Case> coveredPower(Builder& b, const Settings& s) {
  Builder& d = b;
  d.randomKeys = false;
  Case c = caseOf(Fault::CoveredPower, plainDrive(d, s, 8, 60000));
  // The clean drive's driver neither brakes nor powers, so that every brake
  // demand shows; the faulty one's driver brakes at or above any fixed
  // notch and keeps power on over a stretch.
  for (Event& e : c.clean.events) {
    if (e.kind == Kind::Brake || e.kind == Kind::Power) e.a = 0;
    if (e.kind == Kind::KeyDown && e.a == 3) e.a = 11;  // the release key needs no brake here
  }
  c.faulty = c.clean;
  const std::vector<std::size_t> frames = frameIndices(c.clean);
  const std::size_t first =
      static_cast<std::size_t>(d.between(0, static_cast<int>(frames.size()) / 2));
  const std::size_t last =
      std::min(frames.size() - 1, first + static_cast<std::size_t>(d.between(50, 2000)));
  // Below the emergency notch: a driver at emergency withdraws the emergency
  // demands of modes 1 and 3 by design, and the power then is the driver's.
  const std::int32_t brake = d.oneOf({7, 8});
  const std::int32_t power = d.oneOf({1, 3, 5});
  c.faulty.events.insert(c.faulty.events.begin() + static_cast<long>(frames[last]),
                         Event{Kind::Brake, 0});
  c.faulty.events.insert(c.faulty.events.begin() + static_cast<long>(frames[last]),
                         Event{Kind::Power, 0});
  c.faulty.events.insert(c.faulty.events.begin() + static_cast<long>(frames[first]),
                         Event{Kind::Brake, brake});
  c.faulty.events.insert(c.faulty.events.begin() + static_cast<long>(frames[first]),
                         Event{Kind::Power, power});
  c.from = first;
  c.to = last;
  c.what =
      describe("driver at brake %d with power %d, frames %zu to %zu", brake, power, first, last);
  return c;
}

}  // namespace

const char* faultName(Fault fault) {
  switch (fault) {
    case Fault::VehicleSpec:
      return "vehicle record missing or below 1 notch";
    case Fault::BeaconDistance:
      return "beacon distance not finite";
    case Fault::HugeSpeed:
      return "speed beyond 1000 km/h";
    case Fault::ClockGlitch:
      return "host clock glitch";
    case Fault::TimeOfDayClock:
      return "host clock at the time of day";
    case Fault::Gradient:
      return "gradient leaving no deceleration";
    case Fault::OverrunBeacons:
      return "pattern beacons after an overrun";
    case Fault::StartDelay:
      return "pattern beacon while the equipment is not ready";
    case Fault::LostKeyUp:
      return "KeyUp lost";
    case Fault::Reverser:
      return "reverser neither -1 nor 1";
    case Fault::SettingsText:
      return "settings value not a number";
    case Fault::DecimalComma:
      return "decimal-comma locale";
    case Fault::NegativeAspect:
      return "aspect below 0";
    case Fault::CoveredPower:
      return "power with the driver's brake covering the demand";
    case Fault::Count:
      break;
  }
  return "?";
}

std::optional<Case> makeCase(Fault fault, std::uint64_t seed) {
  Builder b(seed * static_cast<std::uint64_t>(kFaultCount) + static_cast<std::uint64_t>(fault));
  const Settings s = pickSettings(b.rng());
  std::optional<Case> c;
  switch (fault) {
    case Fault::VehicleSpec:
      c = vehicleSpec(b, s);
      break;
    case Fault::BeaconDistance:
      c = beaconDistance(b, s);
      break;
    case Fault::HugeSpeed:
      c = hugeSpeed(b, s);
      break;
    case Fault::ClockGlitch:
      c = clockGlitch(b, s);
      break;
    case Fault::TimeOfDayClock:
      c = timeOfDay(b, s);
      break;
    case Fault::Gradient:
      c = gradient(b, s);
      break;
    case Fault::OverrunBeacons:
      c = overrun(b, s);
      break;
    case Fault::StartDelay:
      c = startDelay(b, s);
      break;
    case Fault::LostKeyUp:
      c = lostKeyUp(b, s);
      break;
    case Fault::Reverser:
      c = reverser(b, s);
      break;
    case Fault::SettingsText:
      c = settingsText(b, s);
      break;
    case Fault::DecimalComma:
      c = decimalComma(b, s);
      break;
    case Fault::NegativeAspect:
      c = negativeAspect(b, s);
      break;
    case Fault::CoveredPower:
      c = coveredPower(b, s);
      break;
    case Fault::Count:
      break;
  }
  if (c) {
    c->fault = fault;
    c->seed = seed;
  }
  return c;
}

bool commaLocaleAvailable() {
  return commaLocale() != nullptr;
}

std::vector<FrameResult> runDrive(const Drive& drive) {
  static const FileProfileSource source(loadFromDrive);
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  if (drive.commaLocale) std::setlocale(LC_NUMERIC, commaLocale());
  currentDrive = &drive;
  auto boundary = std::make_unique<Boundary>();
  Boundary& bd = *boundary;
  bd.setLibraryDirectory("/weakening/");
  std::vector<FrameResult> results;
  std::vector<std::int32_t> panel(256), sound(32);
  std::vector<const Event*> waiting;
  for (const Event& e : drive.events) {
    switch (e.kind) {
      case Kind::VehicleSpec:
        bd.setVehicleSpec(VehicleSpec{e.a, 0, 0, 0, 0});
        break;
      case Kind::Initialize:
        bd.initialize(source);
        break;
      case Kind::Frame: {
        const Controller& c = bd.controller;
        if (!waiting.empty() && c.patternReady[0] && c.patternReady[1] &&
            c.timer(kPatternStartDelay) <= 0) {
          for (const Event* w : waiting)
            bd.setBeaconData(BeaconData{w->a, w->b, w->f, w->d});
          waiting.clear();
        }
        VehicleState state{};
        state.speed = e.f;
        state.timeMs = e.a;
        const Handles out = bd.elapse(state, panel.data(), sound.data());
        results.push_back({out, bd.driverHandles.brake, bd.driverHandles.power, e.a});
        break;
      }
      case Kind::Beacon:
        bd.setBeaconData(BeaconData{e.a, e.b, e.f, e.d});
        break;
      case Kind::BeaconWhenReady:
        waiting.push_back(&e);
        break;
      case Kind::Signal:
        bd.setSignal(e.a);
        break;
      case Kind::KeyDown:
        bd.keyDown(e.a);
        break;
      case Kind::KeyUp:
        bd.keyUp(e.a);
        break;
      case Kind::Brake:
        bd.setBrake(e.a);
        break;
      case Kind::Power:
        bd.setPower(e.a);
        break;
      case Kind::Reverser:
        bd.setReverser(e.a);
        break;
    }
  }
  currentDrive = nullptr;
  std::setlocale(LC_NUMERIC, before.c_str());
  return results;
}

std::string firstWeakening(const Case& c, const std::vector<FrameResult>& clean,
                           const std::vector<FrameResult>& faulty) {
  if (clean.size() != faulty.size()) return "the two runs have different numbers of frames";
  const std::size_t to = std::min(c.to, clean.size());
  for (std::size_t i = c.from; i < to; ++i) {
    const FrameResult& a = clean[i];
    const FrameResult& f = faulty[i];
    const bool imposed = a.out.brake != a.driverBrake || a.out.power != a.driverPower;
    if (!imposed) continue;
    if (f.out.brake >= a.out.brake && f.out.power == 0) continue;
    if (std::find(c.slack.begin(), c.slack.end(), i) != c.slack.end()) continue;
    return describe(
        "frame %zu (host time %d ms): without the fault brake %d power %d, with it "
        "brake %d power %d (driver %d/%d)",
        i, f.timeMs, a.out.brake, a.out.power, f.out.brake, f.out.power, f.driverBrake,
        f.driverPower);
  }
  return {};
}

std::string callLog(const Drive& drive) {
  std::ostringstream log;
  log << "Load\n";
  double location = 0.0;
  std::int32_t last = 0;
  bool first = true;
  for (const Event& e : drive.events) {
    switch (e.kind) {
      case Kind::VehicleSpec:
        log << "SetVehicleSpec " << e.a << " 0 0 0 0\n";
        break;
      case Kind::Initialize:
        log << "Initialize 0\n";
        first = true;
        break;
      case Kind::Frame:
        if (!first) location += e.f / 3.6 * static_cast<std::int32_t>(e.a - last) / 1000.0;
        first = false;
        last = e.a;
        log << "Elapse " << location << " " << e.f << " " << e.a << "\n";
        break;
      case Kind::Beacon:
      case Kind::BeaconWhenReady:
        log << "SetBeaconData " << e.a << " " << e.b << " " << e.f << " " << e.d << "\n";
        break;
      case Kind::Signal:
        log << "SetSignal " << e.a << "\n";
        break;
      case Kind::KeyDown:
        log << "KeyDown " << e.a << "\n";
        break;
      case Kind::KeyUp:
        log << "KeyUp " << e.a << "\n";
        break;
      case Kind::Brake:
        log << "SetBrake " << e.a << "\n";
        break;
      case Kind::Power:
        log << "SetPower " << e.a << "\n";
        break;
      case Kind::Reverser:
        log << "SetReverser " << e.a << "\n";
        break;
    }
  }
  log << "Dispose\n";
  return log.str();
}

}  // namespace cabguard::test::weakening
