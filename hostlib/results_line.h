// Results lines: what the plug-in gave back, written by a recording host as
// comments beside the calls, so that a replay can be checked against what
// the host really got.
//
//   #< <i>=<v> ... | <i>=<v> ...       the host's own changes, before Elapse
//   #= E <brake> <power> <reverser> <fourth> | <i>=<v> ... | <i>=<v> ...
//   #= V <version>
//
// Elements are listed as index=value, indices rising: the panel's first, then
// the sound's, each list only with the elements that changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/host_records.h"

namespace cabguard::host {

// The elements a recording host looks at: the ones the plug-in may write.
inline constexpr std::size_t kWatchedPanel = kPanelLastIndex + 1;
inline constexpr std::size_t kWatchedSound = kSoundLastIndex + 1;
// The longest results line, every element listed with an 11-character value.
inline constexpr std::size_t kResultsLineMax =
    5 + 4 * 12 + 2 + kWatchedPanel * 16 + 2 + kWatchedSound * 16;

// What the host's arrays held when the last results line was written, and
// the lines that say how they have changed since. Formats into a caller's
// buffer of kResultsLineMax characters (no line break, no terminator) and
// never allocates.
class ArrayWatch {
 public:
  // The "#<" line for the host's arrays as they stand before an Elapse; 0
  // when they hold what the last results line left. The first time every
  // element is listed.
  std::size_t formatHostChanges(const std::int32_t* panel, const std::int32_t* sound, char* out);
  // The "#= E" line for an Elapse that returned handles and left the arrays
  // so.
  std::size_t formatResults(const Handles& handles, const std::int32_t* panel,
                            const std::int32_t* sound, char* out);

 private:
  std::array<std::int32_t, kWatchedPanel> panel_{};
  std::array<std::int32_t, kWatchedSound> sound_{};
  bool known_ = false;  // false until the first look at the host's arrays
};

// The "#= V" line for a GetPluginVersion that returned version.
std::size_t formatVersionResult(std::int32_t version, char* out);

enum class ResultsKind { NotResults, HostChanges, Elapse, Version, Malformed };

struct ResultsLine {
  Handles handles{};                                        // Elapse
  std::int32_t version = 0;                                 // Version
  std::vector<std::pair<std::size_t, std::int32_t>> panel;  // HostChanges, Elapse
  std::vector<std::pair<std::size_t, std::int32_t>> sound;
};

// Reads one log line. NotResults for a call, a blank line or another
// comment; on Malformed, error says what is wrong.
ResultsKind parseResultsLine(std::string_view line, ResultsLine& results, std::string& error);

}  // namespace cabguard::host
