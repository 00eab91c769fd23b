// The pictures beside article text. The record of ArticlePictures says which
// article a picture belongs to, at which line its top stands and at which x;
// the picture is the PCX member n + ".PCX", decoded into strips of 16 pixel
// rows, one strip per text line, drawn over the text rows of the view. Pixel
// value v is kept as v + 160, so a picture uses palette entries 160..230,
// whose colours it brings along.
//
// Whatever the member holds, only strips that were decoded in full are kept,
// drawn and released: a member that ends early keeps the strips it completed;
// rows wider than 320 pixels keep their first 320; a record whose `lines`
// differ from the picture's strips draws at most the strips both have.
#pragma once

#include <cstdint>

#include "magazine/catalogue.h"
#include "magazine/pcx_format.h"

namespace bm14 {

inline constexpr int kStripRows = magazine::kArticlePictureStripRows;
inline constexpr int kMaxStripWidth = magazine::kArticlePictureMaxWidth;  // a strip buffer of 5,124 bytes
inline constexpr int kMaxHeldStrips = 255;  // a record's `lines` is a byte
inline constexpr int kPictureBlockBytes = 4096;
inline constexpr int kPicturePaletteFirst = magazine::kArticlePicturePaletteFirst;
inline constexpr int kPictureColours = magazine::kArticlePictureColours;  // palette entries 160..230

struct LoadedPicture {
    uint8_t number = 0;         // the record in memory; 0 none
    uint8_t strips = 0;         // the record's `lines`
    uint8_t lastStripRows = 0;  // rows of the picture's last strip, 1..16
    uint16_t width = 0;         // pixels per row of every strip
    uint16_t firstLine = 0;
    uint16_t x = 0;
    uint8_t* strip[kMaxHeldStrips + 1] = {};  // 1..; nullptr: not decoded
    uint16_t stripBytes[kMaxHeldStrips + 1] = {};
    bool pictureAvailable = false;  // the picture in view has a full-screen version
    uint32_t loads = 0;             // pictures decoded since the reset (tests)
};

extern LoadedPicture InlinePicture;
inline bool& PictureAvailable = InlinePicture.pictureAvailable;

// No picture loaded, nothing released (start-up, tests).
void ResetInlinePicture();

// The record in view for article `item` whose first shown line is `top`
// (the last matching record wins), PictureAvailable, and that record's
// picture loaded when another one is in memory.
void SelectPicture(uint8_t item, int top);
// The record SelectPicture finds in view (0 none), nothing loaded.
int PictureInView(uint8_t item, int top);
// The strips of the loaded picture that fall into the 16 text rows from line
// `top` (of rows firstRow..lastRow of them only).
void DrawPictureStrips(int top, int firstRow = 1, int lastRow = 16);
// Releases the loaded picture and decodes the picture of record n (1..9).
void LoadInlinePicture(uint8_t n);
// The same decoding from bytes in memory, for `record` as number n (fuzzing, tests).
void LoadInlinePictureFrom(const uint8_t* member, int32_t size, uint8_t n, const magazine::ArticlePicture& record);
// Releases every strip held; number := 0.
void FreeInlinePicture();

}  // namespace bm14
