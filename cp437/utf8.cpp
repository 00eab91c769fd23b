#include "cp437/utf8.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace cp437 {

bool DecodeUtf8(std::string_view text, size_t& i, char32_t& c) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    ++i;
    if (lead < 0x80) {
        c = lead;
        return true;
    }
    // The lead byte gives the length and the range of the second byte, which
    // is what keeps out overlong forms, surrogates and values past 10FFFFh.
    int extra;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return false;  // a continuation byte, C0h, C1h or F5h..FFh
    }
    char32_t value = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size()) return false;
        const unsigned char next = byte(i);
        if (next < low || next > high) return false;
        low = 0x80, high = 0xBF;
        value = (value << 6) | (next & 0x3F);
        ++i;
    }
    c = value;
    return true;
}

char32_t DecodeUtf8Replacing(std::string_view text, size_t& i) {
    char32_t c;
    return DecodeUtf8(text, i, c) ? c : kReplacementCharacter;
}

size_t Utf8Length(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) DecodeUtf8Replacing(text, i);
    return count;
}

std::string Printable(std::string_view text) {
    std::string out;
    char hex[16];
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = uint8_t(text[i]);
        if (lead < 0x20 || lead == 0x7F) {
            std::snprintf(hex, sizeof hex, "U+%04X", unsigned(lead));
            out += hex;
            ++i;
            continue;
        }
        if (lead < 0x80) {
            out += char(lead);
            ++i;
            continue;
        }
        // A well-formed UTF-8 character passes, except the C1 controls
        // U+0080..U+009F; each byte of a malformed one is shown as \xNN.
        size_t end = i;
        char32_t c;
        if (!DecodeUtf8(text, end, c)) {
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(lead));
            out += hex;
            ++i;
            continue;
        }
        if (c < 0xA0) {
            std::snprintf(hex, sizeof hex, "U+%04X", unsigned(c));
            out += hex;
        } else {
            out.append(text.substr(i, end - i));
        }
        i = end;
    }
    return out;
}

}  // namespace cp437
