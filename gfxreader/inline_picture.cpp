#include "gfxreader/inline_picture.h"

#include <cstring>
#include <string>

#include "archive/allocate.h"
#include "archive/member_stream.h"
#include "gfx/artwork.h"
#include "gfx/image.h"
#include "gfx/vesa.h"
#include "platform/vpc.h"

namespace bm14 {

LoadedPicture InlinePicture;

namespace {

// The member read in blocks of 4096 bytes, from a file or from memory; a
// failed read ends the member there.
struct BlockReader {
    archive::MemberStream member;
    uint8_t block[kPictureBlockBytes];
    int32_t blockSize = 0;
    int32_t position = 0;

    bool NextBlock() {
        blockSize = member.Read(block, kPictureBlockBytes);
        position = 0;
        return blockSize > 0;
    }
    // The next byte, or -1 at the member's end.
    int Next() {
        if (position >= blockSize && !NextBlock()) return -1;
        return block[position++];
    }
};

uint8_t StripBuffer[kMaxStripWidth * kStripRows];

// The last strip takes what remains: 2 x kStripRows + 1 rows make three strips, the last of one
// row.
int StripRows(int strip, int stripCount, int32_t height) {
    return strip < stripCount ? kStripRows : int(height - int32_t(kStripRows) * (stripCount - 1));
}

// Rows of pixels, the first `kept` of each: a strip that is one of the
// first `held` straight into a block of its own (allocated when its first
// row begins), the others into StripBuffer, which they leave.
struct StripSink {
    uint32_t kept;
    int32_t height;
    int stripCount;
    int held;
    int strip = 1, row = 0;
    uint8_t* pixels = StripBuffer;  // where the strip being decoded goes

    // Where the first row of the strip `strip` goes.
    uint8_t* BeginStrip() {
        pixels = StripBuffer;
        if (strip <= held) {
            const int rows = StripRows(strip, stripCount, height);
            const uint16_t bytes = uint16_t(kept * uint32_t(rows) + kImageHeader);
            uint8_t* image = static_cast<uint8_t*>(archive::AllocateOrQuit(bytes));
            SetImageSize(image, uint16_t(kept), uint16_t(rows));
            InlinePicture.strip[strip] = image;
            InlinePicture.stripBytes[strip] = bytes;
            pixels = ImagePixels(image);
        }
        return pixels;
    }

    // The row just decoded takes its palette entries; returns where the next goes.
    uint8_t* EndRow() {
        // The limit in a local: through `done` the compiler would have to
        // read it again after every byte, and the loop would not vectorise.
        const uint32_t count = kept;
        uint8_t* done = pixels + size_t(row) * count;
        for (uint32_t x = 0; x < count; ++x) done[x] = uint8_t(done[x] + kPicturePaletteFirst);
        if (++row < StripRows(strip, stripCount, height)) return pixels + size_t(row) * count;
        ++strip;
        row = 0;
        return strip <= stripCount ? BeginStrip() : StripBuffer;
    }
};

void Decode(BlockReader& reader, uint8_t n, const magazine::ArticlePicture& record) {
    FreeInlinePicture();
    ++InlinePicture.loads;

    // The header from the first block; bytes beyond a short member count as 0.
    uint8_t header[magazine::kPcxHeaderBytes] = {};
    for (int i = 0; i < magazine::kPcxHeaderBytes; ++i) {
        const int b = reader.Next();
        if (b < 0) break;
        header[i] = uint8_t(b);
    }
    const magazine::PcxHeader pcx = magazine::ReadPcxHeader(header, sizeof header);
    const uint32_t width = pcx.bytesPerLine;
    const int32_t height = int32_t(magazine::PcxHeight(pcx.ymax));
    const uint32_t kept = width < kMaxStripWidth ? width : kMaxStripWidth;
    const int stripCount = int((height + kStripRows - 1) / kStripRows);
    const int held = record.lines < stripCount ? record.lines : stripCount;

    StripSink sink{kept, height, stripCount, held};
    uint8_t* firstRow = stripCount > 0 ? sink.BeginStrip() : StripBuffer;
    if (width == 0) {
        while (sink.strip <= stripCount) sink.EndRow();  // rows without pixels
    } else {
        magazine::PcxRowDecoder decoder(width, kept, uint32_t(height), firstRow);
        auto rowDone = [&] { return sink.EndRow(); };
        for (;;) {
            reader.position += int32_t(decoder.Feed(reader.block + reader.position,
                                                    size_t(reader.blockSize - reader.position), rowDone));
            if (decoder.Done() || !reader.NextBlock()) break;
        }
    }
    // A member that ends inside a strip leaves that strip undecoded, as if
    // it had never begun.
    if (sink.strip <= stripCount && sink.strip <= held) {
        vpc::HeapFree(InlinePicture.strip[sink.strip], InlinePicture.stripBytes[sink.strip]);
        InlinePicture.strip[sink.strip] = nullptr;
        InlinePicture.stripBytes[sink.strip] = 0;
    }

    // The marker, then red, green, blue of colours 0..70; missing bytes count as 0.
    reader.Next();
    for (int c = 0; c < kPictureColours; ++c) {
        uint8_t* entry = ArtworkPalette + 3 * (kPicturePaletteFirst + c);
        for (int k = 0; k < 3; ++k) {
            const int b = reader.Next();
            entry[k] = uint8_t((b < 0 ? 0 : b) / 4);
        }
        SetDacColour(uint8_t(kPicturePaletteFirst + c), entry[0], entry[1], entry[2]);
    }

    InlinePicture.number = n;
    InlinePicture.strips = record.lines;
    InlinePicture.lastStripRows = uint8_t(height % kStripRows == 0 ? kStripRows : height % kStripRows);
    InlinePicture.width = uint16_t(kept);
    InlinePicture.firstLine = record.firstLine;
    InlinePicture.x = record.x;
}

}  // namespace

void ResetInlinePicture() { InlinePicture = LoadedPicture{}; }

void FreeInlinePicture() {
    for (int s = 1; s <= kMaxHeldStrips; ++s) {
        vpc::HeapFree(InlinePicture.strip[s], InlinePicture.stripBytes[s]);
        InlinePicture.strip[s] = nullptr;
        InlinePicture.stripBytes[s] = 0;
    }
    InlinePicture.number = 0;
}

void LoadInlinePicture(uint8_t n) {
    static BlockReader reader;
    reader = BlockReader{};
    reader.member.Open(magazine::ArticlePictureMember(n), archive::MissingMember::TextModeThenEnd, archive::ReadFailure::EndsMember);
    Decode(reader, n, magazine::ArticlePictures[n]);
    reader.member.Close();
}

void LoadInlinePictureFrom(const uint8_t* member, int32_t size, uint8_t n, const magazine::ArticlePicture& record) {
    static BlockReader reader;
    reader = BlockReader{};
    reader.member.OpenMemory(member, size);
    Decode(reader, n, record);
}

int PictureInView(uint8_t item, int top) {
    int inView = 0;
    for (int n = 1; n <= magazine::kArticlePictureCount; ++n) {
        const magazine::ArticlePicture& p = magazine::ArticlePictures[n];
        if (p.item == item && int(p.firstLine) - 15 <= top && top <= int(p.firstLine) + p.lines - 1) inView = n;
    }
    return inView;
}

void SelectPicture(uint8_t item, int top) {
    const int inView = PictureInView(item, top);
    PictureAvailable = inView > 0 && magazine::ArticlePictures[inView].hasLargeVersion != 0;
    if (inView > 0 && inView != InlinePicture.number) LoadInlinePicture(uint8_t(inView));
}

void DrawPictureStrips(int top, int firstRow, int lastRow) {
    const LoadedPicture& p = InlinePicture;
    if (p.number == 0) return;
    for (int i = firstRow < 1 ? 1 : firstRow; i <= 16 && i <= lastRow; ++i) {
        const int line = top + i - 1;
        if (line < p.firstLine || line > int(p.firstLine) + p.strips - 1) continue;
        const int s = line - p.firstLine + 1;
        if (s <= kMaxHeldStrips && p.strip[s]) PutImage(p.x, 72 + 16 * (i - 1), p.strip[s]);
    }
}

}  // namespace bm14
