// Rows of text-screen cells made from article lines: each character with the
// attribute stored for its code, so a page is drawn in one pass.
#pragma once

#include <cstdint>

#include "archive/article.h"

namespace bm14b {

// The ways of making rows, plainest first. Lookup: the whole 256-entry
// table in byte lookups of 128 entries (AVX-512 VBMI). Groups: codes put in
// at most 16 groups of one attribute each, a line's groups kept, so a row's
// attributes are one 16-entry shuffle (AVX2).
enum class CellPath : uint8_t { Plain, Groups, Lookup };
// The best way this processor allows, within the cap.
CellPath BestCellPath();
// Tests and benchmarks hold the paths down to compare them; Lookup at start.
void CapCellPath(CellPath cap);

// For each of `count` lines, 80 cells at out + 160 x i (character byte, then
// attribute): the line's first 80 characters, then blanks (' '), each with
// attributes[its code]. By Lookup where BestCellPath() is Lookup.
void MakeCellRows(const archive::TextLine* const* lines, int count, const uint8_t* attributes, uint8_t* out);
// The same by the plain loop, whatever the processor.
void MakeCellRowsPlain(const archive::TextLine* const* lines, int count, const uint8_t* attributes, uint8_t* out);

// The codes' groups for an attribute table: the classes of the colour
// settings (and the shades and blocks the defaults colour apart, and code 0),
// and codes coloured unlike the rest of their class in groups by attribute.
struct CellGroups {
    uint8_t attributes[256] = {};   // the table they stand for
    uint8_t groupOf[256] = {};      // each code's group
    uint8_t attributeOf[16] = {};   // each group's attribute
    uint8_t member[16] = {};        // a code of each group
    uint32_t generation = 0;        // changes whenever groupOf does; 0: never made
    bool usable = false;            // every code has its group's attribute
};
// The groups for `attributes` (256 entries): the last ones, their attributes
// brought up to date, while every code still has its group's attribute;
// otherwise made again. Where BestCellPath() is Groups.
const CellGroups& CurrentCellGroups(const uint8_t* attributes);
// A line's 80 groups, the blanks past its length included.
void MakeGroupRow(const archive::TextLine& line, const CellGroups& groups, uint8_t* rowGroups);
// The cells MakeCellRows makes, from the lines and their rows of groups
// (groups.usable), row i at outs[i]. Where BestCellPath() is Groups.
void MakeGroupedCellRows(const archive::TextLine* const* lines, const uint8_t* const* rowGroups, int count,
                         const CellGroups& groups, uint8_t* const* outs);

}  // namespace bm14b
