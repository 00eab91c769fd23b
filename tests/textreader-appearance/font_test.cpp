// Fonts of the issue into the character generator: the member read whole,
// installed after the text mode is set, and the ends a bad member gives.
#include <unistd.h>

#include <filesystem>

#include "tests/textreader-appearance/fixture.h"
#include "textreader/picture.h"
#include "textreader/program.h"

namespace bm14b::test {
namespace {

// Byte i is i * 31 + seed modulo 256, so seed 2 gives 2, 33, 64 and seed 3 gives 3, 34, 65. Fonts
// of different seeds differ in every byte, and a comparison shows at once which member was loaded.
Bytes FontMember(uint8_t seed, size_t size = magazine::kFontBytes) {
    Bytes font(size);
    for (size_t i = 0; i < size; ++i) font[i] = uint8_t(i * 31 + seed);
    return font;
}

// Copied into Bytes, like the two helpers below, so that EXPECT_EQ compares whole contents.
Bytes MachineFont() {
    const auto& font = vpc::TheMachine().video.font;
    return Bytes(std::begin(font), std::end(font));
}

Bytes AdapterFont() { return Bytes(std::begin(vpc::kAdapterFont), std::end(vpc::kAdapterFont)); }

Bytes Buffer() { return Bytes(std::begin(FontBuffer), std::end(FontBuffer)); }

using TextFontTest = TextReaderTest;

TEST_F(TextFontTest, TheChosenMemberGoesIntoTheCharacterGenerator) {
    // The wanted member stands between two others, so a wrong start or an overlong read would
    // change the buffer.
    MakeArchive({{"BMCHARS2.DAT", FontMember(2)}, {"BMCHARS3.DAT", FontMember(3)}, {"NEXT.DAT", Bytes(10, 0xEE)}});
    LoadTextFont(3);
    EXPECT_EQ(Buffer(), FontMember(3));
    EXPECT_EQ(MachineFont(), AdapterFont()) << "reading installs nothing";

    // Leaving text mode first makes the mode check below prove that InstallTextFont sets the mode
    // itself.
    vpc::SetVideoMode(vpc::kMode320x200);
    InstallTextFont();
    EXPECT_EQ(vpc::BiosVideoMode(), vpc::kModeText);
    EXPECT_EQ(MachineFont(), FontMember(3));
}

TEST_F(TextFontTest, ThePictureTakesTheFontAndTheReturnPutsItBack) {
    Bytes picture(128, 0);
    picture[8] = 1;  // 2 x 1 pixels
    picture.insert(picture.end(), {5, 6});
    MakeArchive({{"BMCHARS2.DAT", FontMember(2)}, {"P.PCX", picture}});
    VgaMode = 1, FontNumber = 2;
    LoadTextFont(FontNumber);
    InstallTextFont();
    // The key is queued beforehand because ShowPictureVga waits to be dismissed; without it the
    // test would hang.
    vpc::PushKeystroke('x', 0x2D);
    ShowPictureVga("P.PCX", 1);
    // Showing the picture leaves the adapter's own glyphs in place; only RestoreTextScreen brings
    // the chosen font back.
    EXPECT_EQ(MachineFont(), AdapterFont());
    vpc::SetVideoMode(vpc::kModeText);
    RestoreTextScreen();
    EXPECT_EQ(MachineFont(), FontMember(2));
}

TEST_F(TextFontTest, AMissingMemberEndsTheProgramSilently) {
    MakeArchive({{"BMCHARS1.DAT", FontMember(1)}});
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(ExitCodeOf([] { LoadTextFont(9); }), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(TextFontTest, AShortMemberOrAFailedReadIsARunTimeError) {
    // 4095 bytes followed by another member: nothing of that one is read.
    MakeArchive({{"BMCHARS1.DAT", FontMember(1, 4095)}, {"AFTER.DAT", Bytes(100, 0xEE)}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExitCodeOf([] { LoadTextFont(1); }), 100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 100: disk read error\n");
    // The 4095 bytes that do exist must not stay in the buffer either.
    EXPECT_EQ(Buffer(), Bytes(magazine::kFontBytes, 0));

    // The archive cut short after its directory was read.
    MakeArchive({{"BMCHARS1.DAT", FontMember(1)}});
    // MakeArchive has already loaded the directory, which still promises the full member, so the
    // fault appears only when reading.
    std::filesystem::resize_file("BM14.DAT", std::filesystem::file_size("BM14.DAT") - 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExitCodeOf([] { LoadTextFont(1); }), 100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 100: disk read error\n");

    // No archive at all any more.
    std::filesystem::remove("BM14.DAT");
    testing::internal::CaptureStderr();
    // The directory in memory still lists the member, so the run fails on the file with code 2
    // instead of ending silently with 0.
    EXPECT_EQ(ExitCodeOf([] { LoadTextFont(1); }), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 2: file not found\n");
}

}  // namespace
}  // namespace bm14b::test
