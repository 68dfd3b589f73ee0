// The route checks of validate: a table of routes with the warnings each one
// must draw, and the braking distance the checks report against the point
// where the loaded plug-in first brakes a train driven at that speed.
#include <gtest/gtest.h>

#include <cmath>

#include "live_plugin.h"
#include "route_checks.h"
#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

// Checks the warnings of validate in two ways. The table from routeCases is written out as
// scenario files and run through the command line, and the output must hold the listed warnings
// and no more. The braking test then compares the distance computed by patternTarget and
// patternBrakingDistance with the place where a live plug-in, fed the same beacon, first brakes.
// The vehicle text here is a list of JSON members without outer braces, shared by the cases that
// do not bring their own; its strongest service deceleration, 4.0, decides where the trains in the
// table come to a stand.
const char* const kVehicle = R"("brake_notches": 8,
    "brake_decelerations": [0.6, 1.2, 1.8, 2.4, 2.8, 3.2, 3.6, 4.0],
    "emergency_deceleration": 4.8, "power_accelerations": [0.8, 1.4, 2.0, 2.6])";

// Takes the route and driver first, since nearly every case sets them, and passes them on in the
// order scenarioText expects. Each argument is the inside of a JSON object, without its braces.
std::string scenario(const std::string& route, const std::string& driver,
                     const std::string& vehicle = kVehicle,
                     const std::string& end = R"("time": 300)") {
  return test::scenarioText(vehicle, route, driver, end);
}

// where is the path of the element inside the scenario, such as /route/beacons/0; what is any part
// of the message, so a case can name just the figures it cares about.
struct Expected {
  std::string where;
  std::string what;
};

// The constructor lets a case leave out the settings text. name is kept as a bare pointer, so it
// must be a string literal or outlive the case.
struct RouteCase {
  RouteCase(const char* n, std::string t, std::vector<Expected> w, std::string tv = "")
      : name(n), text(std::move(t)), warnings(std::move(w)), tovrik(std::move(tv)) {}
  const char* name;
  std::string text;
  std::vector<Expected> warnings;  // exactly these, in any order
  std::string tovrik;              // TOVRIK.ini beside the scenario, when set
};

// The target point lies 10 m before the signal or restriction. In the first case that is 2990 m
// for a signal at 3000 m; the curve from 100 km/h needs 502 m and so begins at 2488 m, while the
// beacon at 2800 m leaves 190 m, 312 m too few. The second case puts the beacon at 2480 m, 8 m
// ahead of that point, and draws nothing. A change to the speed or the settings moves all these
// figures.
std::vector<RouteCase> routeCases() {
  const std::string at100 = R"("profile": [{"from": 0, "speed": 100}])";
  // Entries at /route tell what the plug-in did to the train on the drive; they can appear even
  // when the check of the beacon itself finds nothing. The approach speed is the lower of the
  // profile and the line speed: 200 in the profile with Speed=60 is checked at 60. Profile steps
  // beyond the beacon are left out, so the 100 km/h from 1200 m does not count for the beacon at
  // 1000 m.
  return {
      {"a stop beacon 200 m before a red signal at 100 km/h",
       scenario(R"("signals": [{"position": 3000, "aspect": 0}],
                   "beacons": [{"position": 2800, "type": 3}])",
                at100),
       {{"/route/beacons/0",
         "placed too late for a train at 100 km/h: the pattern brake curve for 0 km/h at 2990.0 m "
         "begins 502.0 m before it, at 2488.0 m, but the beacon gives 190.0 m, 312.0 m too few: "
         "move it to 2488.0 m or earlier"},
        // The drive shows what that costs: the train stands past the signal.
        {"/route", "the plug-in's brake stopped the train at 3137.0 m"}}},
      {"the same stop beacon placed early enough",
       scenario(R"("signals": [{"position": 3000, "aspect": 0}],
                   "beacons": [{"position": 2480, "type": 3}])",
                at100),
       {}},
      {"a signal that shows stop at some time is checked at stop",
       scenario(R"("signals": [{"position": 3000, "aspects": [{"time": 0, "aspect": 5},
                                                              {"time": 60, "aspect": 0}]}],
                   "beacons": [{"position": 2800, "type": 3}])",
                at100),
       {{"/route/beacons/0", "312.0 m too few"},
        {"/route", "the plug-in's brake stopped the train at 3137.0 m"}}},
      {"a proceed aspect sets no stop point to check here",
       scenario(R"("signals": [{"position": 3000, "aspect": 5}],
                   "beacons": [{"position": 2800, "type": 3}])",
                at100),
       // ... but 4086 m further on, the train stands.
       {{"/route", "the plug-in's brake stopped the train at 6888.8 m (pattern brake curve)"}}},
      {"the settings beside the scenario give the curve",
       scenario(R"("signals": [{"position": 3000, "aspect": 0}],
                   "beacons": [{"position": 2600, "type": 3}])",
                at100),
       // The curve is met, but the vehicle's full service (4 km/h/s) cannot
       // brake as hard as the 5 km/h/s the curve assumes.
       {{"/route", "the plug-in's brake stopped the train at 3005.6 m"}},
       "[SetSpec]\nDeceleration=5\n"},
      {"the pattern line speed caps the approach speed",
       scenario(R"("signals": [{"position": 3000, "aspect": 0}],
                   "beacons": [{"position": 2800, "type": 3}])",
                R"("profile": [{"from": 0, "speed": 200}])"),
       {{"/route/beacons/0", "for a train at 60 km/h"}},
       "[MaxSpd]\nSpeed=60\n"},
      {"only the profile up to the beacon counts",
       scenario(R"("beacons": [{"position": 1000, "type": 6, "limit": 30, "at": 150}])",
                R"("profile": [{"from": 0, "speed": 40}, {"from": 1200, "speed": 100}])"),
       {}},
      {"restrictions, packed and plain, and a stop within 100 m",
       scenario(R"("signals": [{"position": 3000, "aspect": 0}],
                   "beacons": [{"position": 500, "type": 6, "limit": 30, "at": 100},
                               {"position": 900, "type": 3109, "limit": 40, "at": 2000},
                               {"position": 1000, "type": 3106, "limit": 20, "at": 200,
                                "gradient": -50},
                               {"position": 2950, "type": 4}])",
                R"("profile": [{"from": 0, "speed": 90}])"),
       {{"/route/beacons/0",
         "placed too late for a train at 90 km/h: the pattern brake curve for "
         "30 km/h at 590.0 m begins"},
        {"/route/beacons/2", "for 20 km/h at 1190.0 m"},
        {"/route/beacons/3",
         "is 50.0 m from its signal, under 100 m: the train gets the emergency "
         "brake"},
        {"/route",
         "the plug-in braked in emergency at 2950.0 m (29.9 km/h): emergency: signal "
         "passed too close"}}},
      {"a gradient that leaves no deceleration",
       scenario(R"("beacons": [{"position": 500, "type": 3110, "limit": 40, "at": 400,
                                "gradient": 100}])",
                at100),
       {{"/route/beacons/0", "leaves the pattern curve no deceleration"}}},
      {"things the train never reaches, and what the plug-in ignores",
       scenario(R"("start_position": 100,
                   "signals": [{"position": 50, "aspect": 0}, {"position": 700, "aspect": 11}],
                   "beacons": [{"position": 100, "type": 5001}, {"position": 300, "type": 7},
                               {"position": 900, "type": 5004}],
                   "marks": [{"position": 850, "label": "far"}])",
                R"("profile": [{"from": 0, "speed": 30}])", kVehicle,
                R"("time": 300, "position": 800)"),
       {{"/route/signals/0", "at 50.0 m lies at or behind the route's start (100.0 m)"},
        {"/route/beacons/0", "at 100.0 m lies at or behind the route's start"},
        {"/route/beacons/2", "at 900.0 m lies beyond the route's end (800.0 m)"},
        {"/route/marks/0", "at 850.0 m lies beyond the route's end"},
        {"/route/beacons/1", "the plug-in ignores beacons of type 7"},
        {"/route/signals/1", "knows no signal aspect 11"}}},
      {"an end behind the start",
       scenario(R"("start_position": 500)", R"("profile": [{"from": 0, "speed": 30}])", kVehicle,
                R"("time": 300, "position": 400)"),
       {{"/end/position", "the end 400.0 m is not ahead of the start (500.0 m)"}}},
      {"section mode by key with nothing it needs",
       scenario(R"("signals": [{"position": 900, "aspect": 0}])",
                R"("profile": [{"from": 0, "speed": 30}],
                   "events": [{"position": 50, "press": 7}])"),
       {{"/driver/events/0", "with no segment data (a type 5002 beacon) by 50.0 m"},
        {"/driver/events/0", "without arming (a type 5001 beacon) by 50.0 m"},
        {"/driver/events/0", "with no authority (a type 5100 beacon) by 50.0 m"},
        {"/driver/events/0", "no signal clears a segment"},
        {"/route",
         "the plug-in braked in emergency at 50.3 m (28.2 km/h): emergency: section "
         "fault"}}},
      {"section mode by timer with an aspect that clears no segment",
       scenario(R"("signals": [{"position": 900, "aspects": [{"time": 0, "aspect": 102},
                                                             {"time": 60, "aspect": 200}]}],
                   "beacons": [{"position": 2, "type": 5001}, {"position": 3, "type": 5002,
                                "distance": 400}, {"position": 4, "type": 5003},
                               {"position": 5, "type": 5100, "authority": 800}])",
                R"("profile": [{"from": 0, "speed": 30}])"),
       {{"/route/signals/0", "aspect 200 clears no segment"}}},
      {"a section route by key that describes one segment of two",
       scenario(
           R"("signals": [{"position": 900, "aspect": 102}],
                   "beacons": [{"position": 2, "type": 5001}, {"position": 3, "type": 5002,
                                "distance": 400}, {"position": 5, "type": 5100, "authority": 800}])",
           R"("profile": [{"from": 0, "speed": 30}], "events": [{"position": 10, "press": 7}])"),
       // The signal clears two segments, but the route gives only one.
       {{"/route", "the plug-in's brake stopped the train at 376.7 m"}}},
      {"a vehicle with six service notches",
       scenario("", R"("profile": [{"from": 0, "speed": 30}])",
                R"("brake_notches": 6, "brake_decelerations": [1, 1, 2, 2, 3, 3],
                   "emergency_deceleration": 4, "power_accelerations": [1])"),
       {{"/vehicle/brake_notches",
         "6 service notches: the protection's fixed notches 7, 6, 5, 4 "
         "reach the emergency notch (7)"}}},
      {"keys the plug-in never reads, and a key given twice",
       "{\"vehicle\": {" + std::string(kVehicle) +
           R"(}, "route": {"signals": [{"position": 500, "aspect": 0, "aspect": 9}]},
           "driver": {"profile": [{"from": 0, "speed": 30}],
                      "events": [{"time": 1, "press": 11}, {"time": 2, "key_down": 300},
                                 {"time": 3, "key_up": 2}]},
           "end": {"time": 20}})",
       {{"/route/signals/0/aspect", "the key \"aspect\" is given twice in this object"},
        {"/driver/events/0/press", "the plug-in reads no key 11"},
        {"/driver/events/1/key_down", "the plug-in reads no key 300"}}},
  };
}

TEST(RouteChecks, EachRouteDrawsExactlyItsWarnings) {
  for (const RouteCase& c : routeCases()) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so that a TOVRIK.ini written for one cannot change the curves
    // of the next.
    test::ScratchDir dir;
    const auto file = dir.write("route.json", c.text);
    if (!c.tovrik.empty()) dir.write("TOVRIK.ini", c.tovrik);
    const auto result = test::cli({"validate", file.string()});
    std::size_t warnings = 0;
    // The total is compared with the list, and the loop below looks for each entry. Together they
    // catch both a missing and an additional warning, whatever the order.
    for (std::size_t at = result.out.find(": warning: "); at != std::string::npos;
         at = result.out.find(": warning: ", at + 1)) {
      ++warnings;
    }
    EXPECT_EQ(warnings, c.warnings.size()) << result.out;
    // Warnings alone already make validate return 3; only a route without findings returns 0.
    EXPECT_EQ(result.status, c.warnings.empty() ? 0 : 3) << result.out;
    for (const Expected& w : c.warnings) {
      EXPECT_NE(result.out.find(file.string() + ": " + w.where + ": warning: "), std::string::npos)
          << w.where << "\n"
          << result.out;
      EXPECT_NE(result.out.find(w.what), std::string::npos) << w.what << "\n" << result.out;
    }
    if (c.warnings.empty()) {
      EXPECT_NE(result.out.find("\n0 problems\n"), std::string::npos);
    }
  }
}

TEST(RouteChecks, WarningsAndErrorsAreCountedApart) {
  test::ScratchDir dir;
  // The last argument goes in among the other top-level members, hence its closing comma. It holds
  // one error, the unknown key colour, and one warning, the repeated name.
  const auto file = dir.write(
      "both.json",
      test::scenarioText(kVehicle, "", "", "", R"("colour": 1, "name": "a", "name": "b",)"));
  const auto result = test::cli({"validate", file.string()});
  EXPECT_EQ(result.status, 3) << result.out;
  // An error line has no "warning:" after its path, which is how the two kinds are told apart in
  // the output.
  EXPECT_NE(result.out.find("/colour: unknown key"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("/name: warning: the key \"name\" is given twice"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("2 problems (1 error, 1 warning)"), std::string::npos) << result.out;
}

// The train at a constant speed passes the beacon at position 0; the target
// point lies target.distance beyond it. The check's braking distance must put
// the first full-service brake where the plug-in gives it, within the few
// frames by which the brake decision and the beacon's own update lag.
struct BrakeCase {
  const char* name;
  // In km/h; divided by 3.6 and 60 below to get metres per frame.
  float speed;
  std::int32_t type;
  std::int32_t aspect;
  float distance;
  // The packed case puts three values in one word: 250 in the low bits, 4 from bit 18 and -20 in
  // the top nine bits. The shift is done on an unsigned value, where -20 wraps and its low nine
  // bits (492) remain.
  std::int32_t data;
};

TEST(RouteChecks, BrakingDistanceIsWhereThePluginFirstBrakes) {
  const BrakeCase cases[] = {
      {"stop at 100 km/h", 100.0f, 3, 0, 1500.0f, 0},
      {"stop on a gradient at 80 km/h", 80.0f, 3, 0, 1200.0f, 9},
      {"45 km/h restriction at 110 km/h", 110.0f, 6, 0, 0.0f, 1000045},
      {"packed 20 km/h restriction with a gradient at 70 km/h", 70.0f, 3106, 0, 0.0f,
       static_cast<std::int32_t>((static_cast<std::uint32_t>(-20) << 23U) | (4U << 18U) | 250U)},
  };
  // Settings read with no files. The comparison holds only while the live plug-in runs on the same
  // values.
  const PluginSettings defaults = readPluginSettings(std::nullopt, std::nullopt);
  for (const BrakeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto target = patternTarget(c.type, c.aspect, c.distance, c.data, defaults.patternSpeed);
    ASSERT_TRUE(target);
    const double needed = patternBrakingDistance(c.speed, *target, defaults);
    // The curve must begin after the beacon and before the target. If needed were longer than the
    // target distance, the plug-in would brake at the beacon and the place would say nothing about
    // the curve. The lower bound keeps the tolerance of a few frames small beside the distance.
    ASSERT_GT(needed, 50.0);
    ASSERT_LT(needed, target->distance);

    // A new plug-in for each case, so no target or position is left from the one before.
    test::LivePlugin plugin;
    for (int i = 0; i < 3; ++i)
      plugin.frame(c.speed);
    // Taken before the beacon is passed in, because target->distance counts from here.
    const double beaconAt = plugin.position;
    plugin.calls().setBeaconData({c.type, c.aspect, c.distance, c.data});
    // The run may go 100 m past the target, so a late brake is still found and reported as a
    // distance; NaN means there was none.
    const double braked = plugin.runUntilBrake(c.speed, 8, target->distance + 100.0);
    ASSERT_FALSE(std::isnan(braked));
    // At 100 km/h a frame covers 0.463 m, so the tolerance is about 1.39 m; it grows with speed,
    // as the lag is in frames.
    const double frame = static_cast<double>(c.speed) / 3.6 / 60.0;
    // From the braking point to the target: with the target 600 m beyond the beacon, a brake 100 m
    // after it gives 500 m.
    const double before = beaconAt + target->distance - braked;
    EXPECT_NEAR(before, needed, 3.0 * frame) << "braked at " << braked;
  }
}

}  // namespace
}  // namespace cabguard::sim
