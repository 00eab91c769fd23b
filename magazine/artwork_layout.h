// The layout of BMTHINGS.DAT, the interface artwork: the palette, then image
// records (width and height as 16-bit little-endian, then the pixels row by
// row) in a fixed order of fixed sizes:
//
//   offset   size          content
//        0      768        palette: 256 x red, green, blue (0..63)
//      768   20 x 1,093    button images 1..20, 33 x 33
//   22,628    2 x 2,215    button images 21 and 22, 67 x 33
//   27,058   45,444        bottom panel, 640 x 71
//   72,502   50,564        top panel, 640 x 79
//  123,066      780        pointer shapes 1..3, 16 x 16
//  123,846    1,466        empty slot, set slot, 27 x 27
//
// 125,312 bytes in all. bm14 reads it, tools/artwork writes it, bm14pack
// checks its size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace magazine {

inline constexpr int kImageRecordHeader = 4;
constexpr int32_t ImageRecordBytes(int width, int height) { return int32_t(width) * height + kImageRecordHeader; }

enum class ArtworkPieceKind : uint8_t { Button, BottomPanel, TopPanel, Pointer, SlotEmpty, SlotSet };

struct ArtworkPiece {
    ArtworkPieceKind kind;
    int number;  // buttons 1..22, pointers 1..3; 0 for the others
    int width;
    int height;
    int32_t offset;  // of its image record in the member
};

inline constexpr int32_t kArtworkPaletteBytes = 768;
inline constexpr int kArtworkButtonCount = 22;
inline constexpr int kArtworkPointerCount = 3;
inline constexpr int kArtworkPieceCount = kArtworkButtonCount + 2 + kArtworkPointerCount + 2;  // 29

constexpr int ButtonImageWidth(int n) { return n <= 20 ? 33 : 67; }
inline constexpr int kButtonImageHeight = 33;
inline constexpr int kBottomPanelWidth = 640, kBottomPanelHeight = 71;
inline constexpr int kTopPanelWidth = 640, kTopPanelHeight = 79;
inline constexpr int kPointerShapeSize = 16;
inline constexpr int kSlotImageSize = 27;

constexpr std::array<ArtworkPiece, kArtworkPieceCount> MakeArtworkPieces() {
    std::array<ArtworkPiece, kArtworkPieceCount> pieces{};
    int32_t offset = kArtworkPaletteBytes;
    int k = 0;
    auto add = [&](ArtworkPieceKind kind, int number, int width, int height) {
        pieces[std::size_t(k++)] = ArtworkPiece{kind, number, width, height, offset};
        offset += ImageRecordBytes(width, height);
    };
    for (int n = 1; n <= kArtworkButtonCount; ++n) add(ArtworkPieceKind::Button, n, ButtonImageWidth(n), kButtonImageHeight);
    add(ArtworkPieceKind::BottomPanel, 0, kBottomPanelWidth, kBottomPanelHeight);
    add(ArtworkPieceKind::TopPanel, 0, kTopPanelWidth, kTopPanelHeight);
    for (int n = 1; n <= kArtworkPointerCount; ++n) add(ArtworkPieceKind::Pointer, n, kPointerShapeSize, kPointerShapeSize);
    add(ArtworkPieceKind::SlotEmpty, 0, kSlotImageSize, kSlotImageSize);
    add(ArtworkPieceKind::SlotSet, 0, kSlotImageSize, kSlotImageSize);
    return pieces;
}

// The pieces in member order.
inline constexpr std::array<ArtworkPiece, kArtworkPieceCount> kArtworkPieces = MakeArtworkPieces();

inline constexpr int32_t kArtworkPanelsOffset = kArtworkPieces[kArtworkButtonCount].offset;  // the bottom panel
inline constexpr int32_t kArtworkPointersOffset = kArtworkPieces[kArtworkButtonCount + 2].offset;
inline constexpr int32_t kArtworkSlotsOffset = kArtworkPieces[kArtworkButtonCount + 2 + kArtworkPointerCount].offset;
inline constexpr int32_t kArtworkBytes =
    kArtworkPieces.back().offset + ImageRecordBytes(kArtworkPieces.back().width, kArtworkPieces.back().height);

static_assert(ImageRecordBytes(33, 33) == 1093 && ImageRecordBytes(67, 33) == 2215);
static_assert(kArtworkPieces[20].offset == 22628);
static_assert(kArtworkPanelsOffset == 27058 && kArtworkPieces[kArtworkButtonCount + 1].offset == 72502);
static_assert(kArtworkPointersOffset == 123066 && kArtworkSlotsOffset == 123846);
static_assert(kArtworkBytes == 125312);

}  // namespace magazine
