// ShowPictureVga on any member: header sizes, runs, early ends and short
// palettes, in colour and in grey; a key waiting dismisses the picture.
#include "fuzz/gfx/fuzz_support.h"
#include "textreader/picture.h"
#include "textreader/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bm14b;
    bm14::fuzz::ScratchDirectory scratch;
    vpc::ResetMachine();
    ResetTextReader();
    bm14::fuzz::ArchiveWithMember("F.PCX", data, size);
    vpc::PushKeystroke(' ', 0x39);
    try {
        ShowPictureVga("F.PCX", uint8_t(size % 2));
    } catch (const vpc::ProgramExit&) {
        std::abort();  // the member is there and the archive whole: nothing ends the program
    }
    if (vpc::BiosVideoMode() != vpc::kModeText || vpc::KeyBufferCount() != 0) std::abort();
    return 0;
}
