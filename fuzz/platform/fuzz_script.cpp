// Any bytes as a script: the parser either accepts them with sane actions or
// names a line that exists.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<vpc::ScriptAction> actions;
    std::string error;
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (vpc::ParseScript(text, actions, error)) {
        for (const auto& a : actions) {
            if (a.line < 1 || size_t(a.line) > lines) std::abort();
            if (a.kind == vpc::ScriptAction::Kind::Move &&
                (a.x < 0 || a.x > 639 || a.y < 0 || a.y > 479)) {
                std::abort();
            }
        }
    } else {
        long line = std::strtol(error.c_str(), nullptr, 10);
        if (line < 1 || size_t(line) > lines || !actions.empty()) std::abort();
    }
    return 0;
}
