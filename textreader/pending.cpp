// Stand-ins until their own files exist: what the program does without the
// settings file, the bookmarks file, the fonts and the pictures.
#include "platform/vpc.h"
#include "textreader/bookmarks_file.h"
#include "textreader/colour_settings.h"
#include "textreader/fonts.h"
#include "textreader/picture.h"
#include "textreader/settings_file.h"
#include "textreader/state.h"

namespace bm14b {

bool LoadAppearance() {
    NeedDefaults = true;
    return false;
}

bool SaveAppearance() { return false; }

void LoadTextFont(uint8_t) {}

void InstallTextFont() {
    vpc::SelectActivePage(0);
    vpc::SetVideoMode(vpc::kModeText);
}

void ReadBookmarks() { Bookmarks = {}; }
void WriteBookmarks() {}

void ShowPictureVga(std::string_view, uint8_t) {}

void ColourSettingsScreen() {}

}  // namespace bm14b
