// Any bytes as UTF-8: both decoders always move on, agree with each other,
// and give back only characters that encode to the bytes they read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cp437/cp437.h"
#include "cp437/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t count = 0;
    for (size_t i = 0, j = 0; i < text.size(); ++count) {
        const size_t start = i;
        char32_t c = 0;
        const bool ok = cp437::DecodeUtf8(text, i, c);
        const char32_t replaced = cp437::DecodeUtf8Replacing(text, j);
        if (i <= start || i > start + 4 || i > text.size() || j != i) std::abort();
        if (ok) {
            if (replaced != c || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) std::abort();
            std::string again;
            cp437::AppendUtf8(again, c);
            if (again != text.substr(start, i - start)) std::abort();  // the shortest form, byte for byte
        } else if (replaced != cp437::kReplacementCharacter) {
            std::abort();
        }
    }
    if (count != cp437::Utf8Length(text)) std::abort();
    return 0;
}
