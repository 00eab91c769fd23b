// The member kinds that live in bm14pack itself: articles, raw bytes, pictures.
#include <cstdio>

#include "cp437/cp437.h"
#include "cp437/utf8.h"
#include "tools/bm14pack/kinds.h"
#include "tools/bm14pack/pack.h"
#include "tools/bm14pack/pcx.h"

namespace {

// ReadInputFile gives a phrase that needs a subject, so "the source " goes in front, as in "the
// source is a directory, not a regular file". The message does not start with a position, and
// BuildFromManifest therefore adds that of the manifest line.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::string problem;
    if (!bm14pack::ReadInputFile(path, bytes, problem, bm14pack::kMaxMemberBytes)) {
        error = "the source " + problem;
        return false;
    }
    return true;
}

// The shared way of both picture kinds, which differ in their limits and in the kind name used in
// the message. The colour limit is left to the PNG loader and the size is checked here; `member`
// is assigned only after both have passed.
bool CompilePcx(const std::string& sourcePath, int maxColours, int maxWidth, int maxHeight, const char* kind,
                std::vector<uint8_t>& member, std::string& error) {
    bm14pack::IndexedImage image;
    if (!bm14pack::LoadIndexedPng(sourcePath, maxColours, image, error)) return false;
    if (image.width > maxWidth || image.height > maxHeight) {
        error = "picture is " + std::to_string(image.width) + "x" + std::to_string(image.height) + " pixels; a " +
                kind + " member is at most " + std::to_string(maxWidth) + "x" + std::to_string(maxHeight);
        return false;
    }
    member = bm14pack::EncodePcx(image);
    return true;
}

}  // namespace

// Hands on sourcePath as the name for messages. They then start with "FILE:LINE:COLUMN:", the form
// by which BuildFromManifest knows that an error already has its position.
bool CompileArticle(const std::string& sourcePath, std::vector<uint8_t>& member, std::string& error) {
    std::vector<uint8_t> text;
    if (!ReadFile(sourcePath, text, error)) return false;
    return bm14pack::ConvertArticle(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                                    sourcePath, member, error);
}

bool CompileRaw(const std::string& sourcePath, std::vector<uint8_t>& member, std::string& error) {
    return ReadFile(sourcePath, member, error);
}

bool CompilePicture(const std::string& sourcePath, std::vector<uint8_t>& member, std::string& error) {
    return CompilePcx(sourcePath, 256, bm14pack::kPictureMaxWidth, bm14pack::kPictureMaxHeight, "pcx", member, error);
}

bool CompileInlinePicture(const std::string& sourcePath, std::vector<uint8_t>& member, std::string& error) {
    return CompilePcx(sourcePath, bm14pack::kInlineColours, bm14pack::kInlineMaxWidth, bm14pack::kInlineMaxHeight,
                      "pcx-inline", member, error);
}

// The table is built at the first call and lives until the program ends, so pointers into it stay
// good. Its order is also the order in which ParseManifest lists the known kinds in a message.
const std::vector<MemberKind>& MemberKinds() {
    static const std::vector<MemberKind> kinds = {
        {"text", CompileArticle},        {"raw", CompileRaw},         {"pcx", CompilePicture},
        {"pcx-inline", CompileInlinePicture}, {"font", CompileFontSheet}, {"artwork", CompileArtwork},
    };
    return kinds;
}

// The name has to match exactly, upper and lower case included. An unknown name gives null, which
// ParseManifest turns into an error.
const MemberKind* FindKind(std::string_view name) {
    for (const MemberKind& kind : MemberKinds()) {
        if (kind.name == name) return &kind;
    }
    return nullptr;
}

namespace bm14pack {

// Stores a line back to front, each byte replaced through the table: "AB" becomes the table's
// value for 'B', then the one for 'A'. ArticleLines undoes both steps. The index is cast to
// uint8_t because a plain char above 0x7F may be negative.
void AppendScrambledLine(std::string_view plain, std::vector<uint8_t>& out) {
    for (size_t i = plain.size(); i > 0; --i) out.push_back(archive::ScrambleTable[uint8_t(plain[i - 1])]);
}

// Checks and converts line by line and stops at the first fault, so after a failure `member` holds
// the lines before it and must not be used.
bool ConvertArticle(std::string_view utf8, const std::string& sourceName, std::vector<uint8_t>& member,
                    std::string& error) {
    member.clear();
    // Returns false so that a check can set the message and leave in one statement.
    auto fail = [&](int line, int column, const std::string& what) {
        error = sourceName + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what;
        return false;
    };
    int lineNumber = 0;
    size_t start = 0;
    std::string bytes;
    // A final line break does not start another line: "A\nB\n" and "A\nB" both give two lines. An
    // empty source gives an empty member.
    while (start < utf8.size()) {
        size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos) end = utf8.size();
        std::string_view line = utf8.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF sources

        size_t bad = 0;
        if (!cp437::FromUtf8(line, bytes, &bad)) {
            const int column = 1 + int(cp437::Utf8Length(line.substr(0, bad)));
            // Name the character when it is valid UTF-8, else say so.
            size_t end = bad;
            char32_t code = 0;
            if (!cp437::DecodeUtf8(line, end, code)) return fail(lineNumber, column, "invalid UTF-8");
            std::string_view character = line.substr(bad, end - bad);
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", unsigned(code));
            return fail(lineNumber, column,
                        "\"" + std::string(character) + "\" (" + hex + ") is not in code page 437");
        }
        // One code page byte per character: byte i is column i + 1.
        for (size_t i = 0; i < bytes.size(); ++i) {
            uint8_t b = uint8_t(bytes[i]);
            // Tested on the converted bytes. The '\r' of a CR LF source is already gone by now, so
            // one found here stands inside the line.
            if (b < 0x20) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "U+%04X", unsigned(b));
                return fail(lineNumber, int(i) + 1,
                            std::string("control character ") + hex + " in an article line" +
                                (b == '\t' ? " (a tab; the readers show it as a circle, use spaces)" : "") +
                                (b == '\r' ? " (a carriage return inside the line)" : ""));
            }
        }
        // The length counts characters, not UTF-8 bytes, since `bytes` holds one byte for each.
        // The column reported is that of the first character too many.
        if (bytes.size() > size_t(kArticleLineLimit)) {
            return fail(lineNumber, kArticleLineLimit + 1,
                        "line longer than " + std::to_string(kArticleLineLimit) + " characters (" +
                            std::to_string(bytes.size()) + ")");
        }
        if (lineNumber > kArticleMaxLines) {
            return fail(lineNumber, 1, "more than " + std::to_string(kArticleMaxLines) + " lines");
        }
        // The line end is added after the reversed text and is itself not scrambled, so the member
        // can be split into lines before it is decoded. The last line gets its CR LF even when the
        // source has none.
        AppendScrambledLine(bytes, member);
        member.push_back(13);
        member.push_back(10);
    }
    return true;
}

}  // namespace bm14pack
