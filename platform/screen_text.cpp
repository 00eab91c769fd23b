// The screen's text (vpc.h): read from the text screen's cells, or as the
// program told it in a graphics mode; and the copy that Ctrl+Shift+C makes.
#include <string>

#include "cp437/cp437.h"
#include "platform/machine.h"

namespace vpc {

namespace {

// Zero bytes become spaces before the trim, so a row that ends in empty cells is cut just like one
// that ends in spaces. Leading spaces stay. A blank row comes out as an empty string, which
// TextToCopy counts on to drop blank rows at the bottom.
std::string TrimmedUtf8(std::string cp437) {
    for (char& c : cp437) {
        if (c == 0) c = ' ';  // an empty cell
    }
    while (!cp437.empty() && cp437.back() == ' ') cp437.pop_back();
    return cp437::ToUtf8(cp437);
}

const char* RoleName(TextRole role) {
    switch (role) {
    case TextRole::Heading: return "heading";
    case TextRole::Item: return "item";
    case TextRole::CurrentItem: return "current";
    case TextRole::Line: return "line";
    case TextRole::Status: return "status";
    }
    return "line";
}

}  // namespace

// Drops only the told lines; the text given to SetCopyText stays in force.
void BeginScreenText() {
    ScreenTextState& s = TheMachine().screenText;
    s.told.clear();
    ++s.generation;
}

void AddScreenText(TextRole role, std::string_view cp437) {
    ScreenTextState& s = TheMachine().screenText;
    s.told.push_back({role, std::string(cp437)});
    ++s.generation;
}

void SetCopyText(std::string_view cp437) {
    ScreenTextState& s = TheMachine().screenText;
    // Setting the same text again leaves generation alone, so the counter moves only when the text
    // differs.
    if (s.copyText == cp437) return;
    s.copyText = std::string(cp437);
    ++s.generation;
}

std::vector<ScreenTextLine> CurrentScreenText() {
    const Machine& m = TheMachine();
    std::vector<ScreenTextLine> lines;
    if (m.video.biosMode == kModeText) {
        for (int row = 0; row < 25; ++row) {
            std::string cells(80, ' ');
            // Each cell takes two bytes and the character is the first, so row 1, column 2 reads
            // index (80 + 2) * 2 = 164.
            for (int column = 0; column < 80; ++column) cells[size_t(column)] = char(m.video.textColour[(row * 80 + column) * 2]);
            lines.push_back({TextRole::Line, TrimmedUtf8(cells)});
        }
        return lines;
    }
    for (const ScreenTextState::Entry& e : m.screenText.told) lines.push_back({e.role, TrimmedUtf8(e.cp437)});
    return lines;
}

std::string ScreenTextListing() {
    std::string out;
    for (const ScreenTextLine& line : CurrentScreenText()) {
        out += RoleName(line.role);
        out += '\t';
        out += line.utf8;
        out += '\n';
    }
    return out;
}

std::string TextToCopy() {
    const ScreenTextState& s = TheMachine().screenText;
    std::string out;
    if (!s.copyText.empty()) {
        size_t start = 0;
        // The <= lets a final empty piece through: "a\n" gives "a" and then an empty line, while
        // "a" stops after one because start is then 2, past the size of 1.
        while (start <= s.copyText.size()) {
            size_t end = s.copyText.find('\n', start);
            if (end == std::string::npos) end = s.copyText.size();
            out += TrimmedUtf8(s.copyText.substr(start, end - start));
            out += '\n';
            start = end + 1;
        }
        return out;
    }
    // Only blank lines at the end go; those between lines of text are kept. A wholly blank screen
    // gives an empty string.
    std::vector<ScreenTextLine> lines = CurrentScreenText();
    while (!lines.empty() && lines.back().utf8.empty()) lines.pop_back();
    for (const ScreenTextLine& line : lines) out += line.utf8 + "\n";
    return out;
}

void CopyToClipboard() {
    ScreenTextState& s = TheMachine().screenText;
    s.clipboard = TextToCopy();
    ++s.copies;
    // The state already holds the text here, so the copy can be read back from it even when there
    // is no backend.
    if (Backend* backend = CurrentBackend()) backend->Copy(s.clipboard);
}

}  // namespace vpc
