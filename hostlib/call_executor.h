// Makes the calls of a call log on a loaded plug-in and renders what the
// plug-in returns as the replayer's output lines:
//
//   V <version>
//   E <brake> <power> <reverser> <fourth> | <i>=<v> ... | <i>=<v> ...
//
// listing the panel and sound elements an Elapse changed, the arrays kept
// from frame to frame as a host keeps them (filled with kArrayFill at the
// start, so the first frame lists everything the plug-in writes); or, in
// the whole form, every element after a fill before each Elapse:
//
//   E <brake> <power> <reverser> <fourth> | <panel[0]> .. <panel[255]> | <sound[0]> .. <sound[31]>
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "call_log.h"
#include "plugin_library.h"

namespace cabguard::host {

inline constexpr std::size_t kHostPanelSize = 256;
inline constexpr std::size_t kHostSoundSize = 32;
// What the host arrays hold before every Elapse, so untouched elements show.
inline constexpr std::int32_t kArrayFill = 0x5A5A5A5A;

enum class OutputForm { Whole, Changes };

class CallExecutor {
 public:
  explicit CallExecutor(const PluginExports& exports, OutputForm form = OutputForm::Whole)
      : exports_(exports), form_(form) {
    panel_.fill(kArrayFill);
    sound_.fill(kArrayFill);
  }

  // Makes the call. Returns true when it has an output line (Elapse and
  // GetPluginVersion); the line, without its break, is then in output().
  bool execute(const Call& call);
  const std::string& output() const { return output_; }

  // The arrays as the last Elapse left them.
  const std::array<std::int32_t, kHostPanelSize>& panel() const { return panel_; }
  const std::array<std::int32_t, kHostSoundSize>& sound() const { return sound_; }
  // The handles the last Elapse returned.
  const Handles& handles() const { return handles_; }

 private:
  const PluginExports& exports_;
  OutputForm form_;
  std::array<std::int32_t, kHostPanelSize> panel_{};
  std::array<std::int32_t, kHostSoundSize> sound_{};
  Handles handles_{};
  std::string output_;
};

}  // namespace cabguard::host
