// The article viewer of the text-mode reader: the title row, 23 rows of
// text coloured by character, the status line with its arrow fields and the
// position fields; scrolling by keys and mouse, printing, bookmarks and the
// article's picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bm14b {

// Loads the member fileKey, shows it from startLine (low 16 bits) until the
// reader leaves, and frees it again. itemIndex names the catalogue item:
// its title on row 1, its number in bookmarks. The caller redraws its screen.
void ShowArticle(std::string_view fileKey, uint8_t itemIndex, bool printable, int32_t startLine);

// Pieces of the viewer's screen, for the article loaded in archive::Article.
void DrawViewerTitle(std::string_view title);
void DrawStatusLine(bool withPicture);
void DrawPositionFields(int16_t topLine);
void DrawTextPage(int16_t topLine);

// The text of the position fields: the line number in four columns and the
// percentage in three, each keeping its rightmost characters.
std::string LineNumberField(int16_t topLine);
std::string PercentageField(int16_t topLine, int16_t lineCount);

// The header line of a printout: the banner cut to make room for the title,
// then the title, so a title of 1..60 characters ends in column 80.
std::string PrintHeader(std::string_view title);

}  // namespace bm14b
