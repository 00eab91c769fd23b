// Any bytes as the terminal's answer to the probe at start, in pieces as
// reads deliver them: every byte is an answer's or comes back as input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/backends/terminal/terminal_graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    size_t piece = size ? size_t(data[0] % 16) + 1 : 1;
    vpc::TerminalProbe probe;
    std::string rest;
    for (size_t at = 0; at < size; at += piece) probe.Feed(bytes + at, std::min(piece, size - at), rest);
    probe.Finish(rest);
    if (rest.size() > size) std::abort();
    return 0;
}
