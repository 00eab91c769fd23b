// Stand-ins until the article viewer, the bookmark screens and the settings
// screen arrive: opening an article returns at once, the settings spot does
// nothing, and no bookmark can be set (so the bookmarks button stays inactive).
#include "screens.h"

namespace bm14 {

void OpenArticle(std::string_view, uint8_t, bool, int16_t) {}

void RecallBookmark(int) {}

void ShowBookmarkRecallScreen() {}

void RunSettingsScreen(bool) {}

void InitScreensState() {}

void FreeInlinePicture() {}

}  // namespace bm14
