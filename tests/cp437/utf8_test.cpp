// The one UTF-8 decoder: what is a character, what is malformed and how far
// a malformed sequence reaches, strictly and replacing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cp437/utf8.h"

namespace {

// The code points of text as the replacing decoder reads them.
std::u32string Replaced(std::string_view text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) out += cp437::DecodeUtf8Replacing(text, i);
    return out;
}

TEST(Utf8, WellFormedCharactersOfEveryLength) {
    struct Case {
        const char* text;
        char32_t code;
    } cases[] = {
        {"A", U'A'}, {"\x7F", 0x7F}, {"\xC2\x80", 0x80}, {"\xC5\x91", U'ő'}, {"\xDF\xBF", 0x7FF},
        {"\xE0\xA0\x80", 0x800}, {"\xE2\x80\x94", U'—'}, {"\xED\x9F\xBF", 0xD7FF}, {"\xEE\x80\x80", 0xE000},
        {"\xEF\xBF\xBD", 0xFFFD}, {"\xF0\x90\x80\x80", 0x10000}, {"\xF4\x8F\xBF\xBF", 0x10FFFF},
    };
    for (const Case& c : cases) {
        const std::string_view text = c.text;
        size_t i = 0;
        char32_t code = 0;
        EXPECT_TRUE(cp437::DecodeUtf8(text, i, code)) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(i, text.size()) << c.text;
    }
    size_t i = 1;
    char32_t code = U'x';
    EXPECT_TRUE(cp437::DecodeUtf8(std::string_view("a\0b", 3), i, code));  // a NUL is a character
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(i, 2u);
}

TEST(Utf8, AMalformedSequenceReachesAsFarAsItCouldStillHaveBeenACharacter) {
    struct Case {
        const char* text;
        size_t length;  // of the malformed sequence at the start
    } cases[] = {
        {"\x80", 1},              // a continuation byte alone
        {"\xBF\xBF", 1},          // each stray continuation byte is one
        {"\xC0\xAF", 1},          // C0h and C1h only start overlong forms
        {"\xC1\xBF", 1},
        {"\xE0\x80\x80", 1},      // an overlong three-byte form
        {"\xF0\x8F\xBF\xBF", 1},  // an overlong four-byte form
        {"\xED\xA0\x80", 1},      // a surrogate
        {"\xF4\x90\x80\x80", 1},  // beyond 10FFFFh
        {"\xF5\x80", 1},          // no character starts with F5h..FFh
        {"\xFF", 1},
        {"\xC3", 1},              // cut short by the end
        {"\xE2\x82", 2},
        {"\xF0\x9F\x98", 3},
        {"\xE2\x82" "A", 2},      // cut short by the next character
        {"\xC3\xC3\xA9", 1},
    };
    for (const Case& c : cases) {
        const std::string_view text = c.text;
        size_t i = 0;
        char32_t code = U'x';
        EXPECT_FALSE(cp437::DecodeUtf8(text, i, code)) << testing::PrintToString(c.text);
        EXPECT_EQ(i, c.length) << testing::PrintToString(c.text);
        EXPECT_EQ(code, U'x') << "left as it was";
        i = 0;
        EXPECT_EQ(cp437::DecodeUtf8Replacing(text, i), cp437::kReplacementCharacter);
        EXPECT_EQ(i, c.length);
    }
}

TEST(Utf8, TheReplacingDecoderReadsOnAfterEachMalformedSequence) {
    EXPECT_EQ(Replaced("a\xE2\x82" "b\xFF\xC3\xA9\xED\xA0\x80z"), U"a\uFFFDb\uFFFD\u00E9\uFFFD\uFFFD\uFFFDz");
    EXPECT_EQ(Replaced(""), U"");
    EXPECT_EQ(cp437::Utf8Length("a\xE2\x82" "b\xFF\xC3\xA9"), 5u);
    EXPECT_EQ(cp437::Utf8Length("Bévézétő"), 8u);
    EXPECT_EQ(cp437::Utf8Length(""), 0u);
}

}  // namespace
