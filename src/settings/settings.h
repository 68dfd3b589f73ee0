// Reading ZEMKA.ini and TOVRIK.ini into the Controller at Initialize.
#pragma once

#include "controller/controller.h"
#include "settings/profile_source.h"

namespace cabguard {

// Fills the Controller's settings members and spd5k from the two files; a
// missing file, section or key gives its default. An empty path counts as a
// missing file.
void readSettings(Controller& controller, bool& spd5k, const char* mainPath,
                  const char* patternPath, const ProfileSource& source);

}  // namespace cabguard
