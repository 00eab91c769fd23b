#include "gfxreader/bookmarks.h"

#include <string>
#include <string_view>

#include "gfx/artwork.h"
#include "magazine/catalogue.h"
#include "magazine/keys.h"
#include "gfxreader/config.h"
#include "gfx/font.h"
#include "gfxreader/menu.h"
#include "gfx/mouse.h"
#include "gfx/pages.h"
#include "gfxreader/screen_parts.h"
#include "gfxreader/screens.h"
#include "gfxreader/state.h"
#include "gfx/vesa.h"
#include "gfxreader/viewer.h"
#include "platform/vpc.h"

namespace bm14 {

using magazine::kKeyEscape;

namespace {

// The slot whose square holds the pointer, 0 for none.
int SlotUnderPointer() {
    for (int s = 1; s <= magazine::kBookmarkSlots; ++s) {
        if (PointerInRect(SlotClickX1(s), kSlotClickY1, SlotClickX2(s), kSlotClickY2)) return s;
    }
    return 0;
}

bool Recallable(int slot) {
    const uint8_t item = Bookmarks[slot].item;
    return item >= 1 && item <= 99;
}

// One pass of either screen's input: a waiting key (only Esc and extended
// codes count), a left click on the back button or on slot s (firstSlotCode
// - 1 + s), a right click in the content area; a click waits for the release
// and counts only when released where it was pressed.
uint8_t ReadSlotScreenKey(uint8_t firstSlotCode, HeldButtons& held) {
    uint8_t key = magazine::kKeyNone;
    if (vpc::KeyPressed()) {
        const uint8_t c = vpc::ReadKey();
        if (c == 0) key = vpc::ReadKey();
        if (c == kKeyEscape) key = kKeyEscape;
    }
    if (held.LeftDown()) {
        const int slot = SlotUnderPointer();
        const bool back = kBackButton.HoldsPointer();
        WaitLeftRelease();
        if (back && kBackButton.HoldsPointer()) key = kKeyEscape;
        if (slot != 0 && SlotUnderPointer() == slot) key = uint8_t(firstSlotCode - 1 + slot);
    } else if (held.RightDown()) {
        const bool inContent = kContentArea.HoldsPointer();
        if (RightReleasedOn(kContentArea) && inContent) key = kKeyEscape;
    }
    return key;
}

// Both screens: the title areas, the headings, the explanation and the slots.
void DrawBookmarkScreen(std::string_view title, const char* const (&lines)[8]) {
    DrawScreenTitles(title);
    DrawTextLine(196, 88, Cp437("Mire is jók ezek a könyvjelzôk?"), 255);
    DrawTextLine(24, 120, Cp437("Természetesen arra, hogy egy cikket, s azon belül egy pozíciót megjelöljenek."), 255);
    for (int i = 0; i < 8; ++i) DrawTextLine(0, 136 + 16 * i, Cp437(lines[i]), 255);
    for (int s = 1; s <= magazine::kBookmarkSlots; ++s) {
        DrawText(SlotNumberX(s), kSlotNumberY, std::to_string(s), uint8_t(82 + s));
        PutImage(SlotImageX(s), kSlotImageY, Bookmarks[s].item != 0 ? SlotSetImage.data() : SlotEmptyImage.data());
    }
}

const char* const kSetLines[8] = {
    "Néhány cikk elég  hosszúra sikeredik, s nehéz  ôket egyhuzamban végigolvasni. De",
    "egyszerûen  beállítod  valamelyik  könyvjelzôt  oda,  s  legközelebb  ugyanonnan",
    "folytathatod,  ahol  abbahagytad.  Összesen  tíz  ilyen  lehetôséged  van.  Csak",
    "kattints a kiválasztott négyzetre és  már meg is van! Ezt egyszerûbben a Ctrl-FX",
    "billentyûkombinációval teheted meg,  ahol X a kedvenc hely száma (pl. Ctrl-F10 a",
    "10. helyet használja ilyen célra),  s ehhez még ebbe a menübe sem kell bejönnöd!",
    "A már megjegyzett helyet a fômenübôl tudod  elôcsalni, az Alt-FX gombok együttes",
    "lenyomásával, vagy az ottani könyvjelzôs menüpontot választva.",
};

const char* const kRecallLines[8] = {
    "(Mondjuk ezt  már valószínûleg  tudtad,  mert  egyszer már sikerült...)  Ebben a",
    "menüben elôhalászhatod  a már eltárolt cikket  és a pozíciót.  Ehhez viszont nem",
    "kell feltétlenül  ide bejönnöd,  a  fômenübôl is  könnyedén  elôvarázsolhatod az",
    "Alt-FX billentyûkombinációval,  ahol X a kiválasztott  könyvjelzô száma (1-10-ig",
    "terjedhet), például Alt-F7 a 7. helyre eltárolt cikket (és pozíciót!) varázsolja",
    "a képernyôre. Itt könnyen eldöntheted, hogy valamelyik hely használt-e vagy sem:",
    "a szalagos keret jelképezi a már elhelyezett könyvjelzôt, míg a többi egyelôre",
    "üres pozíciót jelöl.",
};

}  // namespace

void SetBookmark(int slot) {
    Bookmarks[slot].item = Viewer.item;
    Bookmarks[slot].line = TopLine;
}

void ShowBookmarkSetScreen() {
    BeginPageChange();
    DrawLineCounter();  // the page composed on may show the counter of an earlier scroll
    DrawBookmarkScreen("Könyvjelzôk beállítása", kSetLines);
    ShowSubScreen();
    HeldButtons held = ButtonsHeldNow();

    uint8_t key = magazine::kKeyNone;
    while (key != kKeyEscape) {
        key = ReadSlotScreenKey(magazine::kScanCtrlF1, held);
        if (key >= magazine::kScanCtrlF1 && key <= magazine::kScanCtrlF10) {
            const int s = key - magazine::kScanCtrlF1 + 1;
            SetBookmark(s);
            HidePointer();
            PutImage(SlotImageX(s), kSlotImageY, SlotSetImage.data());
            ShowPointer();
            for (int i = 0; i < 10; ++i) WaitRetrace();
            key = kKeyEscape;
        }
    }
    ReturnToArticle();
}

void RecallBookmark(int slot) {
    MenuScreenState& menu = MenuScreen;
    SetRowBackground(menu.sel);
    magazine::LastPosition[menu.menu] = uint8_t(menu.sel);

    const uint8_t i = Bookmarks[slot].item;
    const magazine::CatalogueItem& item = magazine::Catalogue[i];
    // An empty catalogue slot belongs to no menu: nothing to open or to show.
    if (item.menu != 0) {
        CurrentMenu = item.menu;
        menu.menu = item.menu;
        const int16_t line = int16_t(Bookmarks[slot].line);  // the viewer takes the low 16 bits
        switch (item.kind) {
            case magazine::kKindArticle: OpenArticle(item.key.View(), i, true, line); break;
            case magazine::kKindBookmarkArticle: OpenArticle(std::string(item.key.View()) + "1", i, true, line); break;
            case magazine::kKindArticleNoPrint: OpenArticle(item.key.View(), i, false, line); break;
            default: break;
        }
        int row = 0;
        for (int j = 1; j <= i; ++j) {
            if (magazine::Catalogue[j].menu == item.menu) ++row;
        }
        magazine::LastPosition[menu.menu] = uint8_t(row);
    }
    menu.key = magazine::kKeyRedraw;
}

void ShowBookmarkRecallScreen() {
    BeginPageChange();
    DrawBookmarkScreen("Könyvjelzôk elôhozása", kRecallLines);
    ShowSubScreen();
    HeldButtons held = ButtonsHeldNow();

    uint8_t key = magazine::kKeyNone;
    while (key != kKeyEscape && key != magazine::kKeyRedraw) {
        key = ReadSlotScreenKey(magazine::kScanAltF1, held);
        if (key >= magazine::kScanAltF1 && key <= magazine::kScanAltF10 && Recallable(key - magazine::kScanAltF1 + 1)) {
            RecallBookmark(key - magazine::kScanAltF1 + 1);
            // An item that opens no article leaves this screen's titles on
            // its page; the menu drawn next has none, on either page.
            HidePointer();
            for (int page = 0; page < 2; ++page) {
                ClearTitleAreas();
                FlipPage();
            }
            ShowPointer();
            key = magazine::kKeyRedraw;
        }
    }
    if (key == kKeyEscape) ReturnToMenuScreen();
}

}  // namespace bm14
