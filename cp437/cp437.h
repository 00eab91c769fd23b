// Code page 437 <-> Unicode, as the magazine writes Hungarian: the code page
// has no ő/ű, so the magazine stores them as ô (93h) and û (96h), and Ő/Ű as
// Ö/Ü. It also lacks the capitals Á, Í, Ó, Ú, which the magazine types as
// Å (8Fh), ì (8Dh), ò (95h) and ù (97h) ("Ådéésdécskova", "ìgy", "ùj").
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp437 {

// The code page's own reading of a byte (0x01 is ☺, 0x7F is ⌂, 0x00 is U+0000).
char32_t Glyph(uint8_t byte);

// The magazine's reading: like Glyph, but ô reads as ő, û as ű, and
// Å, ì, ò, ù as Á, Í, Ó, Ú (Hungarian has none of the four).
char32_t HungarianReading(uint8_t byte);

// Unicode to a byte. ő → ô, ű → û, Ő → Ö, Ű → Ü, Á → Å, Í → ì, Ó → ò,
// Ú → ù; control characters 0..31 map to themselves.
// std::nullopt when the code page has no such character.
std::optional<uint8_t> FromUnicode(char32_t c);

// A byte as a find compares it: letters lower case without their accents
// (Ő, ő, Ó, ö all become o), anything else as it is.
uint8_t SearchFold(uint8_t byte);

// Whole strings. ToUtf8 uses the Hungarian reading unless literal is set.
std::string ToUtf8(std::string_view bytes, bool literal = false);

// Decodes UTF-8 (strictly, utf8.h) and maps every character; on failure
// returns false and sets badOffset to the byte offset (in the UTF-8 input) of
// the first malformed sequence or character the code page lacks.
bool FromUtf8(std::string_view utf8, std::string& out, size_t* badOffset = nullptr);

// Appends the UTF-8 encoding of c.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace cp437
