#include "textreader/picture.h"

#include <algorithm>
#include <cstring>

#include "archive/member_stream.h"
#include "magazine/pcx_format.h"
#include "platform/vpc.h"
#include "textreader/mouse.h"
#include "textreader/state.h"

namespace bm14b {

using magazine::kPcxPaletteBytes;

namespace {

constexpr int kChunkBytes = 4096;
constexpr int kRowBufferPixels = 640;
constexpr uint32_t kScreenWidth = magazine::kSmallPictureWidth, kScreenHeight = magazine::kSmallPictureHeight;

uint8_t InputBuffer[kChunkBytes];
uint8_t RowBuffer[kRowBufferPixels];

// The whole palette in one write to the DAC ports.
void SetPalette(const uint8_t rgb[kPcxPaletteBytes]) {
    vpc::PortOut(0x3C8, 0);
    vpc::PortOutString(0x3C9, rgb, kPcxPaletteBytes);
}

void BlackPalette() {
    static const uint8_t black[kPcxPaletteBytes] = {};
    SetPalette(black);
}

// Where the decoder puts each row. A row of at most 320 pixels that is sure
// to be finished within the chunk in hand is decoded straight onto the
// screen, centred (the mode set left the margins at index 0); the others go
// through the row buffer and are copied when finished (of wider rows their
// first 320 pixels), so a row left unfinished by a member cut short or a
// failed read is never shown. Rows below the screen are dropped.
struct RowWriter {
    uint32_t width;    // W, even
    uint32_t xOffset;  // centring; 0 for rows of 320 pixels or more
    uint32_t row = 0;  // 0-based row being filled
    uint8_t* target = RowBuffer;

    // Where the row being filled goes, `bytesLeft` of the chunk not yet taken.
    uint8_t* Target(size_t bytesLeft) {
        const bool direct = row < kScreenHeight && width <= kScreenWidth && bytesLeft >= 2 * size_t(width);
        target = direct ? vpc::VideoMemory() + kScreenWidth * row + xOffset : RowBuffer;
        return target;
    }

    uint8_t* FinishRow(size_t bytesLeft) {
        if (row < kScreenHeight && target == RowBuffer) {
            std::memcpy(vpc::VideoMemory() + kScreenWidth * row + xOffset, RowBuffer, std::min(width, kScreenWidth));
        }
        ++row;
        return Target(bytesLeft);
    }
};

}  // namespace

void SetDacColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    // On the real card the three data writes run with interrupts off; nothing
    // here can interrupt between them.
    vpc::PortOut(0x3C8, index);
    vpc::PortOut(0x3C9, red);
    vpc::PortOut(0x3C9, green);
    vpc::PortOut(0x3C9, blue);
}

uint8_t GreyOf(uint8_t red, uint8_t green, uint8_t blue) {
    // (r + g + b) / 3 rounded to the nearest integer; a third is never a half.
    return uint8_t((unsigned(red) + green + blue + 1) / 3);
}

void DrawPictureVga(std::string_view member, uint8_t inColour) {
    // Every failed open, seek or read is a run-time error.
    archive::MemberStream stream;
    stream.Open(member, archive::MissingMember::End, archive::ReadFailure::RunTimeError);
    const int32_t size = stream.Size();

    // The member's bytes taken so far: chunks read, and of them consumed.
    int32_t done = 0;
    int32_t chunkLength = 0, at = 0;
    auto readChunk = [&] {
        chunkLength = std::min<int32_t>(kChunkBytes, size - done);
        stream.Read(InputBuffer, chunkLength);
        done += chunkLength;
        at = 0;
    };

    int32_t consumed = 0;  // member bytes up to the last one decoded
    if (size > 0) {
        readChunk();
        const magazine::PcxHeader header = magazine::ReadPcxHeader(InputBuffer, size_t(chunkLength));
        const uint32_t width = magazine::PcxRowLength(header.xmax);
        const uint32_t height = magazine::PcxHeight(header.ymax);
        vpc::SetVideoMode(vpc::kMode320x200);
        BlackPalette();  // the mode set cleared the screen to index 0

        RowWriter rows{width, width < kScreenWidth ? (kScreenWidth - width) / 2 : 0};
        at = std::min<int32_t>(chunkLength, magazine::kPcxHeaderBytes);
        magazine::PcxRowDecoder decoder(width, kRowBufferPixels, height, rows.Target(size_t(chunkLength - at)));
        auto rowDone = [&](size_t bytesLeft) { return rows.FinishRow(bytesLeft); };
        for (;;) {
            at += int32_t(decoder.Feed(InputBuffer + at, size_t(chunkLength - at), rowDone));
            if (decoder.Done() || done >= size) break;
            readChunk();
        }
        consumed = done - (chunkLength - at);
    }

    // The palette: the member's last 768 bytes, when that many follow the
    // pixel data; with fewer there is no whole palette and the screen stays
    // black. The member is read to its end either way, so an archive cut
    // short there is a read error.
    const int32_t rest = size - consumed;
    uint8_t palette[kPcxPaletteBytes];
    if (rest > 0) {
        const int32_t tail = std::min<int32_t>(rest, kPcxPaletteBytes);
        const int32_t chunkStart = done - chunkLength;
        if (done == size && size - tail >= chunkStart) {
            std::memcpy(palette, InputBuffer + (size - tail - chunkStart), size_t(tail));  // read already
        } else {
            stream.Seek(size - tail);
            stream.Read(palette, tail);
        }
    }
    if (rest >= kPcxPaletteBytes) {
        for (int i = 0; i < 256; ++i) {
            uint8_t* rgb = palette + 3 * i;
            if (inColour == 0) rgb[0] = rgb[1] = rgb[2] = GreyOf(rgb[0], rgb[1], rgb[2]);
            for (int k = 0; k < 3; ++k) rgb[k] /= 4;
        }
        SetPalette(palette);
    }
    stream.Close();
}

void ShowPictureVga(std::string_view member, uint8_t inColour) {
    DrawPictureVga(member, inColour);
    for (;;) {
        if (vpc::KeyPressed()) break;
        if (MousePresent && MouseLeftDown()) break;
        if (vpc::Closing()) break;
    }
    // The click that ended the picture must not act again on the screen
    // that comes back, nor end the next picture of a sequence.
    if (MousePresent) WaitLeftReleased();
    while (vpc::KeyPressed()) vpc::ReadKey();
    BlackPalette();
    vpc::SetVideoMode(vpc::kModeText);
}

}  // namespace bm14b
