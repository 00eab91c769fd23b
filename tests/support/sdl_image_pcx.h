// The benchmarks' yardstick for the picture decoders: SDL_image's PCX loader
// on a member held in memory (a host library, for comparison only).
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <vector>

namespace bm14::test {

// The decoded surface, or null; the caller frees it with SDL_FreeSurface.
inline SDL_Surface* SdlImageLoadPcx(const std::vector<uint8_t>& pcx) {
    SDL_RWops* rw = SDL_RWFromConstMem(pcx.data(), int(pcx.size()));
    SDL_Surface* surface = IMG_LoadPCX_RW(rw);
    SDL_RWclose(rw);
    return surface;
}

}  // namespace bm14::test
