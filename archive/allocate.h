// The guarded allocation of the graphical reader.
#pragma once

#include <cstdint>

namespace archive {

// The line the program ends with when memory runs out (code page 437).
inline constexpr char kOutOfMemoryMessage[] =
    "Nincs el\x82g mem\xA2ria a BM biztons\xA0gos futtat\xA0s\xA0hoz.";

// A block of `size` bytes from the platform heap. When the largest free block
// is smaller: 80x25 text mode, kOutOfMemoryMessage on the console, exit code 0.
// Release the block with vpc::HeapFree(block, size).
void* AllocateOrQuit(uint16_t size);

}  // namespace archive
