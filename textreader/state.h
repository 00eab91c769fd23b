// Program-wide state of bm14b, the text-mode reader: the answers of the
// start-up dialogue, the appearance (attribute table and menu settings), the
// bookmarks, and the main loop's variables. All plain globals in one record,
// reset by ResetTextReader so a test starts clean.
#pragma once

#include <array>
#include <cstdint>

#include "archive/article.h"
#include "magazine/bookmark.h"

namespace bm14b {

// AttributeTable: one attribute per character code 0..255 and six special entries.
inline constexpr int kAttributeCount = 262;
inline constexpr int kEntryCaptionCapitals = 256;
inline constexpr int kEntryCaptionSmall = 257;
inline constexpr int kEntryCaptionFullStop = 258;
inline constexpr int kEntryCaptionSpace = 259;
inline constexpr int kEntryHeader = 260;   // title rows, the viewer's status line
inline constexpr int kEntryPattern = 261;  // the pattern background's character

// MonoMode and VgaMode while the start-up dialogue has not settled them.
inline constexpr uint8_t kNotYetKnown = 2;

inline constexpr uint8_t kAlignCentred = 1, kAlignLeft = 2;          // MenuAlignment
inline constexpr uint8_t kBackgroundCaption = 1, kBackgroundPattern = 2;  // BackgroundMode

// A rectangle of text cells, columns and rows from 1; empty by default.
struct CellArea {
    int firstColumn = 1, lastColumn = 0, firstRow = 1, lastRow = 0;
    bool Holds(int column, int row) const {
        return column >= firstColumn && column <= lastColumn && row >= firstRow && row <= lastRow;
    }
};

struct TextReaderState {
    uint8_t monoMode = 0;    // 0 colour scheme, 1 monochrome scheme
    uint8_t vgaMode = 0;     // 0 no VGA (no pictures, fonts never installed), 1 VGA
    uint8_t fontNumber = 0;  // 0 the adapter's own font, 1..5 BMCHARS<n>.DAT
    bool needDefaults = false;
    bool mousePresent = false;
    uint8_t videoBuffer = 1;  // 1 colour text buffer (B800h), 2 monochrome (B000h)
    uint8_t currentMenu = 0;
    bool quitRequested = false;
    int32_t menuChoice = 0;
    bool bookmarksRead = false;  // the start-up has read BM14.KJL
    // The frame of the menu box last drawn, while it is on the screen: what
    // of it a smaller box leaves uncovered is cleared.
    CellArea shownMenuBox;

    std::array<uint8_t, kAttributeCount> attributeTable{};
    uint8_t menuHighlight = 0;   // background colour 0..7 of the highlight bars
    uint8_t menuAlignment = 0;   // kAlignCentred or kAlignLeft
    uint8_t backgroundMode = 0;  // kBackgroundCaption, kBackgroundPattern, other: none

    magazine::BookmarkTable bookmarks{};  // slots 1..10; 0 unused

    // The files as this run read or last saved them: a save writes only what
    // changed since, over what another run may have saved meanwhile.
    std::array<uint8_t, kAttributeCount + 6> appearanceSaved{};  // BM14B.CFG
    std::array<uint8_t, magazine::kBookmarkBlockSize> bookmarksAsRead{};  // BM14.KJL

    // 80 spaces, no successor: stands for every viewer row below an article.
    archive::TextLine blankLine;
};

extern TextReaderState Reader;
// Everything as before start-up; BlankLine already holds its 80 spaces.
void ResetTextReader();

inline uint8_t& MonoMode = Reader.monoMode;
inline uint8_t& VgaMode = Reader.vgaMode;
inline uint8_t& FontNumber = Reader.fontNumber;
inline bool& NeedDefaults = Reader.needDefaults;
inline bool& MousePresent = Reader.mousePresent;
inline uint8_t& VideoBuffer = Reader.videoBuffer;
inline uint8_t& CurrentMenu = Reader.currentMenu;
inline bool& QuitRequested = Reader.quitRequested;
inline int32_t& MenuChoice = Reader.menuChoice;
inline bool& BookmarksRead = Reader.bookmarksRead;
inline CellArea& ShownMenuBox = Reader.shownMenuBox;
inline std::array<uint8_t, kAttributeCount>& AttributeTable = Reader.attributeTable;
inline uint8_t& MenuHighlight = Reader.menuHighlight;
inline uint8_t& MenuAlignment = Reader.menuAlignment;
inline uint8_t& BackgroundMode = Reader.backgroundMode;
inline magazine::BookmarkTable& Bookmarks = Reader.bookmarks;
inline archive::TextLine& BlankLine = Reader.blankLine;

}  // namespace bm14b
