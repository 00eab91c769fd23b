// The yardstick for the picture decoders: SDL_image's PCX loader on a member
// held in memory (a host library, for comparison only: the benchmarks and the
// content test of the pictures).
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bm14::test {

// The decoded surface, or null; the caller frees it with SDL_FreeSurface.
inline SDL_Surface* SdlImageLoadPcx(const uint8_t* bytes, size_t size) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes, int(size));
    SDL_Surface* surface = IMG_LoadPCX_RW(rw);
    SDL_RWclose(rw);
    return surface;
}
inline SDL_Surface* SdlImageLoadPcx(const std::vector<uint8_t>& pcx) { return SdlImageLoadPcx(pcx.data(), pcx.size()); }

}  // namespace bm14::test
