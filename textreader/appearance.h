// The built-in appearance of the text-mode reader.
#pragma once

namespace bm14b {

// The built-in appearance for the current MonoMode (0 colour, any other value
// monochrome): the whole attribute table, MenuHighlight, centred menus, the
// caption background. MonoMode, VgaMode and FontNumber stay.
void SetDefaultAppearance();

}  // namespace bm14b
