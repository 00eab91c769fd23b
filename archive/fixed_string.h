// Strings as the magazine's programs keep them: a length and up to Capacity
// code page 437 bytes. Assigning a longer text keeps its leading part.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace archive {

template <int Capacity>
struct FixedString {
    static_assert(Capacity > 0 && Capacity <= 255, "a length byte holds at most 255");
    static constexpr int kCapacity = Capacity;

    uint8_t length = 0;
    char chars[Capacity] = {};

    FixedString() = default;
    FixedString(std::string_view text) { Assign(text); }  // NOLINT: assignment from text is the point

    void Assign(std::string_view text) {
        length = uint8_t(std::min<size_t>(text.size(), Capacity));
        std::memcpy(chars, text.data(), length);
    }
    FixedString& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
    void Clear() { length = 0; }
    // Appends what still fits.
    void Append(std::string_view text) {
        size_t room = size_t(Capacity - length);
        size_t n = std::min(room, text.size());
        std::memcpy(chars + length, text.data(), n);
        length = uint8_t(length + n);
    }

    std::string_view View() const { return {chars, length}; }
    bool Empty() const { return length == 0; }
    bool operator==(std::string_view text) const { return View() == text; }
    template <int Other>
    bool operator==(const FixedString<Other>& other) const { return View() == other.View(); }
};

}  // namespace archive
