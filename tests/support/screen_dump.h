// The VPCDUMP1 screen dump of the headless runs (docs/automation.md).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/files.h"

namespace bm14::test {

using Rgb = std::array<uint8_t, 3>;

// The one reader of dumps for every test: text cells counted from 1 as the
// screens count them, pixels from 0.
struct ScreenDump {
    uint8_t kind = 0;  // 0 text, 1 graphics
    int width = 0, height = 0;
    std::array<uint8_t, 768> dac{};
    Bytes data;  // text: character, attribute per cell; graphics: a palette index per pixel

    bool Text() const { return kind == 0 && width == 80 && height == 25; }
    bool Graphics() const { return kind == 1; }
    uint8_t Pixel(int x, int y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }
    Rgb Dac(int entry) const { return {dac[3 * entry], dac[3 * entry + 1], dac[3 * entry + 2]}; }
    // Text cells, column 1..80 and row 1..25.
    uint8_t Char(int column, int row) const { return data[2 * (size_t(row - 1) * 80 + size_t(column - 1))]; }
    uint8_t Attribute(int column, int row) const {
        return data[2 * (size_t(row - 1) * 80 + size_t(column - 1)) + 1];
    }
    // Columns first..last of a row as characters.
    std::string Chars(int row, int first = 1, int last = 80) const {
        std::string s;
        for (int c = first; c <= last; ++c) s += char(Char(c, row));
        return s;
    }
    // A row's characters, trailing blanks and zeros removed.
    std::string TextRow(int row) const {
        std::string s = Chars(row);
        while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
        return s;
    }
    bool operator==(const ScreenDump&) const = default;
};

inline std::optional<ScreenDump> ReadScreenDump(const std::filesystem::path& path) {
    const Bytes b = ReadFile(path);
    if (b.size() < 781 || std::string(b.begin(), b.begin() + 8) != "VPCDUMP1") return std::nullopt;
    ScreenDump d;
    d.kind = b[8];
    d.width = b[9] | b[10] << 8;
    d.height = b[11] | b[12] << 8;
    std::copy(b.begin() + 13, b.begin() + 781, d.dac.begin());
    const size_t size = size_t(d.width) * size_t(d.height) * (d.kind == 0 ? 2 : 1);
    if (b.size() != 781 + size) return std::nullopt;
    d.data.assign(b.begin() + 781, b.end());
    return d;
}

}  // namespace bm14::test
