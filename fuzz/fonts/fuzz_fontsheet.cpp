// Glyph sheets come from people's editors: any text must compile or be refused cleanly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fontsheet/fontsheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> member;
    std::string error;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (fontsheet::CompileText(text, "fuzz.txt", member, error)) {
        if (member.size() != fontsheet::kFontBytes) __builtin_trap();
    } else if (error.rfind("fuzz.txt:", 0) != 0) {
        __builtin_trap();
    }
    return 0;
}
