/*
 * Turns named beacon fields into a 32-bit data word and back, and puts words into sentences for
 * people. The table from makeKinds holds the fields and ranges of each type. encodeWord checks the
 * given fields against it, builds the word with rawWord, then decodes it with decodeWord and
 * compares, so table, builder and decoder have to change together. Pattern words are decoded
 * through records, while a 5007 start or length also goes through entryReading, because its value
 * can still change when it is packed. wordNotes and describeBeacon both start from decodeWord.
 */
#include "beacon_codec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/protocol.h"
#include "track/beacons.h"

namespace cabguard::sim {
namespace {

// Held in 64 bits so that a word can be worked out in full and compared with the limits before it
// is narrowed.
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
// A 5007 value q travels as q x 10 + sub-code.
constexpr std::int64_t kStepValueMax = (kI32Max - 3) / 10;
// A restriction's start and length share the packed entry with its speed:
// from 10000 m on they carry into the field above.
constexpr std::int64_t kEntryFieldMax = 9999;
// The pending speed a 5007 start or length is read against: Initialize's.
constexpr std::int32_t kPendingSpeed = 120;

WordField field(std::string name, std::int64_t min, std::int64_t max, std::int64_t step,
                bool required, std::string help) {
  return WordField{std::move(name), min, max, step, false, required, std::move(help)};
}
WordField flag(std::string name, std::string help) {
  return WordField{std::move(name), 0, 1, 1, true, false, std::move(help)};
}

// Nothing sorts the result: the order of the calls below is the order of the table, which the
// header promises to be ascending by type. The ranges must match the arithmetic in rawWord.
std::vector<BeaconKind> makeKinds() {
  std::vector<BeaconKind> kinds;
  // The gradient goes into the word divided by 5, so 0 to 45 gives one digit, 0 to 9, and leaves
  // the tens digit to the release.
  const auto stop = [&](std::int32_t type, const char* title) {
    kinds.push_back({type,
                     title,
                     {flag("release", "on a proceed aspect, also release pattern slot 1"),
                      field("gradient", 0, 45, 5, false, "gradient value at the stop point")},
                     false});
  };
  stop(kBeaconStopSignal, "signal stop point");
  stop(kBeaconStopSignalNear, "signal stop point, emergency when passed within 100 m");
  stop(kBeaconStopSignalNearB, "signal stop point, emergency when passed within 100 m");
  // The limit takes the lowest three decimal digits. The largest distance is 2147482 because
  // 2147482 x 1000 + 999 = 2147482999 still fits in 32 bits, while 2147483 x 1000 + 999 does not.
  const auto limit = [&](std::int32_t type, const char* title) {
    kinds.push_back({type,
                     title,
                     {field("limit", 0, 999, 1, true, "speed limit, km/h"),
                      field("at", 0, 2147482, 1, true, "metres to the start of the limit")},
                     false});
  };
  limit(kBeaconRestriction1, "speed restriction, pattern slot 1");
  limit(kBeaconRestriction3, "speed restriction, pattern slot 3");
  limit(kBeaconRestriction2, "speed restriction, pattern slot 2");
  limit(kBeaconRestriction4, "speed restriction, pattern slot 4");
  limit(kBeaconLineSpeed, "line speed, pattern slot 5");
  // Each range fills its bits exactly after division by the step: limit 0 to 31 in five bits, at 0
  // to 1023 in ten, length 0 to 255 in eight, gradient -256 to 255 in nine signed bits. A wider
  // range would spill into the neighbouring field.
  const auto packed = [&](std::int32_t type, const char* title) {
    kinds.push_back({type,
                     title,
                     {field("limit", 0, 155, 5, true, "speed limit, km/h"),
                      field("at", 0, 4092, 4, true, "metres to the start of the limit"),
                      field("length", 0, 1020, 4, false, "metres of the restriction"),
                      field("gradient", -1280, 1275, 5, false, "gradient value")},
                     false});
  };
  packed(kBeaconPacked1, "packed speed restriction, pattern slot 1");
  packed(kBeaconPacked3, "packed speed restriction, pattern slot 3");
  packed(kBeaconPacked2, "packed speed restriction, pattern slot 2");
  packed(kBeaconPacked4, "packed speed restriction, pattern slot 4");
  kinds.push_back({kBeaconEndTargetSpeed,
                   "end-of-authority speed shown (on aspect 0 only)",
                   {field("speed", kI32Min, kI32Max, 1, true, "speed shown, km/h")},
                   false});
  kinds.push_back(
      {kBeaconRestrictionStep,
       "section restriction, one value per beacon, committed by the last",
       {field("speed", 0, kStepValueMax, 1, false,
              "restriction speed, km/h (sub-code 1; above ZEMKA.ini MaxSpd the plug-in uses "
              "MaxSpd)"),
        field("start", 0, kEntryFieldMax, 1, false, "metres to its start (sub-code 2)"),
        field("length", 0, kEntryFieldMax, 1, false, "metres of its length (sub-code 3)"),
        flag("commit", "commit the restriction built so far (sub-code 0, train moving)")},
       true});
  kinds.push_back({kBeaconCrossing,
                   "level crossing marker",
                   {field("crossing", kI32Min, kI32Max, 1, true, "metres to the crossing")},
                   false});
  kinds.push_back({kBeaconAuthority,
                   "section authority",
                   {field("authority", kI32Min, kI32Max, 1, true, "free metres ahead")},
                   false});
  kinds.push_back({kBeaconSegmentRestart,
                   "first segment ends at the beacon's distance",
                   {flag("section", "also record a track section for the panel")},
                   false});
  kinds.push_back({kBeaconSegmentAppend,
                   "one more segment, ending at the beacon's distance",
                   {flag("section", "also record a track section for the panel")},
                   false});
  kinds.push_back({kBeaconLeadSpeed,
                   "speed of the authority limit ahead",
                   {field("lead_speed", kI32Min, kI32Max, 1, true, "km/h")},
                   false});
  return kinds;
}

std::string format(const char* fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

std::string rangeText(const WordField& f) {
  std::string text =
      format("%lld to %lld", static_cast<long long>(f.min), static_cast<long long>(f.max));
  if (f.step > 1) text += format(" in steps of %lld", static_cast<long long>(f.step));
  return text;
}

// A missing field reads as 0, which is how an optional field left out is encoded. Where missing
// and zero differ, as with the 5007 fields, the callers test count instead.
std::int64_t get(const FieldValues& v, const char* name) {
  const auto it = v.find(name);
  return it == v.end() ? 0 : it->second;
}

bool isStop(std::int32_t type) {
  return type == kBeaconStopSignal || type == kBeaconStopSignalNear ||
         type == kBeaconStopSignalNearB;
}
// The line speed belongs here because its word has the same layout; describeBeacon must therefore
// test for it before it asks this.
bool isRestriction(std::int32_t type) {
  return type == kBeaconRestriction1 || type == kBeaconRestriction3 ||
         type == kBeaconRestriction2 || type == kBeaconRestriction4 || type == kBeaconLineSpeed;
}
bool isPacked(std::int32_t type) {
  return type == kBeaconPacked1 || type == kBeaconPacked3 || type == kBeaconPacked2 ||
         type == kBeaconPacked4;
}

// The pattern records the plug-in makes of the beacon.
PatternRecords records(std::int32_t type, std::int32_t aspect, float distance, std::int32_t word) {
  BeaconData b{};
  b.type = type;
  b.aspect = aspect;
  b.distance = distance;
  b.data = word;
  return decodePatternBeacon(b);
}

// The word the fields give, unchecked; none when it does not fit in 32 bits.
std::optional<std::int32_t> rawWord(std::int32_t type, const FieldValues& fields) {
  std::int64_t word = 0;
  switch (type) {
    case kBeaconStopSignal:
    case kBeaconStopSignalNear:
    case kBeaconStopSignalNearB:
      // Release with gradient 25 gives 10 + 5 = 15, and gradient 25 alone gives 5.
      word = (get(fields, "release") != 0 ? 10 : 0) + get(fields, "gradient") / 5;
      break;
    case kBeaconRestriction1:
    case kBeaconRestriction3:
    case kBeaconRestriction2:
    case kBeaconRestriction4:
    case kBeaconLineSpeed:
      // A limit of 45 km/h at 600 m gives 600045.
      word = get(fields, "at") * 1000 + get(fields, "limit");
      break;
    case kBeaconPacked1:
    case kBeaconPacked3:
    case kBeaconPacked2:
    case kBeaconPacked4: {
      const auto part = [&](const char* name, std::int64_t unit) {
        // Going through unsigned makes a negative gradient wrap instead of shifting a signed
        // value: -10 becomes -2, and the shift by 23 keeps its low nine bits, 0x1FE, which gives
        // 0xFF000000. Nothing is masked, so an oversized value runs on into the field above.
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(get(fields, name) / unit));
      };
      // Limit 60, at 400 and length 200 give 12 << 18, 100 and 50 << 10, together 3197028.
      const std::uint32_t bits = (part("gradient", 5) << 23) | (part("limit", 5) << 18) |
                                 (part("length", 4) << 10) | part("at", 4);
      // Returns ahead of the range check below, since these 32 bits are already the complete word;
      // a negative gradient sets the top bit and makes the word negative.
      return static_cast<std::int32_t>(bits);
    }
    case kBeaconEndTargetSpeed:
      word = get(fields, "speed");
      break;
    case kBeaconRestrictionStep:
      // Tests presence, not value, since a speed or start of 0 is a real value. If several fields
      // were given, the last test to match would win, so encodeWord refuses such a set. Speed 45
      // gives 451.
      if (fields.count("speed")) word = get(fields, "speed") * 10 + kStepSpeed;
      if (fields.count("start")) word = get(fields, "start") * 10 + kStepDistance;
      if (fields.count("length")) word = get(fields, "length") * 10 + kStepLength;
      if (fields.count("commit")) word = kStepCommit;
      break;
    case kBeaconCrossing:
      word = get(fields, "crossing");
      break;
    case kBeaconAuthority:
      word = get(fields, "authority");
      break;
    case kBeaconSegmentRestart:
    case kBeaconSegmentAppend:
      word = get(fields, "section");
      break;
    case kBeaconLeadSpeed:
      word = get(fields, "lead_speed");
      break;
    default:
      break;
  }
  if (word < kI32Min || word > kI32Max) return std::nullopt;
  return static_cast<std::int32_t>(word);
}

// A 5007 start or length as the restriction entry gives it back, with the
// whole km/h it adds to the speed; the other fields at Initialize's values.
struct EntryReading {
  std::int64_t value = 0;
  std::int64_t speedGain = 0;
  std::int64_t startGain = 0;  // a length's carry into the start
};
// Sends the value through packing and unpacking with the other two fields at their starting
// values, then compares. What turns up in another field is carry. A start has no startGain,
// because there the start is the value itself.
EntryReading entryReading(bool start, std::int32_t value) {
  PendingEntry pending{kPendingSpeed, 0, 0};
  (start ? pending.distance : pending.length) = value;
  const RestrictionEntry e = unpackRestrictionEntry(packRestrictionEntry(pending));
  // Rounds down, so a fraction in the unpacked speed does not count as a gain: 121.5 against 120
  // gives 1.
  const auto whole = static_cast<std::int64_t>(std::floor(e.speed));
  return {start ? e.distance : e.length, whole - kPendingSpeed, start ? 0 : e.distance};
}

// For a start, value 0 with speedGain 1 becomes "start 0 m and a restriction speed 1 km/h higher";
// a gain of 0 adds no text.
std::string entryText(const char* name, const EntryReading& r) {
  std::string text = format("%s %lld m", name, static_cast<long long>(r.value));
  if (r.startGain != 0) {
    text += format(" and a start %lld m %s", static_cast<long long>(std::llabs(r.startGain)),
                   r.startGain > 0 ? "further" : "nearer");
  }
  if (r.speedGain != 0) {
    text += format(" and a restriction speed %lld km/h %s",
                   static_cast<long long>(r.speedGain < 0 ? -r.speedGain : r.speedGain),
                   r.speedGain > 0 ? "higher" : "lower");
  }
  return text;
}

// What the plug-in reads from a word built from fields out of range.
std::string readingInstead(std::int32_t type, const std::string& name, std::int64_t value,
                           const FieldValues& fields) {
  // The word is not where these values change: a start of 12000 m still fits in it as 120002, and
  // the carry comes only in the packed entry. So start and length are read through entryReading,
  // while decodeWord looks at the word alone.
  if (type == kBeaconRestrictionStep && (name == "start" || name == "length") && value >= kI32Min &&
      value <= kI32Max) {
    const EntryReading r = entryReading(name == "start", static_cast<std::int32_t>(value));
    return "the plug-in would read " + entryText(name.c_str(), r);
  }
  const std::optional<std::int32_t> word = rawWord(type, fields);
  if (!word) return "the word does not fit in 32 bits";
  std::string text;
  for (const auto& [n, v] : decodeWord(type, *word)) {
    // A field that was not given is left out only while it reads 0; a nonzero one shows where the
    // carry went. A packed limit of 160 becomes 32, whose low five bits are empty and whose sixth
    // bit lands in the gradient.
    if (fields.count(n) == 0 && v == 0) continue;
    text += format("%s%s %lld", text.empty() ? "" : ", ", n.c_str(), static_cast<long long>(v));
  }
  return format("the plug-in would read the word %d as %s", *word, text.c_str());
}

}  // namespace

// Built once, on the first call, and not changed afterwards, so the pointers that findBeaconKind
// returns into it stay valid. C++ guarantees a single initialization even when several threads
// make the first call together.
const std::vector<BeaconKind>& wordBeaconKinds() {
  static const std::vector<BeaconKind> kinds = makeKinds();
  return kinds;
}

const BeaconKind* findBeaconKind(std::int32_t type) {
  for (const BeaconKind& kind : wordBeaconKinds()) {
    if (kind.type == type) return &kind;
  }
  return nullptr;
}

// The checks run in a fixed order: known name and range, required fields, the one-value rule, then
// the word and its round trip. The first to fail ends the call, so one error is reported at a
// time.
EncodeResult encodeWord(std::int32_t type, const FieldValues& fields) {
  const BeaconKind* kind = findBeaconKind(type);
  if (kind == nullptr) return {std::nullopt, format("type %d carries no data word", type)};
  for (const auto& [name, value] : fields) {
    const WordField* field = nullptr;
    for (const WordField& f : kind->fields) {
      if (f.name == name) field = &f;
    }
    if (field == nullptr) {
      std::string known;
      for (const WordField& f : kind->fields)
        known += (known.empty() ? "" : ", ") + f.name;
      return {std::nullopt, format("type %d has no field \"%s\" (its fields: %s)", type,
                                   name.c_str(), known.c_str())};
    }
    // The step test holds for negative values too: in C++ -15 % 5 is 0, and -12 % 5 is -2 and so
    // refused.
    if (value < field->min || value > field->max || value % field->step != 0) {
      return {std::nullopt, format("type %d: %s %lld is out of range (%s): ", type, name.c_str(),
                                   static_cast<long long>(value), rangeText(*field).c_str()) +
                                readingInstead(type, name, value, fields)};
    }
  }
  for (const WordField& f : kind->fields) {
    if (f.required && fields.count(f.name) == 0) {
      return {std::nullopt, format("type %d needs the field \"%s\"", type, f.name.c_str())};
    }
  }
  // Also catches an empty set, for which rawWord would return 0.
  if (kind->oneOf && fields.size() != 1) {
    return {
        std::nullopt,
        format("type %d carries exactly one of speed, start, length or commit per beacon", type)};
  }
  // A 0 passes the flag's range, yet rawWord looks only at whether commit is present and would
  // encode a commit.
  if (type == kBeaconRestrictionStep && fields.count("commit") && get(fields, "commit") == 0) {
    return {std::nullopt, format("type 5007: commit is a flag, give it as 1")};
  }
  const std::optional<std::int32_t> word = rawWord(type, fields);
  if (!word) return {std::nullopt, format("type %d: the word does not fit in 32 bits", type)};
  // The plug-in must read every given field back as given.
  const FieldValues read = decodeWord(type, *word);
  // Only the given fields are compared, so what a left-out field reads back as does not matter.
  for (const auto& [name, value] : fields) {
    if (get(read, name.c_str()) != value) {
      return {std::nullopt, format("type %d: %s %lld does not survive the word: ", type,
                                   name.c_str(), static_cast<long long>(value)) +
                                readingInstead(type, name, value, fields)};
    }
  }
  return {*word, {}};
}

// A type without a data word gives an empty map. So does a 5007 word whose sub-code is none of the
// four, and callers use count to tell that from a value of 0.
FieldValues decodeWord(std::int32_t type, std::int32_t word) {
  FieldValues v;
  if (isStop(type)) {
    // On a proceed aspect the release shows; the gradient is the same on any.
    const PatternRecords r = records(type, 1, 0.0f, word);
    // A release adds a record in front, so two records mean release. The stop record is the last
    // one in either case, which is why the gradient is taken at count - 1.
    v["release"] = r.count == 2 ? 1 : 0;
    v["gradient"] = r.records[static_cast<std::size_t>(r.count - 1)].gradient;
    return v;
  }
  if (isRestriction(type) || isPacked(type)) {
    const PatternRecord r = records(type, 0, 0.0f, word).records[0];
    v["limit"] = r.limit;
    v["at"] = r.distance;
    if (isPacked(type)) {
      v["length"] = r.length;
      v["gradient"] = r.gradient;
    }
    return v;
  }
  switch (type) {
    case kBeaconEndTargetSpeed:
      v["speed"] = word;
      break;
    case kBeaconRestrictionStep: {
      const RestrictionStep step = decodeRestrictionStep(word);
      // Stored as 1, the one value encodeWord accepts for commit, so that the round trip compares
      // equal.
      if (step.subCode == kStepCommit) v["commit"] = 1;
      if (step.subCode == kStepSpeed) v["speed"] = step.value;
      if (step.subCode == kStepDistance) v["start"] = step.value;
      if (step.subCode == kStepLength) v["length"] = step.value;
      break;
    }
    case kBeaconCrossing:
      v["crossing"] = word;
      break;
    case kBeaconAuthority:
      v["authority"] = word;
      break;
    case kBeaconSegmentRestart:
    case kBeaconSegmentAppend:
      v["section"] = recordsSection(word) ? 1 : 0;
      break;
    case kBeaconLeadSpeed:
      v["lead_speed"] = word;
      break;
    default:
      break;
  }
  return v;
}

std::vector<std::string> wordNotes(std::int32_t type, std::int32_t word) {
  std::vector<std::string> notes;
  const FieldValues v = decodeWord(type, word);
  const auto g = [&](const char* name) { return static_cast<long long>(get(v, name)); };
  // From 0 to 19 a word is what rawWord can build, a release digit of 0 or 1 and a gradient digit,
  // so 15 gets no note while 25 and -5 do.
  if (isStop(type) && (word >= 20 || word < 0)) {
    notes.push_back(
        format("a word of %d releases nothing: only a tens digit of exactly 1 "
               "releases slot 1; the plug-in reads gradient %lld",
               word, g("gradient")));
  } else if ((isRestriction(type)) && word < 0) {
    notes.push_back(format("a negative word gives limit %lld km/h at %lld m", g("limit"), g("at")));
  } else if (type == kBeaconRestrictionStep) {
    const RestrictionStep step = decodeRestrictionStep(word);
    if (step.subCode == kStepDistance || step.subCode == kStepLength) {
      const bool start = step.subCode == kStepDistance;
      const EntryReading r = entryReading(start, step.value);
      // One difference is enough for a note: the value itself can change, or it can move the speed
      // or the start.
      if (r.value != step.value || r.speedGain != 0 || r.startGain != 0) {
        notes.push_back(
            format("%s %d m: the plug-in reads ", start ? "start" : "length", step.value) +
            entryText(start ? "start" : "length", r) +
            " (from 10000 m on, the value carries into the field above)");
      }
    } else if (step.subCode == kStepSpeed) {
      if (step.value < 0) {
        notes.push_back(
            format("a negative speed (%d km/h) also changes how the plug-in reads "
                   "the start and the length",
                   step.value));
      }
    } else if (step.subCode != kStepCommit) {
      notes.push_back(
          format("sub-code %d: the plug-in does nothing with the beacon", step.subCode));
    }
  } else if ((type == kBeaconSegmentRestart || type == kBeaconSegmentAppend) && word != 0 &&
             word != 1) {
    notes.push_back(format("a word of %d records no panel section: only a word of 1 does", word));
  }
  return notes;
}

std::string describeBeacon(std::int32_t type, std::int32_t aspect, float distance,
                           std::int32_t word) {
  const FieldValues v = decodeWord(type, word);
  const auto g = [&](const char* name) { return static_cast<long long>(get(v, name)); };
  // Decodes again with the real aspect and distance, which decodeWord replaces with fixed ones;
  // the stop texts below depend on both.
  const PatternRecords r = records(type, aspect, distance, word);
  const auto slotOf = [&](std::size_t i) { return r.records[i].kind; };
  if (isStop(type)) {
    const PatternRecord& stop = r.records[static_cast<std::size_t>(r.count - 1)];
    std::string text;
    // The distance in the stop record also tells the case: 8192 is described as out of reach and a
    // negative one as the emergency. The emergency text prints the beacon's own distance, since
    // the record's is negative there.
    if (stop.distance == 8192) {
      text = "proceed aspect: stop point out of reach";
      if (r.count == 2) text += ", slot 1 released";
    } else if (stop.distance < 0) {
      text = format("stop aspect %d: signal within 100 m (%.1f m), emergency brake", aspect,
                    static_cast<double>(distance));
    } else {
      text = format("stop aspect %d: stop point at %d m", aspect, stop.distance);
    }
    return text + format(", gradient %d", stop.gradient);
  }
  if (type == kBeaconLineSpeed)
    return format("line speed %lld km/h from %lld m", g("limit"), g("at"));
  if (isRestriction(type)) {
    return format("limit %lld km/h at %lld m, pattern slot %d", g("limit"), g("at"), slotOf(0));
  }
  if (isPacked(type)) {
    return format("limit %lld km/h at %lld m for %lld m, gradient %lld, pattern slot %d",
                  g("limit"), g("at"), g("length"), g("gradient"), slotOf(0));
  }
  switch (type) {
    case kBeaconRelease1:
    case kBeaconRelease3:
    case kBeaconRelease2:
    case kBeaconRelease4:
      return format("releases pattern slot %d", slotOf(0));
    case kBeaconTrainLength:
      return format("line speed 15 km/h, slot 7 length %d m", r.records[0].distance);
    case kBeaconPatternClear:
      return "track data withdrawn: all pattern targets back to the line maximum";
    case kBeaconSectionArmToggle:
      return "toggles section arming";
    case kBeaconSegmentBoundary:
      return format("current segment ends %.1f m ahead", static_cast<double>(distance));
    case kBeaconSectionTimerToggle:
      return "toggles the section arm timer";
    case kBeaconReverseRunToggle:
      return "toggles reverse running in section mode";
    case kBeaconEndTargetSpeed:
      return takesEndTargetSpeed(aspect)
                 ? format("end-of-authority speed shown: %lld km/h", g("speed"))
                 : format("ignored (aspect %d is not 0)", aspect);
    case kBeaconRestrictionStep: {
      const RestrictionStep step = decodeRestrictionStep(word);
      // Presence decides here, because a speed of 0 km/h must still be described and g gives 0 for
      // a missing field as well.
      if (v.count("commit")) return "commits the restriction built so far (when moving)";
      if (v.count("speed")) return format("restriction speed %lld km/h", g("speed"));
      if (v.count("start") || v.count("length")) {
        const bool start = v.count("start") != 0;
        // The text shows the value that the entry gives back, not the one in the word, and says so
        // when the two differ or another field moved.
        const EntryReading e = entryReading(start, step.value);
        std::string text =
            format(start ? "restriction starts %lld m ahead" : "restriction length %lld m",
                   static_cast<long long>(e.value));
        if (e.value != step.value || e.speedGain != 0 || e.startGain != 0)
          text += " as the plug-in reads it";
        return text;
      }
      return format("ignored (sub-code %d)", step.subCode);
    }
    case kBeaconCrossing:
      return format("crossing %lld m ahead", g("crossing"));
    case kBeaconAuthority:
      return format("authority %lld m", g("authority"));
    case kBeaconSegmentRestart:
    case kBeaconSegmentAppend: {
      return format("%s ends %d m ahead%s",
                    type == kBeaconSegmentRestart ? "first segment" : "next segment",
                    truncDistance(distance), g("section") ? ", recorded as a section" : "");
    }
    case kBeaconLeadSpeed:
      return format("authority limit moves at %lld km/h", g("lead_speed"));
    default:
      return "no effect on the plug-in";
  }
}

}  // namespace cabguard::sim
