// The article picture decoder on any member: whatever the header and the
// data claim, only complete strips are kept, drawn and released.
#include <cstddef>
#include <cstdint>

#include "magazine/catalogue.h"
#include "gfxreader/inline_picture.h"
#include "platform/machine.h"
#include "gfx/vesa.h"
#include "platform/vpc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        vpc::ResetMachine();
        bm14::VesaInit(bm14::kVesaMode640x400, true);
        ready = true;
    }
    if (size < 1) return 0;
    // The first byte is the record's `lines`; the rest is the member.
    magazine::ArticlePicture record{1, data[0], 1, uint16_t(data[0] * 3), 0};
    try {
        bm14::LoadInlinePictureFrom(data + 1, int32_t(size - 1), 1, record);
        for (int top = -15; top <= 260; top += 16) bm14::DrawPictureStrips(top);
    } catch (const vpc::ProgramExit&) {
        // out of heap: the guarded allocation ends the program
    }
    bm14::FreeInlinePicture();
    return 0;
}
