// Any bytes from a terminal: the decoder takes them all, in pieces as reads
// deliver them, and forcing what is left empties it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/backends/terminal/terminal_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vpc::TerminalInput input("xterm-256color");
    const char* bytes = reinterpret_cast<const char*>(data);
    // The first byte splits the input into reads of different lengths.
    size_t piece = size ? size_t(data[0] % 16) + 1 : 1;
    vpc::TerminalEvent event;
    for (size_t at = 0; at < size;) {
        size_t count = std::min(piece, size - at);
        size_t taken = input.Push(bytes + at, count);
        at += taken;
        int events = 0;
        while (input.Next(event)) {
            if (++events > 100000) std::abort();
            if (event.kind != vpc::TerminalEvent::Kind::Key && (event.column < 0 || event.row < 0)) std::abort();
        }
        if (taken == 0 && !input.Next(event, true)) std::abort();  // a full buffer that cannot drain
    }
    for (int forced = 0; input.Next(event, true); ++forced) {
        if (forced > 100000) std::abort();
    }
    if (input.Waiting()) std::abort();
    return 0;
}
