// Shared fixture of the display tests: a clean machine in a temporary current
// directory, small archives written there, and PCX members built by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "gfx/artwork.h"
#include "gfxreader/config.h"
#include "archive/directory.h"
#include "tests/support/archive_file.h"
#include "tests/support/files.h"
#include "gfx/font.h"
#include "platform/machine.h"
#include "gfx/mouse.h"
#include "gfx/pages.h"
#include "gfx/pcx.h"
#include "tests/support/pcx_bytes.h"
#include "tests/support/program_exit.h"
#include "tests/support/reader_setup.h"
#include "gfxreader/state.h"
#include "gfx/vesa.h"

namespace bm14::test {

using Member = archive::ArchiveMember;

// A whole picture: header, coded pixels, marker 0Ch, 768 palette bytes.
inline Bytes MakePcx(uint16_t width, uint16_t height, const Bytes& pixels, const Bytes& palette) {
    Bytes pcx = PcxHeader(uint16_t(width - 1), uint16_t(height - 1));
    Bytes coded = EncodePcxPixels(pixels);
    pcx.insert(pcx.end(), coded.begin(), coded.end());
    pcx.push_back(0x0C);
    pcx.insert(pcx.end(), palette.begin(), palette.end());
    return pcx;
}

// A palette whose entry i is (4i, 4i+1, 4i+2) mod 256 in 8-bit values.
inline Bytes TestPalette() {
    Bytes p(768);
    for (int i = 0; i < 768; ++i) p[size_t(i)] = uint8_t(4 * (i / 3) + i % 3);
    return p;
}

inline uint8_t* Video() { return vpc::VideoMemory(); }
inline uint8_t VideoAt(int x, int scanLine) { return Video()[size_t(scanLine) * 640 + size_t(x)]; }

// A record of w x h with the given pixels (or a counting pattern).
inline Bytes MakeImage(int w, int h, Bytes pixels = {}) {
    if (pixels.empty()) {
        pixels.resize(size_t(w) * size_t(h));
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(1 + i % 251);
    }
    Bytes image(4 + pixels.size());
    Put16(image, 0, uint16_t(w));
    Put16(image, 2, uint16_t(h));
    std::copy(pixels.begin(), pixels.end(), image.begin() + 4);
    return image;
}

// Moves the mouse driver's position as a host move would and runs a poll point.
inline void MoveMouse(int driverX, int driverY) {
    vpc::MouseState& mouse = vpc::TheMachine().mouse;
    mouse.x = driverX;
    mouse.y = driverY;
    mouse.moved = true;
    uint16_t b, x, y;
    vpc::MouseGetState(b, x, y);
}

// Every test starts in an empty temporary directory on a fresh machine with
// every state of the reader reset.
class GfxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.Enter("bm14-gfx"));
        vpc::ResetMachine();
        ResetReader();
    }
    void TearDown() override {
        ResetArtwork();
        vpc::ResetMachine();
        scratch_.Leave();
    }
    // Writes BM14.DAT and loads its directory.
    void UseArchive(const std::vector<Member>& members) {
        WriteArchiveFile(members);
        archive::LoadDirectory();
    }
    void Vesa() { ASSERT_EQ(VesaInit(kVesaMode640x400, true), 0); }

    ScratchDirectory scratch_;
};

}  // namespace bm14::test
