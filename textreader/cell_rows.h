// Rows of text-screen cells made from article lines: each character with the
// attribute stored for its code, so a page is drawn in one pass.
#pragma once

#include <cstdint>

#include "archive/article.h"

namespace bm14b {

// For each of `count` lines, 80 cells at out + 160 x i (character byte, then
// attribute): the line's first 80 characters, then blanks (' '), each with
// attributes[its code]. Vectorised where the processor allows.
void MakeCellRows(const archive::TextLine* const* lines, int count, const uint8_t* attributes, uint8_t* out);
// The same by the plain loop, whatever the processor.
void MakeCellRowsPlain(const archive::TextLine* const* lines, int count, const uint8_t* attributes, uint8_t* out);
// Whether MakeCellRows takes a vectorised path on this processor (and it is
// allowed).
bool CellRowsVectorised();
// Tests turn the vectorised path off, to see the plain one draw the same.
void AllowVectorisedCellRows(bool allowed);

}  // namespace bm14b
