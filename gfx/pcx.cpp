#include "gfx/pcx.h"

#include <algorithm>
#include <cstring>

#include "archive/member_stream.h"
#include "gfx/image.h"
#include "gfx/mouse.h"
#include "gfx/vesa.h"
#include "platform/vpc.h"

namespace bm14 {

uint32_t PictureWidth(uint16_t xmax) { return magazine::PcxRowLength(xmax); }

uint8_t NeededPictureMode(uint32_t width, uint32_t height) {
    if (width <= 320 && height <= 320) return kPicture320x200;
    if (height <= 400) return kPicture640x400;
    return kPicture640x480;
}

int PictureXOffset(uint8_t mode, uint32_t width) {
    const uint32_t screen = mode == kPicture320x200 ? 320 : 640;
    // A 200-pixel row on the 320-pixel screen starts at (320 - 200) / 2 = 60.
    return width < screen ? int((screen - width) / 2) : 0;
}

namespace {

uint32_t ScreenRows(uint8_t mode) {
    switch (mode) {
    case kPicture320x200: return 200;
    case kPicture640x400: return 400;
    default: return 480;
    }
}

void SetPictureMode(uint8_t mode) {
    WaitRetrace();
    if (mode == kPicture320x200) {
        vpc::SetVideoMode(vpc::kMode320x200);
    } else if (VesaInit(mode == kPicture640x400 ? kVesaMode640x400 : kVesaMode640x480, true) != 0) {
        vpc::Halt(0);
    }
}

// The block buffer and the row buffer (a width x 1 image record).
uint8_t Block[kPcxBlockBytes];
uint8_t Row[kImageHeader + kPcxRowPixels];

// Puts finished rows on the screen of the mode. In 320 x 200 a row sure to
// be finished within the block in hand is decoded straight onto the screen
// (its margins cleared first); the others go through the row buffer, so a
// row left unfinished by a member cut short or a failed read is never shown.
struct RowSink {
    uint8_t mode;
    uint32_t kept;      // pixels of a row the buffer holds: min(width, 640)
    uint32_t shownRows;
    int xOffset;
    uint32_t row = 0;   // rows finished
    uint8_t* target = ImagePixels(Row);

    // Where the row being filled goes, `bytesLeft` of the block not yet taken.
    uint8_t* Target(size_t bytesLeft) {
        target = ImagePixels(Row);
        if (mode == kPicture320x200 && row < shownRows && bytesLeft >= 2 * size_t(kept)) {
            uint8_t* line = vpc::VideoMemory() + 320 * row;
            if (xOffset != 0) {
                std::memset(line, 0, size_t(xOffset));
                std::memset(line + xOffset + kept, 0, 320 - size_t(xOffset) - kept);
            }
            target = line + xOffset;
        }
        return target;
    }

    uint8_t* Finish(size_t bytesLeft) {
        if (row < shownRows && target == ImagePixels(Row)) {
            if (mode == kPicture320x200) {
                uint8_t* line = vpc::VideoMemory() + 320 * row;
                if (xOffset == 0) {
                    std::memcpy(line, ImagePixels(Row), 320);
                } else {
                    std::memset(line, 0, 320);
                    std::memcpy(line + xOffset, ImagePixels(Row), kept);
                }
            } else {
                PutImage(xOffset, int(row), Row);
            }
        }
        ++row;
        return Target(bytesLeft);
    }
};

}  // namespace

void DrawPicture(std::string_view name, uint8_t& mode) {
    archive::MemberStream member;
    member.Open(name, archive::MissingMember::End, archive::ReadFailure::RunTimeError);
    const int32_t total = member.Size();

    int32_t blockStart = 0;  // member position of Block[0]
    int32_t blockLength = member.Read(Block, kPcxBlockBytes);

    const magazine::PcxHeader header = magazine::ReadPcxHeader(Block, size_t(blockLength));
    const uint32_t width = PictureWidth(header.xmax);
    const uint32_t height = magazine::PcxHeight(header.ymax);

    const uint8_t needed = NeededPictureMode(width, height);
    if (needed != mode) {
        mode = needed;
        SetPictureMode(mode);
    }
    BlackPalette();

    RowSink sink{mode, std::min<uint32_t>(width, kPcxRowPixels), ScreenRows(mode), PictureXOffset(mode, width)};
    SetImageSize(Row, uint16_t(sink.kept), 1);

    int32_t at = std::min<int32_t>(blockLength, magazine::kPcxHeaderBytes);
    magazine::PcxRowDecoder decoder(width, sink.kept, height, sink.Target(size_t(std::max(blockLength - at, 0))));
    auto rowDone = [&](size_t bytesLeft) { return sink.Finish(bytesLeft); };
    for (;;) {
        at += int32_t(decoder.Feed(Block + at, size_t(blockLength - at), rowDone));
        if (decoder.Done() || blockStart + blockLength >= total || at < blockLength) break;
        blockStart += blockLength;
        blockLength = member.Read(Block, kPcxBlockBytes);
        at = 0;
        if (blockLength <= 0) break;
    }
    const int32_t pixelEnd = std::min(blockStart + at, total);

    if (pixelEnd < total) {
        uint8_t palette[magazine::kPcxPaletteBytes] = {};
        const int32_t from = std::max(pixelEnd, total - magazine::kPcxPaletteBytes);
        const int32_t count = total - from;
        if (from >= blockStart && blockStart + blockLength == total) {
            // The block in hand holds it already (small pictures).
            std::memcpy(palette + (magazine::kPcxPaletteBytes - count), Block + (from - blockStart), size_t(count));
        } else {
            member.Seek(from);
            member.Read(palette + (magazine::kPcxPaletteBytes - count), count);
        }
        for (uint8_t& value : palette) value /= 4;
        WaitRetrace();
        SetDacColours(0, 256, palette);
    }
    member.Close();
}

// `mode` carries over from call to call, so successive pictures that need the same mode set it
// only once.
void ShowPicture(std::string_view name, uint8_t& mode) {
    DrawPicture(name, mode);
    for (;;) {
        if (vpc::KeyPressed()) break;
        if (MousePresent && MouseLeftDown()) break;
        if (vpc::Closing()) break;
    }
    // The click that ended the picture must not act again on what follows
    // (the menu, the next picture of a sequence, the exit screen).
    while (MousePresent && MouseLeftDown() && !vpc::Closing()) {
    }
    while (vpc::KeyPressed()) vpc::ReadKey();
    WaitRetrace();
    BlackPalette();
    WaitRetrace();
}

}  // namespace bm14
