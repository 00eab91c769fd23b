/*
 * Host key presses are turned into BIOS-style keystrokes, an 8-bit code plus a scan code, and
 * these checks cover that path from both ends. A table drives TranslateKey directly; the later
 * tests put keystrokes in with HostKeyPress or PushKeystroke and take them out with ReadKey,
 * watching KeyPressed and KeyBufferCount on the way. The counts rely on an empty buffer at the
 * start, so the fixture's machine reset has to run before each test.
 */
#include "tests/platform/platform_fixture.h"

using namespace vpc;

namespace {

// The expected results are int, wider than the uint8_t values TranslateKey fills in, so that scan
// can hold -1 as its marker.
struct KeyCase {
    HostKey key;
    char32_t character;
    bool shift, ctrl, alt;
    int code, scan;  // scan -1: not checked (ordinary keys)
};

// Code 0 marks an extended key, told apart by its scan code alone. Modifiers move the function
// keys to other ranges: F1 is 59 plain, 84 with Shift, 94 with Ctrl and 104 with Alt, and F10 lies
// nine above F1 in each.
constexpr KeyCase kCases[] = {
    {HostKey::Character, U'a', false, false, false, 'a', -1},
    {HostKey::Character, U'Z', false, false, false, 'Z', -1},
    {HostKey::Character, U'7', false, false, false, '7', -1},
    {HostKey::Character, U'?', false, false, false, '?', -1},
    {HostKey::Character, U'é', false, false, false, 0x82, -1},
    {HostKey::Character, U'ő', false, false, false, 0x93, -1},  // the magazine's ô
    {HostKey::Character, U'ű', false, false, false, 0x96, -1},
    {HostKey::Enter, 0, false, false, false, 13, 28},
    {HostKey::Escape, 0, false, false, false, 27, 1},
    {HostKey::Space, 0, false, false, false, 32, 57},
    {HostKey::Backspace, 0, false, false, false, 8, 14},
    {HostKey::Tab, 0, false, false, false, 9, 15},
    {HostKey::F1, 0, false, false, false, 0, 59},
    {HostKey::F10, 0, false, false, false, 0, 68},
    {HostKey::F1, 0, true, false, false, 0, 84},
    {HostKey::F10, 0, true, false, false, 0, 93},
    {HostKey::F1, 0, false, true, false, 0, 94},
    {HostKey::F10, 0, false, true, false, 0, 103},
    {HostKey::F1, 0, false, false, true, 0, 104},
    {HostKey::F4, 0, false, false, true, 0, 107},
    {HostKey::F10, 0, false, false, true, 0, 113},
    {HostKey::F3, 0, true, true, false, 0, 96},  // Ctrl wins over Shift
    {HostKey::Home, 0, false, false, false, 0, 71},
    {HostKey::Up, 0, false, false, false, 0, 72},
    {HostKey::PageUp, 0, false, false, false, 0, 73},
    {HostKey::Left, 0, false, false, false, 0, 75},
    {HostKey::Right, 0, false, false, false, 0, 77},
    {HostKey::End, 0, false, false, false, 0, 79},
    {HostKey::Down, 0, false, false, false, 0, 80},
    {HostKey::PageDown, 0, false, false, false, 0, 81},
    {HostKey::Insert, 0, false, false, false, 0, 82},
    {HostKey::Delete, 0, false, false, false, 0, 83},
    {HostKey::Character, U'c', false, true, false, 3, -1},
    {HostKey::Character, U'x', false, false, true, 0, 45},
};

}  // namespace

TEST_F(PlatformTest, KeyTableMapsHostKeysToBiosCodes) {
    for (const KeyCase& c : kCases) {
        // No row expects 99, so an output left unwritten shows up as a mismatch.
        uint8_t code = 99, scan = 99;
        KeyModifiers mods{c.shift, c.ctrl, c.alt};
        ASSERT_TRUE(TranslateKey(c.key, c.character, mods, code, scan))
            << int(c.key) << " " << uint32_t(c.character);
        EXPECT_EQ(code, c.code) << int(c.key) << " " << uint32_t(c.character);
        if (c.scan >= 0) {
            EXPECT_EQ(scan, c.scan) << int(c.key);
        }
    }
}

TEST_F(PlatformTest, KeyTableRejectsWhatHasNoKeystroke) {
    uint8_t code, scan;
    EXPECT_FALSE(TranslateKey(HostKey::None, 0, {}, code, scan));
    EXPECT_FALSE(TranslateKey(HostKey::Character, U'€', {}, code, scan));
    EXPECT_FALSE(TranslateKey(HostKey::Character, U'\n', {}, code, scan));
}

TEST_F(PlatformTest, ExtendedKeyReadsAsZeroThenScanCode) {
    // Ctrl+F1 is 94, so Ctrl+F2 gives the 95 read below.
    HostKeyPress(HostKey::F2, 0, KeyModifiers{false, true, false});
    HostKeyPress(HostKey::Character, U'q', {});
    EXPECT_EQ(KeyBufferCount(), 2);
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 0);
    EXPECT_TRUE(KeyPressed());  // the scan code is still waiting
    // An extended key takes two reads but counts as one keystroke, and it stays in the count until
    // its scan code has been read.
    EXPECT_EQ(KeyBufferCount(), 2);
    EXPECT_EQ(ReadKey(), 95);
    EXPECT_EQ(ReadKey(), 'q');
    EXPECT_FALSE(KeyPressed());
    EXPECT_EQ(KeyBufferCount(), 0);
}

TEST_F(PlatformTest, KeyboardBufferHoldsFifteenKeystrokes) {
    // Five keystrokes too many: 'p' to 't' are dropped and the oldest fifteen, 'a' to 'o',
    // survive.
    for (int i = 0; i < 20; ++i) PushKeystroke(uint8_t('a' + i), 0);
    EXPECT_EQ(KeyBufferCount(), 15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(ReadKey(), 'a' + i);
    EXPECT_EQ(KeyBufferCount(), 0);
    // And it keeps working after wrapping round.
    PushKeystroke('x', 0);
    EXPECT_EQ(ReadKey(), 'x');
}

TEST_F(PlatformTest, ReadKeyWithoutBackendDoesNotBlock) {
    // With no backend and an empty buffer no key could arrive, so ReadKey answers 27, the code of
    // Escape, instead of waiting.
    EXPECT_EQ(ReadKey(), 27);
}
