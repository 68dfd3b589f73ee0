/*
 * Reads a scenario from JSON text into a Scenario and collects what is wrong with it as a list of
 * problems, so that one pass can report several. Text from a file or standard input goes through
 * parseScenario, which checks it, parses it and hands the root to one reader per section. The
 * readers share the problems list and go on after most errors with defaults or placeholder values.
 * A scenario is handed out only when that list ends empty, so those values do not reach a run. The
 * vehicle is read before the driver, and the route before the expectations, because the later
 * readers use the earlier results.
 */
#include "scenario_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include "beacon_codec.h"
#include "common/protocol.h"
#include "json_duplicates.h"
#include "scenario_text.h"
#include "utf8_path.h"

namespace cabguard::sim {
namespace {

// Held in 64 bits, like the integers read from the document, so that a value is compared with the
// range before it is narrowed to 32 bits.
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr double kMaxPosition = 1.0e7;  // metres: 10 000 km is more than any route
constexpr double kMaxSpeed = 1000.0;    // km/h
// The host clock is an int32 of milliseconds.
constexpr double kMaxClockSeconds = 2147483.0;

using Problems = std::vector<Problem>;

// Extends a JSON pointer by a zero-based index: "/route/beacons" and 2 give "/route/beacons/2".
std::string indexPointer(const std::string& base, std::size_t i) {
  return base + "/" + std::to_string(i);
}

// Reads an array of numbers within a range. A bad value is reported under its own index and left
// out, so the result can be shorter than the array; a caller that relies on the length must first
// check that no problem was added. A missing array gives an empty result.
std::vector<double> readNumbers(JsonObject& obj, const std::string& key, bool required, double min,
                                double max, bool minExclusive, Problems& problems) {
  std::vector<double> out;
  const Json* arr = obj.array(key, required);
  if (arr == nullptr) return out;
  const std::string base = obj.childPointer(key);
  if (arr->empty()) problems.push_back({base, "needs at least one value"});
  for (std::size_t i = 0; i < arr->size(); ++i) {
    const Json& v = (*arr)[i];
    const double x = v.is_number() ? v.get<double>() : 0.0;
    // Written as negated comparisons so that a value that compares with nothing, such as NaN,
    // counts as out of range. With min 0 and minExclusive, 0 is refused; without it, 0 passes. The
    // upper bound is inclusive in both cases.
    const bool low = minExclusive ? !(x > min) : !(x >= min);
    if (!v.is_number()) {
      problems.push_back({indexPointer(base, i), "expected a number, found " + jsonTypeName(v)});
    } else if (low || !(x <= max)) {
      std::ostringstream what;
      what << x << " is out of range (" << (minExclusive ? "above " : "") << min << " to " << max
           << ")";
      problems.push_back({indexPointer(base, i), what.str()});
    } else {
      out.push_back(x);
    }
  }
  return out;
}

void readVehicle(const Json& json, const std::string& pointer, Vehicle& v, Problems& problems) {
  JsonObject obj(json, pointer, problems);
  if (auto n = obj.integer("brake_notches", true, 1, 64)) v.brakeNotches = static_cast<int>(*n);
  // Remembers the count so that the length is compared only if the list itself read without a
  // problem. Otherwise one bad entry among 8 would also bring up a complaint about 7 values for 8
  // notches.
  const std::size_t before = problems.size();
  v.brakeDecelerations = readNumbers(obj, "brake_decelerations", true, 0.0, 30.0, true, problems);
  // Both keys must be present: without brake_notches the field still holds its default of 8, and
  // the comparison would be with a number the user never gave.
  if (problems.size() == before && obj.has("brake_decelerations") && obj.has("brake_notches") &&
      v.brakeDecelerations.size() != static_cast<std::size_t>(v.brakeNotches)) {
    problems.push_back({obj.childPointer("brake_decelerations"),
                        "has " + std::to_string(v.brakeDecelerations.size()) + " values for " +
                            std::to_string(v.brakeNotches) + " brake notches"});
  }
  if (auto x = obj.number("emergency_deceleration", true, 0.0, 30.0, true)) {
    v.emergencyDeceleration = *x;
  }
  // Unlike the brakes, a power notch may have an acceleration of 0, so the lower bound is
  // inclusive here.
  v.powerAccelerations = readNumbers(obj, "power_accelerations", true, 0.0, 30.0, false, problems);
  // Resistance may be left out as a whole or term by term; a missing term counts as 0.
  if (const Json* r = obj.object("resistance", false)) {
    JsonObject res(*r, obj.childPointer("resistance"), problems);
    v.resistanceConstant = res.number("constant", false, 0.0, 10.0).value_or(0.0);
    v.resistanceLinear = res.number("linear", false, 0.0, 1.0).value_or(0.0);
    v.resistanceQuadratic = res.number("quadratic", false, 0.0, 0.01).value_or(0.0);
    res.finish();
  }
  obj.finish();
}

// A beacon in its raw form (data) or its friendly form (the fields of its
// type's data word). Type 5007 also takes "restriction", which becomes the
// four beacons that build and commit one restriction.
void readBeacon(const Json& json, const std::string& pointer, std::vector<Beacon>& out,
                Problems& problems) {
  JsonObject obj(json, pointer, problems);
  Beacon b;
  b.pointer = pointer;
  const auto position = obj.number("position", true, -kMaxPosition, kMaxPosition);
  const auto type = obj.integer("type", true, kI32Min, kI32Max);
  if (auto a = obj.integer("aspect", false, kI32Min, kI32Max)) b.aspect = static_cast<int>(*a);
  if (auto d = obj.number("distance", false, -1.0e9, 1.0e9)) b.distance = static_cast<float>(*d);
  const auto data = obj.integer("data", false, kI32Min, kI32Max);
  // Nothing further can be made of a beacon without a place or a type, so it is dropped here. The
  // object is still finished first, as on the other ways out.
  if (!position || !type) {
    obj.finish();
    return;
  }
  b.position = *position;
  b.type = static_cast<std::int32_t>(*type);

  // A null kind means that the type has no known fields. Such a beacon is still accepted, but its
  // data can come only from "data".
  const BeaconKind* kind = findBeaconKind(b.type);
  if (kind != nullptr && b.type == kBeaconRestrictionStep && obj.has("restriction")) {
    const Json* r = obj.object("restriction", true);
    obj.finish();
    // Reported without leaving, so that mistakes inside the restriction are found in the same
    // pass.
    if (data) problems.push_back({pointer, "give either \"data\" or \"restriction\", not both"});
    if (r == nullptr) return;
    JsonObject res(*r, obj.childPointer("restriction"), problems);
    const auto speed = res.integer("speed", true, 0, 1000);
    const auto start = res.integer("start", true, 0, 9999);
    const auto length = res.integer("length", true, 0, 9999);
    res.finish();
    if (!speed || !start || !length) return;
    // The order matters: the three values come first and the commit last. The four beacons share
    // one position, so only the order in which they are appended, kept by the stable sort in
    // readRoute, puts the commit behind the values.
    for (auto [name, value] : {std::pair<const char*, std::int64_t>{"speed", *speed},
                               {"start", *start},
                               {"length", *length},
                               {"commit", 1}}) {
      Beacon step = b;
      // The word is taken without a test, so the ranges asked for above must stay within what
      // encodeWord accepts for these fields. The copy keeps the position, aspect, distance and
      // pointer of the beacon as written.
      step.data = *encodeWord(kBeaconRestrictionStep, {{name, value}}).word;
      out.push_back(step);
    }
    return;
  }

  // Holds only the fields that the file gives, so an empty map means that the friendly form was
  // not used.
  FieldValues fields;
  if (kind != nullptr) {
    for (const WordField& f : kind->fields) {
      if (!obj.has(f.name)) continue;
      if (f.flag) {
        // A flag is written as true or false in the file and goes into the word as 1 or 0.
        if (auto v = obj.boolean(f.name, true)) fields[f.name] = *v ? 1 : 0;
      } else if (auto v = obj.integer(f.name, true, std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max())) {
        // No bound is set on the number at this point; a value that does not fit its field comes
        // back as the error of encodeWord below.
        fields[f.name] = *v;
      }
    }
  }
  obj.finish();
  if (data) {
    if (!fields.empty()) {
      problems.push_back(
          {pointer, "give either \"data\" or the fields of the data word, not both"});
      return;
    }
    b.data = static_cast<std::int32_t>(*data);
  } else if (kind != nullptr && !fields.empty()) {
    // The fields are encoded together, so an error is reported against the beacon as a whole and
    // the beacon is left out.
    const EncodeResult enc = encodeWord(b.type, fields);
    if (!enc.word) {
      problems.push_back({pointer, enc.error});
      return;
    }
    b.data = *enc.word;
  } else if (kind != nullptr) {
    // Fields that may all be left out (release, gradient, section) give 0.
    const EncodeResult enc = encodeWord(b.type, {});
    if (!enc.word) {
      // The hint is added because no field was given at all: a raw word would have been just as
      // good an answer.
      problems.push_back({pointer, enc.error + " (or a \"data\" word)"});
      return;
    }
    b.data = *enc.word;
  }
  // A type without a known kind and without "data" arrives here with the data still at 0.
  out.push_back(b);
}

// Reads a signal in either of its two forms, a fixed "aspect" or a timed list "aspects". Both end
// up as the same list, so the rest of the program needs no separate case for a signal that does
// not change.
void readSignal(const Json& json, const std::string& pointer, Signal& s, Problems& problems) {
  JsonObject obj(json, pointer, problems);
  s.pointer = pointer;
  s.position = obj.number("position", true, -kMaxPosition, kMaxPosition).value_or(0.0);
  s.label = obj.text("label", false).value_or("");
  const bool hasOne = obj.has("aspect");
  const bool hasMany = obj.has("aspects");
  // Equal flags cover both mistakes at once, neither key given and both given.
  if (hasOne == hasMany) {
    problems.push_back({pointer, "give either \"aspect\" or \"aspects\""});
    // Neither key is read on this path, so both are declared to the object before it is finished.
    obj.allow("aspect");
    obj.allow("aspects");
  } else if (hasOne) {
    if (auto a = obj.integer("aspect", true, kI32Min, kI32Max)) {
      // A fixed aspect becomes a single change at time 0, which keeps the rule that the list
      // begins there.
      s.aspects.push_back({0.0, static_cast<std::int32_t>(*a)});
    }
  } else if (const Json* arr = obj.array("aspects", true)) {
    const std::string base = obj.childPointer("aspects");
    for (std::size_t i = 0; i < arr->size(); ++i) {
      JsonObject change((*arr)[i], indexPointer(base, i), problems);
      const auto t = change.number("time", true, 0.0, kMaxClockSeconds);
      const auto a = change.integer("aspect", true, kI32Min, kI32Max);
      change.finish();
      if (!t || !a) continue;
      if (s.aspects.empty() && *t != 0.0) {
        problems.push_back({indexPointer(base, i), "the first aspect must be at time 0"});
      } else if (!s.aspects.empty() && !(*t > s.aspects.back().time)) {
        // Times must rise strictly: 0, 5, 5 is reported at the third entry. The entry is appended
        // all the same, so that the next one is compared with its direct predecessor.
        problems.push_back({indexPointer(base, i), "times must increase"});
      }
      s.aspects.push_back({*t, static_cast<std::int32_t>(*a)});
    }
    if (arr->empty()) problems.push_back({base, "needs at least one aspect"});
  }
  obj.finish();
}

void readRoute(const Json& json, const std::string& pointer, Route& r, Problems& problems) {
  JsonObject obj(json, pointer, problems);
  r.startPosition = obj.number("start_position", false, -kMaxPosition, kMaxPosition).value_or(0.0);
  if (const Json* arr = obj.array("beacons", false)) {
    for (std::size_t i = 0; i < arr->size(); ++i) {
      // A reference to the whole list is passed, not to one beacon, because one entry of the file
      // can add none, one or four.
      readBeacon((*arr)[i], indexPointer(obj.childPointer("beacons"), i), r.beacons, problems);
    }
  }
  if (const Json* arr = obj.array("signals", false)) {
    for (std::size_t i = 0; i < arr->size(); ++i) {
      Signal s;
      readSignal((*arr)[i], indexPointer(obj.childPointer("signals"), i), s, problems);
      r.signals.push_back(s);
    }
  }
  if (const Json* arr = obj.array("marks", false)) {
    for (std::size_t i = 0; i < arr->size(); ++i) {
      JsonObject m((*arr)[i], indexPointer(obj.childPointer("marks"), i), problems);
      Mark mark;
      mark.pointer = m.pointer();
      mark.position = m.number("position", true, -kMaxPosition, kMaxPosition).value_or(0.0);
      mark.label = m.text("label", true).value_or("");
      m.finish();
      r.marks.push_back(mark);
    }
  }
  obj.finish();
  // Sorted only after the whole list is read, so the file may give beacons in any order. Stability
  // is needed here: beacons at the same position must keep the order of the file, above all the
  // steps of one restriction.
  std::stable_sort(r.beacons.begin(), r.beacons.end(),
                   [](const Beacon& a, const Beacon& b) { return a.position < b.position; });
  std::stable_sort(r.signals.begin(), r.signals.end(),
                   [](const Signal& a, const Signal& b) { return a.position < b.position; });
}

// Reads one scripted action. The vehicle must already be filled, as its notch counts bound the
// brake and power values.
void readEvent(const Json& json, const std::string& pointer, const Vehicle& vehicle, DriverEvent& e,
               Problems& problems) {
  JsonObject obj(json, pointer, problems);
  e.pointer = pointer;
  e.time = obj.number("time", false, 0.0, kMaxClockSeconds);
  e.position = obj.number("position", false, -kMaxPosition, kMaxPosition);
  // True when both are given and when neither is; an event needs exactly one trigger.
  if (obj.has("time") == obj.has("position")) {
    problems.push_back({pointer, "give either \"time\" or \"position\""});
  }
  const std::int64_t notches = vehicle.brakeNotches;
  // One more than the last brake notch is accepted: with 8 notches the range is 0 to 9. Power
  // stops at the last notch, so 5 accelerations allow 0 to 5.
  if (auto v = obj.integer("brake", false, 0, notches + 1)) e.brake = static_cast<int>(*v);
  if (auto v = obj.integer("power", false, 0,
                           static_cast<std::int64_t>(vehicle.powerAccelerations.size()))) {
    e.power = static_cast<int>(*v);
  }
  if (auto v = obj.integer("reverser", false, -1, 1)) e.reverser = static_cast<int>(*v);
  if (auto v = obj.integer("key_down", false, kI32Min, kI32Max)) e.keyDown = static_cast<int>(*v);
  if (auto v = obj.integer("key_up", false, kI32Min, kI32Max)) e.keyUp = static_cast<int>(*v);
  if (auto v = obj.integer("press", false, kI32Min, kI32Max)) e.press = static_cast<int>(*v);
  e.hold = obj.number("hold", false, 0.0, 3600.0).value_or(0.0);
  if (obj.has("hold") && !obj.has("press")) {
    problems.push_back({obj.childPointer("hold"), "\"hold\" goes with \"press\""});
  }
  e.automatic = obj.boolean("automatic", false);
  obj.finish();
  // A trigger alone, or a trigger with only "hold", changes nothing in the run and is most likely
  // a mistake, so it is refused.
  if (!e.brake && !e.power && !e.reverser && !e.keyDown && !e.keyUp && !e.press && !e.automatic) {
    problems.push_back({pointer,
                        "does nothing: give brake, power, reverser, key_down, key_up, "
                        "press or automatic"});
  }
}

// Reads the driver with defaults for what is left out. As in readEvent, the limits for brake and
// power come from the vehicle read before.
void readDriver(const Json& json, const std::string& pointer, const Vehicle& vehicle, Driver& d,
                Problems& problems) {
  JsonObject obj(json, pointer, problems);
  d.reverser = static_cast<int>(obj.integer("reverser", false, -1, 1).value_or(1));
  d.automatic = obj.boolean("automatic", false).value_or(true);
  d.comfortDeceleration = obj.number("comfort_deceleration", false, 0.0, 10.0, true).value_or(2.0);
  d.recovery = obj.number("recovery", false, 0.0, 600.0).value_or(3.0);
  d.initialBrake =
      static_cast<int>(obj.integer("brake", false, 0, vehicle.brakeNotches + 1).value_or(0));
  d.initialPower = static_cast<int>(
      obj.integer("power", false, 0, static_cast<std::int64_t>(vehicle.powerAccelerations.size()))
          .value_or(0));
  // The profile is required only while the model drives from the start, which is why "automatic"
  // is read above this line. A profile that is given without need is still read and checked.
  if (const Json* arr = obj.array("profile", d.automatic)) {
    const std::string base = obj.childPointer("profile");
    for (std::size_t i = 0; i < arr->size(); ++i) {
      JsonObject step((*arr)[i], indexPointer(base, i), problems);
      const auto from = step.number("from", true, -kMaxPosition, kMaxPosition);
      const auto speed = step.number("speed", true, 0.0, kMaxSpeed);
      step.finish();
      if (!from || !speed) continue;
      // Each step must begin beyond the one before. A step that breaks this is reported but kept,
      // and the next is measured against it.
      if (!d.profile.empty() && !(*from > d.profile.back().from)) {
        problems.push_back({indexPointer(base, i), "\"from\" must increase along the profile"});
      }
      d.profile.push_back({*from, *speed});
    }
    if (arr->empty()) problems.push_back({base, "needs at least one step"});
  }
  if (const Json* arr = obj.array("events", false)) {
    for (std::size_t i = 0; i < arr->size(); ++i) {
      DriverEvent e;
      readEvent((*arr)[i], indexPointer(obj.childPointer("events"), i), vehicle, e, problems);
      d.events.push_back(e);
    }
  }
  if (const Json* ignoring = obj.object("ignore_protection", false)) {
    JsonObject take(*ignoring, obj.childPointer("ignore_protection"), problems);
    const auto from = take.number("from", true, -kMaxPosition, kMaxPosition);
    const auto speed = take.number("speed", true, 0.0, kMaxSpeed);
    take.finish();
    // Set only when both values are good; otherwise the optional stays empty, which stands for a
    // driver without this behaviour.
    if (from && speed) d.ignoring = IgnoringDriver{*from, *speed};
  }
  obj.finish();
}

// Reads the root object section by section. s.file must be set beforehand, because the name falls
// back to the stem of the file.
void readScenarioObject(const Json& root, Scenario& s, Problems& problems) {
  JsonObject obj(root, "", problems);
  s.name = obj.text("name", false).value_or(scenarioStem(s.file));
  // The text is asked for and dropped, as a Scenario has no place for it.
  obj.text("description", false);
  s.framePeriod = obj.number("frame_period", false, 0.001, 1.0).value_or(1.0 / 60.0);
  s.startTime = obj.number("start_time", false, 0.0, kMaxClockSeconds).value_or(0.0);
  if (const Json* v = obj.object("vehicle", true)) readVehicle(*v, "/vehicle", s.vehicle, problems);
  if (const Json* r = obj.object("route", true)) readRoute(*r, "/route", s.route, problems);
  // If the vehicle was missing, the driver is checked against the defaults, 8 brake notches and no
  // power notch. The missing vehicle is then a problem in its own right.
  if (const Json* d = obj.object("driver", true)) {
    readDriver(*d, "/driver", s.vehicle, s.driver, problems);
  }
  if (const Json* x = obj.object("expect", false)) {
    readExpectations(*x, "/expect", s.route, s.expect, problems);
  }
  if (const Json* x = obj.object("settings", false)) {
    readInlineSettings(*x, "/settings", s.settings, problems);
  }
  if (const Json* e = obj.object("end", true)) {
    JsonObject end(*e, "/end", problems);
    if (auto t = end.number("time", true, 0.0, kMaxClockSeconds, true)) {
      s.end.time = *t;
      // Each value can be in range while the sum is not: a start at 2147000 s and a time of 1000 s
      // make 2148000 s, more than the 2147483 s the clock can hold.
      if (s.startTime + *t > kMaxClockSeconds) {
        problems.push_back({"/end/time", "start_time + time passes the host clock's range (" +
                                             std::to_string(static_cast<long>(kMaxClockSeconds)) +
                                             " s)"});
      }
    }
    s.end.position = end.number("position", false, -kMaxPosition, kMaxPosition);
    s.end.stoppedFor = end.number("stopped_for", false, 0.0, kMaxClockSeconds, true);
    end.finish();
  }
  obj.finish();
}

}  // namespace

// Runs the checks from the coarsest to the finest. A fault in the encoding or the syntax ends the
// work with that one problem, while faults in the content are gathered together. The document is
// returned even when the scenario is refused.
ScenarioRead parseScenario(const std::string& text, const std::filesystem::path& file) {
  ScenarioRead result;
  // Refused before a document is built: not UTF-8, no JSON, a number out
  // of range, or nesting too deep to build.
  if (auto wrong = encodingProblem(text)) {
    result.problems.push_back(std::move(*wrong));
    return result;
  }
  JsonScan scan = scanJson(text);
  if (scan.error) {
    result.problems.push_back(std::move(*scan.error));
    return result;
  }
  // Duplicate keys are only warnings, so they do not keep the scenario from being returned.
  result.warnings = std::move(scan.duplicates);
  Json root = Json::parse(text);
  Scenario s;
  s.file = file;
  readScenarioObject(root, s, result.problems);
  // An unknown key, most often a typo, is named where the editor shows it,
  // and first: the missing field it leaves is its consequence.
  const auto unknown = [](const Problem& p) { return p.what.rfind("unknown key", 0) == 0; };
  // The stable form keeps the order of discovery within the unknown keys and within the rest.
  std::stable_partition(result.problems.begin(), result.problems.end(), unknown);
  for (Problem& p : result.problems) {
    if (!unknown(p)) continue;
    // Looked up with the bare pointer, so this has to come before the place is written in front of
    // it.
    const std::string place = keyPlace(text, p.where);
    if (!place.empty()) p.where = place + ": " + p.where;
  }
  if (result.problems.empty()) result.scenario = std::move(s);
  result.document = std::move(root);
  return result;
}

// A path of exactly "-" stands for standard input; the functions below all ask here, so the
// convention is kept in one place.
bool readsStandardInput(const std::filesystem::path& file) {
  return file == "-";
}

std::string displayName(const std::filesystem::path& file) {
  return readsStandardInput(file) ? std::string("<stdin>") : host::utf8Of(file);
}

// Gives a default name for a scenario: "runs/curve.json" becomes "curve".
std::string scenarioStem(const std::filesystem::path& file) {
  return readsStandardInput(file) ? "stdin" : host::utf8Of(file.stem());
}

ScenarioRead readScenario(const std::filesystem::path& file) {
  if (readsStandardInput(file)) {
    std::ostringstream text;
    text << std::cin.rdbuf();
    return parseScenario(text.str(), file);
  }
  // Opened in binary mode so that the text reaches the parser byte for byte, without translated
  // line ends.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ScenarioRead result;
    // The problem has no place inside the document, so "where" stays empty and formatProblem
    // leaves that part out.
    result.problems.push_back({"", std::string("cannot read the file: ") + std::strerror(errno)});
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parseScenario(text.str(), file);
}

// Joins file, place and message with colons, for example "a.json: /route/signals/0: give either
// ...". For an unknown key the place already begins with its position in the text, added by
// parseScenario.
std::string formatProblem(const std::filesystem::path& file, const Problem& problem) {
  std::string out = displayName(file) + ": ";
  if (!problem.where.empty()) out += problem.where + ": ";
  return out + problem.what;
}

}  // namespace cabguard::sim
