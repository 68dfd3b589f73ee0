/*
 * Translates between named field values and the 32-bit data word of a beacon, and puts a beacon's
 * effect into words. A table built once on first use gives each type's fields with their ranges,
 * and encodeWord checks its input against that table before a switch packs the values. decodeWord
 * undoes the packing with a switch of its own and does not check ranges; describeBeacon builds its
 * text on the decoded fields. The table and the switches are tied together only by type numbers
 * and field names, so a new type or a renamed field has to be changed in all of them.
 */
#include "beacon_codec.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "common/protocol.h"

namespace cabguard::sim {
namespace {

// The limits are held in 64 bits so that a word can be computed and compared before it is
// narrowed.
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
// A 5007 value q travels as q x 10 + sub-code.
constexpr std::int64_t kStepValueMax = (kI32Max - 3) / 10;

// Makes a field that takes a value; the false after step is the flag member, which flag() below
// sets to true.
WordField field(std::string name, std::int64_t min, std::int64_t max, std::int64_t step,
                bool required, std::string help) {
  return WordField{std::move(name), min, max, step, false, required, std::move(help)};
}
// A flag is never required: leaving it out reads as 0.
WordField flag(std::string name, std::string help) {
  return WordField{std::move(name), 0, 1, 1, true, false, std::move(help)};
}

// Builds the table in the order in which wordBeaconKinds lists it. The three lambdas exist because
// several types share one layout and differ only in number and title.
std::vector<BeaconKind> makeKinds() {
  std::vector<BeaconKind> kinds;
  // The gradient goes into the word's last decimal digit in steps of 5, hence the maximum 45 = 9 x
  // 5. A larger value would spill into the digit that holds the release flag.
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
  // The limit takes the last three decimal digits, hence 999. With at = 2147482 the largest word
  // is 2147482999, which still fits in 32 signed bits; one metre more could overflow.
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
  // The ranges follow from the bit widths: 5 bits x 5 give 155, 10 bits x 4 give 4092, 8 bits x 4
  // give 1020, and 9 signed bits x 5 give -1280 to 1275.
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
  // The whole word is the value here, so the full 32-bit range is allowed, negative numbers
  // included.
  kinds.push_back({kBeaconEndTargetSpeed,
                   "end-of-authority speed shown (on aspect 0 only)",
                   {field("speed", kI32Min, kI32Max, 1, true, "speed shown, km/h")},
                   false});
  // No field is marked required, since a beacon carries just one of them; oneOf makes encodeWord
  // enforce that instead.
  kinds.push_back(
      {kBeaconRestrictionStep,
       "section restriction, one value per beacon, committed by the last",
       {field("speed", 0, kStepValueMax, 1, false, "restriction speed, km/h (sub-code 1)"),
        field("start", 0, kStepValueMax, 1, false, "metres to its start (sub-code 2)"),
        field("length", 0, kStepValueMax, 1, false, "metres of its length (sub-code 3)"),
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

// Cuts text after 255 characters, which can shorten a long error message but never overruns the
// buffer.
std::string format(const char* fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// The step is named only when it narrows the choice, as in "0 to 45 in steps of 5".
std::string rangeText(const WordField& f) {
  std::string text =
      format("%lld to %lld", static_cast<long long>(f.min), static_cast<long long>(f.max));
  if (f.step > 1) text += format(" in steps of %lld", static_cast<long long>(f.step));
  return text;
}

std::int32_t truncToInt(float x) {
  // Converting a float that doesn't fit is undefined behaviour in C++, so such values become 0.
  // The test is written as a negated "in range" because comparisons with NaN are false; exactly
  // -2147483648 also gives 0.
  if (!(x > -2147483648.0f && x < 2147483648.0f)) return 0;  // NaN and out of range
  return static_cast<std::int32_t>(x);
}

// Aspect 0 and aspects from 10 up count as stop, the others as proceed.
bool proceedAspect(std::int32_t aspect) {
  return aspect != 0 && aspect < 10;
}

// An absent field reads as 0, which lets encodeWord use optional fields without testing for them.
// Where absent and 0 must be told apart, count() is used instead.
std::int64_t get(const FieldValues& v, const char* name) {
  const auto it = v.find(name);
  return it == v.end() ? 0 : it->second;
}

}  // namespace

const std::vector<BeaconKind>& wordBeaconKinds() {
  // Initialised on the first call, which C++ makes thread-safe, and not changed afterwards.
  // Pointers from findBeaconKind therefore stay valid until the program ends.
  static const std::vector<BeaconKind> kinds = makeKinds();
  return kinds;
}

const BeaconKind* findBeaconKind(std::int32_t type) {
  // A linear search is enough for a table this short.
  for (const BeaconKind& kind : wordBeaconKinds()) {
    if (kind.type == type) return &kind;
  }
  return nullptr;
}

// Validation runs from the type to the field names and values, then to missing fields and the
// one-of rule. The packing below relies on it and divides without looking at remainders.
EncodeResult encodeWord(std::int32_t type, const FieldValues& fields) {
  const BeaconKind* kind = findBeaconKind(type);
  if (kind == nullptr) return {std::nullopt, format("type %d carries no data word", type)};
  // The map is in name order, so with several bad fields the error is about the alphabetically
  // first one.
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
    // The remainder test also works below zero: -10 % 5 is 0, while -7 % 5 is -2 and is refused.
    // The step must not be 0.
    if (value < field->min || value > field->max || value % field->step != 0) {
      return {std::nullopt, format("type %d: %s %lld is out of range (%s)", type, name.c_str(),
                                   static_cast<long long>(value), rangeText(*field).c_str())};
    }
  }
  for (const WordField& f : kind->fields) {
    if (f.required && fields.count(f.name) == 0) {
      return {std::nullopt, format("type %d needs the field \"%s\"", type, f.name.c_str())};
    }
  }
  // Unknown names have been refused by now, so the size counts real fields only; an empty map is
  // turned down here as well.
  if (kind->oneOf && fields.size() != 1) {
    return {
        std::nullopt,
        format("type %d carries exactly one of speed, start, length or commit per beacon", type)};
  }

  std::int64_t word = 0;
  switch (type) {
    case kBeaconStopSignal:
    case kBeaconStopSignalNear:
    case kBeaconStopSignalNearB:
      // Tens digit for the release, units digit for the gradient: release 1 with gradient 25 gives
      // 10 + 5 = 15.
      word = (get(fields, "release") != 0 ? 10 : 0) + get(fields, "gradient") / 5;
      break;
    case kBeaconRestriction1:
    case kBeaconRestriction3:
    case kBeaconRestriction2:
    case kBeaconRestriction4:
    case kBeaconLineSpeed:
      // 45 km/h from 600 m on gives 600 x 1000 + 45 = 600045.
      word = get(fields, "at") * 1000 + get(fields, "limit");
      break;
    case kBeaconPacked1:
    case kBeaconPacked3:
    case kBeaconPacked2:
    case kBeaconPacked4: {
      // From the top: 9 bits gradient, 5 limit, 8 length, 10 distance. Limit 45 at 600 m for 200 m
      // with gradient -10 gives -2, 9, 50 and 150, so the word is 0xFF24C896. The shift is done
      // unsigned, which drops the surplus sign bits of a negative gradient.
      const std::uint32_t bits = (static_cast<std::uint32_t>(get(fields, "gradient") / 5) << 23) |
                                 (static_cast<std::uint32_t>(get(fields, "limit") / 5) << 18) |
                                 (static_cast<std::uint32_t>(get(fields, "length") / 4) << 10) |
                                 static_cast<std::uint32_t>(get(fields, "at") / 4);
      // Returns before the range check at the end: a negative gradient sets the top bit, and as a
      // positive 64-bit number such a word would be rejected.
      return {static_cast<std::int32_t>(bits), {}};
    }
    case kBeaconEndTargetSpeed:
      word = get(fields, "speed");
      break;
    case kBeaconRestrictionStep:
      // The one-of rule leaves exactly one of these four tests true. A speed of 45 becomes 451, a
      // start of 300 becomes 3002.
      if (fields.count("speed")) word = get(fields, "speed") * 10 + 1;
      if (fields.count("start")) word = get(fields, "start") * 10 + 2;
      if (fields.count("length")) word = get(fields, "length") * 10 + 3;
      if (fields.count("commit")) {
        // The range check lets 0 through for a flag, but commit's word is 0 in any case, so commit
        // = 0 would send a commit.
        if (get(fields, "commit") == 0) {
          return {std::nullopt, format("type 5007: commit is a flag, give it as 1")};
        }
        word = 0;
      }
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
  // The table's ranges already keep the sums within 32 bits; this stops a silent wrap if a range
  // is widened later.
  if (word < kI32Min || word > kI32Max) {
    return {std::nullopt, format("type %d: the word does not fit in 32 bits", type)};
  }
  return {static_cast<std::int32_t>(word), {}};
}

// A type without a data word gives an empty map. Division and remainder round towards zero, so a
// negative word gives negative or zero parts in the decimal layouts.
FieldValues decodeWord(std::int32_t type, std::int32_t word) {
  FieldValues v;
  switch (type) {
    case kBeaconStopSignal:
    case kBeaconStopSignalNear:
    case kBeaconStopSignalNearB:
      // Only a quotient of exactly 1 is a release: 15 decodes to release 1 and gradient 25, while
      // 25 gives release 0 with the same gradient.
      v["release"] = (word / 10 == 1) ? 1 : 0;
      v["gradient"] = static_cast<long>(word % 10) * 5;
      break;
    case kBeaconRestriction1:
    case kBeaconRestriction3:
    case kBeaconRestriction2:
    case kBeaconRestriction4:
    case kBeaconLineSpeed:
      // 600045 splits into limit 45 and at 600.
      v["limit"] = word % 1000;
      v["at"] = word / 1000;
      break;
    case kBeaconPacked1:
    case kBeaconPacked3:
    case kBeaconPacked2:
    case kBeaconPacked4: {
      // The unsigned copy keeps the sign bit out of the masked fields.
      const auto bits = static_cast<std::uint32_t>(word);
      v["at"] = static_cast<std::int64_t>(bits & 0x3FFu) * 4;
      v["length"] = static_cast<std::int64_t>((bits >> 10) & 0xFFu) * 4;
      v["limit"] = static_cast<std::int64_t>((bits >> 18) & 0x1Fu) * 5;
      // Shifts the signed word, not the copy, so that the sign is carried down: 0xFF24C896 gives
      // -2, which is gradient -10.
      v["gradient"] = static_cast<std::int64_t>(word >> 23) * 5;
      break;
    }
    case kBeaconEndTargetSpeed:
      v["speed"] = word;
      break;
    case kBeaconRestrictionStep: {
      // Sub-codes other than 0 to 3, and negative remainders, add no field. describeBeacon takes
      // that empty map as an ignored beacon.
      const std::int32_t r = word % 10;
      const std::int32_t q = word / 10;
      if (r == 0) v["commit"] = 1;
      if (r == 1) v["speed"] = q;
      if (r == 2) v["start"] = q;
      if (r == 3) v["length"] = q;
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
      // Only the word 1 sets the flag; other non-zero words read as 0.
      v["section"] = word == 1 ? 1 : 0;
      break;
    case kBeaconLeadSpeed:
      v["lead_speed"] = word;
      break;
    default:
      break;
  }
  return v;
}

// Accepts any type, including those without a data word: for them the map is empty and the text
// comes from the type or the distance alone.
std::string describeBeacon(std::int32_t type, std::int32_t aspect, float distance,
                           std::int32_t word) {
  const FieldValues v = decodeWord(type, word);
  // Casts to long long to match %lld, since int64_t may be a different type on the platform.
  const auto g = [&](const char* name) { return static_cast<long long>(get(v, name)); };
  switch (type) {
    case kBeaconStopSignal:
    case kBeaconStopSignalNear:
    case kBeaconStopSignalNearB: {
      // Same quotient as the release flag in decodeWord. It is mentioned only on a proceed aspect;
      // the gradient is added to the text in all three cases.
      const std::int32_t t = word / 10;
      std::string text;
      if (proceedAspect(aspect)) {
        text = "proceed aspect: stop point out of reach";
        if (t == 1) text += ", slot 1 released";
      } else if (type != kBeaconStopSignal && distance < 100.0f) {
        text = format("stop aspect %d: signal within 100 m (%.1f m), emergency brake", aspect,
                      static_cast<double>(distance));
      } else {
        text = format("stop aspect %d: stop point at %d m", aspect, truncToInt(distance));
      }
      return text + format(", gradient %lld", g("gradient"));
    }
    case kBeaconRestriction1:
    case kBeaconRestriction3:
    case kBeaconRestriction2:
    case kBeaconRestriction4:
      // The type numbers run in slot order 1, 3, 2, 4, so the slot is looked up by name and not
      // computed from the type.
      return format("limit %lld km/h at %lld m, pattern slot %d", g("limit"), g("at"),
                    type == kBeaconRestriction1   ? 1
                    : type == kBeaconRestriction2 ? 2
                    : type == kBeaconRestriction3 ? 3
                                                  : 4);
    case kBeaconLineSpeed:
      return format("line speed %lld km/h from %lld m", g("limit"), g("at"));
    case kBeaconRelease1:
    case kBeaconRelease3:
    case kBeaconRelease2:
    case kBeaconRelease4:
      return format("releases pattern slot %d", type == kBeaconRelease1   ? 1
                                                : type == kBeaconRelease2 ? 2
                                                : type == kBeaconRelease3 ? 3
                                                                          : 4);
    case kBeaconTrainLength:
      // The length comes from the beacon's distance, not from its word.
      return format("line speed 15 km/h, slot 7 length %d m", truncToInt(distance));
    case kBeaconPatternClear:
      return "track data withdrawn: all pattern targets back to the line maximum";
    case kBeaconPacked1:
    case kBeaconPacked3:
    case kBeaconPacked2:
    case kBeaconPacked4:
      return format("limit %lld km/h at %lld m for %lld m, gradient %lld, pattern slot %d",
                    g("limit"), g("at"), g("length"), g("gradient"),
                    type == kBeaconPacked1   ? 1
                    : type == kBeaconPacked2 ? 2
                    : type == kBeaconPacked3 ? 3
                                             : 4);
    case kBeaconSectionArmToggle:
      return "toggles section arming";
    case kBeaconSegmentBoundary:
      return format("current segment ends %.1f m ahead", static_cast<double>(distance));
    case kBeaconSectionTimerToggle:
      return "toggles the section arm timer";
    case kBeaconReverseRunToggle:
      return "toggles reverse running in section mode";
    case kBeaconEndTargetSpeed:
      return aspect == 0 ? format("end-of-authority speed shown: %lld km/h", g("speed"))
                         : format("ignored (aspect %d is not 0)", aspect);
    case kBeaconRestrictionStep:
      // Tests for presence and not for the value, because 0 is a legitimate value: word 1 means a
      // restriction speed of 0 km/h.
      if (v.count("commit")) return "commits the restriction built so far (when moving)";
      if (v.count("speed")) return format("restriction speed %lld km/h", g("speed"));
      if (v.count("start")) return format("restriction starts %lld m ahead", g("start"));
      if (v.count("length")) return format("restriction length %lld m", g("length"));
      return format("ignored (sub-code %d)", word % 10);
    case kBeaconCrossing:
      return format("crossing %lld m ahead", g("crossing"));
    case kBeaconAuthority:
      return format("authority %lld m", g("authority"));
    case kBeaconSegmentRestart:
    case kBeaconSegmentAppend:
      // The end of the segment comes from the distance, while the word only decides whether a
      // section is recorded.
      return format("%s ends %d m ahead%s",
                    type == kBeaconSegmentRestart ? "first segment" : "next segment",
                    truncToInt(distance), g("section") ? ", recorded as a section" : "");
    case kBeaconLeadSpeed:
      return format("authority limit moves at %lld km/h", g("lead_speed"));
    default:
      return "no effect on the plug-in";
  }
}

}  // namespace cabguard::sim
