// Edge-watched lamps and states: a change in either direction rings the bell
// of their mode for the frame.
#pragma once

#include <cstdint>

#include "controller/controller.h"

namespace cabguard {

// Stores value in watched; if it differs from what was stored, requests the
// bell (a soundRequest element) for this frame.
inline void watchLamp(std::int32_t& watched, bool value, std::int32_t& bell) {
  const std::int32_t v = value ? 1 : 0;
  // Stored only on a change: an equal store would change nothing.
  if (v != watched) {
    bell = kSoundStart;
    watched = v;
  }
}

}  // namespace cabguard
