// Full-screen pictures of the archive in the 320x200, 256-colour mode.
#pragma once

#include <cstdint>
#include <string_view>

namespace bm14b {

// Shows the PCX member until a key or the left button, in its colours
// (inColour 1) or in grey (0); returns in 80x25 text mode.
void ShowPictureVga(std::string_view member, uint8_t inColour);

}  // namespace bm14b
