// The brake decision's chain and the output tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "rig.h"

namespace cabguard::test {
namespace {

TEST(Outputs, OnlyListedElementsAreWritten) {
  Rig rig;
  rig.frame(0.0F);
  for (int i = 0; i < 256; ++i) {
    const bool listed = std::find(kPanelElementsWritten.begin(), kPanelElementsWritten.end(), i) !=
                        kPanelElementsWritten.end();
    EXPECT_EQ(listed, rig.panel[i] != kUntouched) << "panel " << i;
  }
  for (int i = 0; i < 32; ++i) {
    const bool listed = std::find(kSoundElementsWritten.begin(), kSoundElementsWritten.end(), i) !=
                        kSoundElementsWritten.end();
    EXPECT_EQ(listed, rig.sound[i] != kUntouched) << "sound " << i;
  }
}

}  // namespace
}  // namespace cabguard::test
