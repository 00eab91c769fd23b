// Loading an article member into a list of plain lines, for both readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/directory.h"
#include "archive/line_splitter.h"  // kMaxArticleLines

namespace archive {

// Each node is one block of sizeof(TextLine) bytes: 80 characters, their
// length and the link, which on this platform is 8 bytes, so a node is more
// than 85 bytes.
struct TextLine {
    FixedString<kPlainLineCapacity> text;  // the plain line, at most 80 characters
    TextLine* next = nullptr;
};

// The article currently loaded (at most one): lineCount nodes from first.
struct ArticleText {
    TextLine* first = nullptr;
    int16_t lineCount = 0;
};
extern ArticleText Article;

enum class NodeAllocation {
    Guarded,  // AllocateOrQuit; a missing member goes through OpenMember (bm14)
    Heap,     // the plain heap, no largest-block test; out of heap ends the
              // program like AllocateOrQuit, a missing member ends it
              // without touching the screen (bm14b)
};

struct ArticleLoading {
    int32_t chunkSize;  // block size of the reads, 1..kMaxChunkSize
    NodeAllocation allocation;
};
inline constexpr int32_t kMaxChunkSize = 8096;
inline constexpr ArticleLoading GraphicalReaderLoading{4096, NodeAllocation::Guarded};
inline constexpr ArticleLoading TextReaderLoading{8096, NodeAllocation::Heap};

// Fills Article from the member `name` (an article loaded before is released
// first). A member of size 0 gives no lines.
void LoadArticleText(std::string_view name, const ArticleLoading& loading = GraphicalReaderLoading);

// Releases every node of Article; Article is empty afterwards.
void FreeArticleText();

// The node of line n of Article (1..lineCount), nullptr for any other n; in
// constant time, so a redraw deep in a long article costs what one at its
// start costs.
const TextLine* ArticleLine(int n);
// ArticleLine of first, first + 1, ... first + count - 1 into out: a page's
// lines in one call.
void ArticleLines(int first, int count, const TextLine** out);

// The first line after line `after` that holds `needle` (code page 437),
// compared case- and accent-insensitively (cp437::SearchFold); past the last
// line it goes on from line 1, and line `after` itself is tried last. 0 when
// no line holds it, or for an empty needle.
int FindArticleLine(std::string_view needle, int after);

// Every line of Article, joined by '\n' (what a copy of the article takes).
std::string ArticleAsText();

}  // namespace archive
