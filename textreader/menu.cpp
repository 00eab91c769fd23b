#include "textreader/menu.h"

#include <string>

#include "platform/vpc.h"
#include "textreader/screen.h"
#include "textreader/state.h"

namespace bm14b {

void BuildMenus() {}
uint8_t ParentMenuOf(uint8_t) { return 0; }

void DrawTitleBar() {
    ScreenWrite write;
    const std::string banner = std::string(32, ' ') + "Brindlemoor XIV." + std::string(32, ' ');
    WriteWithAttribute(1, 1, banner, AttributeTable[kEntryHeader]);
}

void DrawMenu(uint8_t) {}

int32_t RunMenu(uint8_t) {
    for (;;) {
        const uint8_t code = vpc::ReadKey();
        if (code == 0) {
            vpc::ReadKey();
        } else if (code == 27) {
            return kChoiceBack * kChoiceFactor;
        }
    }
}

void ActOnItem(int) {}

}  // namespace bm14b
