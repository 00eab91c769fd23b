// UTF-8, one character at a time: the one decoder of the project. A
// well-formed character is one to four bytes in its shortest form, no
// surrogate (D800h..DFFFh) and nothing beyond 10FFFFh; everything else is
// malformed. A malformed sequence is its longest start that could still
// have become a character (at least one byte): an E2 82 before an "A" is
// one malformed sequence, then the "A".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cp437 {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Strict: decodes the character at text[i] into c and moves i past it;
// false for a malformed sequence, with i moved past that sequence.
bool DecodeUtf8(std::string_view text, size_t& i, char32_t& c);

// Replacing: the character at text[i], or U+FFFD for a malformed sequence;
// i moves past either.
char32_t DecodeUtf8Replacing(std::string_view text, size_t& i);

// The characters of text, a malformed sequence counting as one.
size_t Utf8Length(std::string_view text);

// Text from outside (file names, options, manifests, sources) fit for a
// terminal: control characters (C0, DEL and the C1 ones) as U+XXXX, each
// byte of a malformed sequence as \xXX, every other character as it is.
std::string Printable(std::string_view text);

}  // namespace cp437
