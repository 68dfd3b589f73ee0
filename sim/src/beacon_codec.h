// Data words of the beacon types that carry one: named fields in, the 32-bit
// word out, and back. Route authors give the fields; the host passes the word.
// Every reading goes through the plug-in's own decoding (track/beacons.h), so
// a field reads here as the plug-in reads it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cabguard::sim {

// One named field of a data word. A flag takes 0 or 1 and is given without a
// value on the command line.
struct WordField {
  std::string name;
  std::int64_t min = 0;
  std::int64_t max = 0;
  std::int64_t step = 1;  // the value must be a multiple of this
  bool flag = false;
  bool required = false;
  std::string help;  // what the field means, with its unit
};

struct BeaconKind {
  std::int32_t type = 0;
  std::string title;
  std::vector<WordField> fields;
  // 5007 carries one value per beacon: exactly one of its fields is given.
  bool oneOf = false;
};

using FieldValues = std::map<std::string, std::int64_t>;

// The beacon types whose data word means something, in ascending order.
const std::vector<BeaconKind>& wordBeaconKinds();
// nullptr when the type carries no data word.
const BeaconKind* findBeaconKind(std::int32_t type);

struct EncodeResult {
  std::optional<std::int32_t> word;
  std::string error;  // set when word is empty
};

// Checks the fields against the type's ranges and builds the word. A field
// out of its range is refused with what the plug-in would read instead.
EncodeResult encodeWord(std::int32_t type, const FieldValues& fields);

// The fields of the word as the plug-in decodes it. Every word of a known
// type decodes, even one that no encoding gives (a negative limit).
FieldValues decodeWord(std::int32_t type, std::int32_t word);

// Where the plug-in reads the word otherwise than its digits suggest (a
// 5007 start of 10000 m or more, a tens digit of 2 on a stop beacon), one
// sentence each; empty when it reads as it looks.
std::vector<std::string> wordNotes(std::int32_t type, std::int32_t word);

// A line that says what the beacon does with the word, for people. For types
// 3 to 5 the aspect and distance complete the picture.
std::string describeBeacon(std::int32_t type, std::int32_t aspect, float distance,
                           std::int32_t word);

}  // namespace cabguard::sim
