// The full-screen picture display on any member: header sizes, run lengths,
// early ends and short palettes, from every starting picture mode and page.
#include "fuzz/gfx/fuzz_support.h"
#include "gfx/pcx.h"
#include "gfx/reset.h"
#include "gfx/vesa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bm14;
    fuzz::ScratchDirectory scratch;
    vpc::ResetMachine();
    ResetGfx();
    fuzz::ArchiveWithMember("F.PCX", data, size);
    // The mode the screen is in already, and the drawing page, from the size.
    uint8_t mode = uint8_t(size % 4);
    if (mode >= kPicture640x400) {
        VesaInit(mode == kPicture640x400 ? kVesaMode640x400 : kVesaMode640x480, true);
        if (size % 8 >= 4) PageOffset = 400;
    }
    try {
        DrawPicture("F.PCX", mode);
    } catch (const vpc::ProgramExit&) {
    }
    if (mode > kPicture640x480) std::abort();
    return 0;
}
