// Fonts of the issue in the character generator.
#pragma once

#include <cstdint>

namespace bm14b {

// Reads BMCHARS<n>.DAT of the archive into the font buffer.
void LoadTextFont(uint8_t number);
// 80x25 colour text mode, then the font buffer into the character generator.
void InstallTextFont();

}  // namespace bm14b
