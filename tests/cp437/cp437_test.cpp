// Code page 437 as the issue writes Hungarian, both ways.
#include <gtest/gtest.h>

#include <string>

#include "cp437/cp437.h"

namespace {

TEST(Cp437, HungarianLettersTheCodePageLacksGoToTheirStandIns) {
    struct Case {
        char32_t letter;
        uint8_t byte;
        char32_t reading;  // of the byte again
    } cases[] = {{U'ő', 0x93, U'ő'}, {U'ű', 0x96, U'ű'}, {U'Ő', 0x99, U'Ö'}, {U'Ű', 0x9A, U'Ü'},
                 {U'Á', 0x8F, U'Á'}, {U'Í', 0x8D, U'Í'}, {U'Ó', 0x95, U'Ó'}, {U'Ú', 0x97, U'Ú'},
                 {U'é', 0x82, U'é'}};
    for (const Case& c : cases) {
        EXPECT_EQ(cp437::FromUnicode(c.letter), c.byte) << uint32_t(c.letter);
        EXPECT_EQ(cp437::HungarianReading(c.byte), c.reading) << uint32_t(c.letter);
    }
    EXPECT_EQ(cp437::FromUnicode(U'\n'), 0x0A);  // control characters are themselves
    EXPECT_EQ(cp437::Glyph(0x93), U'ô');  // the code page's own reading
    EXPECT_EQ(cp437::FromUnicode(U'€'), std::nullopt);
}

TEST(Cp437, WholeStringsAndWhereTheyGoWrong) {
    std::string bytes;
    EXPECT_TRUE(cp437::FromUtf8("Bévézétő", bytes));
    EXPECT_EQ(bytes, "B\x82v\x82z\x82t\x93");
    EXPECT_EQ(cp437::ToUtf8(bytes), "Bévézétő");
    EXPECT_EQ(cp437::ToUtf8(bytes, true), "Bévézétô");
    struct Case {
        const char* utf8;
        size_t badOffset;
    } cases[] = {
        {"ab\xFF", 2},            // malformed
        {"é\xE2\x82", 2},         // cut short
        {"né€z", 3},              // not in the code page
        {"\xC0\x80", 0},          // an overlong NUL is no NUL
        {"a\xED\xA0\x80", 1},     // a surrogate
    };
    for (const Case& c : cases) {
        size_t bad = 99;
        EXPECT_FALSE(cp437::FromUtf8(c.utf8, bytes, &bad)) << c.utf8;
        EXPECT_EQ(bad, c.badOffset) << testing::PrintToString(c.utf8);
    }
}

}  // namespace
