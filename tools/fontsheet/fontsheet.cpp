/*
 * Compiles a text sheet of glyph drawings into the bytes of a font, 16 rows a glyph and one byte a
 * row. CompileFontSheet reads the file and CompileText runs a Parser over its text. Run goes line
 * by line: a header line selects the current glyph, and the pixel rows after it fill that glyph
 * until the next header. A glyph's row count is checked only when the next header or the end of
 * the text closes it. The first error stops the parse with a message giving name, line and column,
 * and the output is written only after a full success.
 */
#include "tools/fontsheet/fontsheet.h"

#include <array>
#include <fstream>
#include <sstream>

namespace fontsheet {
namespace {

constexpr std::string_view kHeader = "glyph";

// State for a single parse. It holds a view and references, so the text, the name and the error
// string must outlive it.
struct Parser {
    std::string_view text;
    const std::string& name;
    std::string& error;

    std::array<uint8_t, kFontBytes> font{};
    std::array<size_t, kGlyphCount> definedOn{};  // line of each glyph's header, 0 = not yet
    int current = -1;                             // code being read, -1 = none
    size_t rowsRead = 0;
    size_t headerLine = 0;

    // Returns false in every case, so that callers can return its result directly. Lines and
    // columns count from 1.
    bool Fail(size_t line, size_t column, const std::string& what) {
        std::ostringstream out;
        out << name << ':' << line << ':' << column << ": " << what;
        error = out.str();
        return false;
    }

    static std::string Hex(int code) {
        static const char kDigits[] = "0123456789ABCDEF";
        return {kDigits[(code >> 4) & 15], kDigits[code & 15]};
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Printable ASCII is quoted; anything else is shown as hex, so the byte C5h reads "byte C5h".
    static std::string Shown(char c) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) return std::string("'") + c + "'";
        std::ostringstream out;
        out << "byte " << std::hex << std::uppercase << static_cast<int>(byte) << 'h';
        return out.str();
    }

    // Closes the current glyph. Before the first header `current` is -1 and there is nothing to
    // check.
    bool FinishGlyph(size_t line, size_t column) {
        if (current >= 0 && rowsRead != kGlyphRows)
            return Fail(line, column,
                        "glyph " + Hex(current) + " (line " + std::to_string(headerLine) +
                            ") has " + std::to_string(rowsRead) + " rows, expected 16");
        return true;
    }

    bool Header(std::string_view line, size_t lineNo) {
        size_t pos = kHeader.size();
        // "glyph41" fails here at column 6, where the blank should be.
        if (pos >= line.size() || (line[pos] != ' ' && line[pos] != '\t'))
            return Fail(lineNo, pos + 1, "expected a space and two hex digits after 'glyph'");
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        size_t codeColumn = pos + 1;
        // Exactly two digits, then a blank or the end of the line. "glyph 041" is refused, while
        // text after a blank, as in "glyph 41 A", is ignored.
        if (pos + 2 > line.size() || HexDigit(line[pos]) < 0 || HexDigit(line[pos + 1]) < 0 ||
            (pos + 2 < line.size() && line[pos + 2] != ' ' && line[pos + 2] != '\t'))
            return Fail(lineNo, codeColumn, "expected two hex digits (00..FF) after 'glyph'");
        int code = HexDigit(line[pos]) * 16 + HexDigit(line[pos + 1]);
        // The previous glyph must be checked before `current` and `rowsRead` are overwritten
        // below.
        if (!FinishGlyph(lineNo, 1)) return false;
        if (definedOn[code] != 0)
            return Fail(lineNo, codeColumn,
                        "glyph " + Hex(code) + " defined twice (first on line " +
                            std::to_string(definedOn[code]) + ")");
        definedOn[code] = lineNo;
        current = code;
        rowsRead = 0;
        headerLine = lineNo;
        return true;
    }

    bool Row(std::string_view line, size_t lineNo) {
        // Characters are checked before anything else, because every line that is no header,
        // comment or blank lands here. A misspelt "Glyph 41" is thus reported at its first letter
        // and not as a row of the wrong length.
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i] != '#' && line[i] != '.')
                return Fail(lineNo, i + 1,
                            "unexpected " + Shown(line[i]) +
                                " (a pixel row holds '#' for ink and '.' for background)");
        if (current < 0) return Fail(lineNo, 1, "pixel row before the first 'glyph XX' line");
        // Points at the first pixel too many (column 9) or at the first one missing: a row of 6
        // gives column 7.
        if (line.size() != 8)
            return Fail(lineNo, line.size() > 8 ? 9 : line.size() + 1,
                        "pixel row has " + std::to_string(line.size()) + " pixels, expected 8");
        if (rowsRead == kGlyphRows)
            return Fail(lineNo, 1, "glyph " + Hex(current) + " has more than 16 rows");
        uint8_t bits = 0;
        // The leftmost pixel is the top bit: "#......#" becomes 80h | 01h = 81h.
        for (size_t i = 0; i < 8; ++i)
            if (line[i] == '#') bits |= static_cast<uint8_t>(0x80 >> i);
        // Row 3 of glyph 41h goes to byte 65 * 16 + 3 = 1043.
        font[static_cast<size_t>(current) * kGlyphRows + rowsRead++] = bits;
        return true;
    }

    bool Run() {
        size_t lineNo = 0;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(start, end - start);
            start = end + 1;
            ++lineNo;
            // Takes off the '\r' of CRLF files too. Leading blanks stay, so an indented line fails
            // in Row at column 1.
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
                line.remove_suffix(1);
            if (line.empty() || line.front() == ';') continue;
            bool ok = line.substr(0, kHeader.size()) == kHeader ? Header(line, lineNo)
                                                                 : Row(line, lineNo);
            if (!ok) return false;
        }
        size_t endLine = lineNo == 0 ? 1 : lineNo;
        // The last glyph has no header after it to close it.
        if (!FinishGlyph(endLine, 1)) return false;
        size_t defined = 0;
        int firstMissing = -1;
        for (size_t code = 0; code < kGlyphCount; ++code) {
            if (definedOn[code] != 0)
                ++defined;
            else if (firstMissing < 0)
                firstMissing = static_cast<int>(code);
        }
        // All 256 codes are required; the message names the lowest one missing.
        if (firstMissing >= 0)
            return Fail(endLine, 1,
                        "glyph " + Hex(firstMissing) + " missing (" + std::to_string(defined) +
                            " of 256 glyphs defined)");
        return true;
    }
};

}  // namespace

// On failure `member` keeps its earlier contents and `error` is set.
bool CompileText(std::string_view text, const std::string& name, std::vector<uint8_t>& member,
                 std::string& error) {
    Parser parser{text, name, error};
    if (!parser.Run()) return false;
    member.assign(parser.font.begin(), parser.font.end());
    return true;
}

}  // namespace fontsheet

bool CompileFontSheet(const std::string& sourcePath, std::vector<uint8_t>& member,
                      std::string& error) {
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        error = sourcePath + ": cannot open the glyph sheet";
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    // The temporary string lives until the call returns, which is as long as the parser's view of
    // it is used.
    return fontsheet::CompileText(content.str(), sourcePath, member, error);
}
