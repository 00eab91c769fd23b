// The screens that the menu and the main loop open: the article viewer, the
// bookmarks and the settings screen.
#pragma once

#include <cstdint>
#include <string_view>

namespace bm14 {

// Loads the article member, shows it in the viewer from startLine and
// releases it again; item is its catalogue number (header, bookmarks).
void OpenArticle(std::string_view memberName, uint8_t item, bool printable, int16_t startLine);

// Recalls bookmark slot 1..10 (its item is 1..99) from inside RunMenu: opens
// the article, makes the item's menu current and highlights its row; ends
// with MenuScreen.key = 253 so that RunMenu draws the menu again.
void RecallBookmark(int slot);

// The recall screen behind the menu's bookmarks button. Ends with
// MenuScreen.key = 253 after a recall, or with the menu composed again
// (ReturnToMenuScreen) and key 254.
void ShowBookmarkRecallScreen();

// The settings screen, from the menu (fromViewer false) or the viewer. The
// menu draws itself again afterwards.
void RunSettingsScreen(bool fromViewer);

// Start-up: no article picture is loaded, the settings screen's selected colour is 1.
void InitScreensState();
// The exit screen's release of the article picture, if one is loaded.
void FreeInlinePicture();

}  // namespace bm14
