// The colour settings screen behind "Színbeállítás".
#pragma once

namespace bm14b {

// Runs until the reader leaves; the caller redraws the menu screen.
void ColourSettingsScreen();

}  // namespace bm14b
