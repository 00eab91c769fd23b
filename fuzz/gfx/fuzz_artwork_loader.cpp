// The artwork loader on any BMTHINGS.DAT: stored sizes, short members; then
// the frame and the buttons drawn from what was loaded.
#include "gfx/artwork.h"
#include "fuzz/gfx/fuzz_support.h"
#include "gfx/palette.h"
#include "gfx/reset.h"
#include "gfx/vesa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bm14;
    fuzz::ScratchDirectory scratch;
    vpc::ResetMachine();
    ResetGfx();
    fuzz::ArchiveWithMember("BMTHINGS.DAT", data, size);
    VesaInit(kVesaMode640x400, true);
    LoadArtwork();
    ApplyArtworkPalette();
    DrawFrame();
    PageOffset = 400;
    for (int k = 0; k < kButtonCount; ++k) ButtonStates[k] = size > size_t(k) ? data[k] % 4 : 1;
    DrawButtons();
    ReleaseArtwork();
    return 0;
}
