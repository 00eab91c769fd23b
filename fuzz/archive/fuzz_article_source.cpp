// The builder's article conversion on any bytes as a UTF-8 source: what it
// accepts becomes a member the readers split into the same lines, none over
// 80 characters, and converting the extracted text again gives the same
// member; what it refuses is named by the source's line and column.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cp437/cp437.h"
#include "tools/bm14pack/pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> member;
    std::string error;
    if (!bm14pack::ConvertArticle(source, "a.txt", member, error)) {
        if (error.rfind("a.txt:", 0) != 0) std::abort();
        const long line = std::strtol(error.c_str() + 6, nullptr, 10);
        size_t lines = 1;
        for (char c : source) lines += c == '\n';
        if (line < 1 || size_t(line) > lines) std::abort();
        return 0;
    }
    size_t sourceLines = 0;
    for (size_t start = 0; start < source.size(); ++sourceLines) {
        const size_t end = source.find('\n', start);
        start = end == std::string_view::npos ? source.size() : end + 1;
    }
    // Every line as the readers take it: no stored CR inside, no LF at the
    // start that a reader would skip as part of the line end before it.
    const std::vector<std::string> lines = bm14pack::ArticleLines(member);
    if (lines.size() != sourceLines) std::abort();
    std::string text;
    for (const std::string& line : lines) {
        if (line.size() > size_t(bm14pack::kArticleLineLimit)) std::abort();
        for (char c : line) {
            if (uint8_t(c) < 0x20) std::abort();
        }
        text += cp437::ToUtf8(line) + "\n";
    }
    std::vector<uint8_t> again;
    if (!bm14pack::ConvertArticle(text, "b.txt", again, error) || again != member) std::abort();
    return 0;
}
