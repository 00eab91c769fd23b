#include "archive/article.h"

#include <type_traits>

#include "archive/allocate.h"
#include "archive/archive.h"
#include "archive/line_splitter.h"
#include "archive/member_stream.h"
#include "cp437/cp437.h"
#include "platform/vpc.h"

namespace archive {

ArticleText Article;

namespace {

// Line n's node at n, filled as the lines are loaded; the nodes stay the
// list the article is made of.
TextLine* LineIndex[kMaxArticleLines + 1];

TextLine* NewNode(NodeAllocation allocation) {
    void* block;
    if (allocation == NodeAllocation::Guarded) {
        block = AllocateOrQuit(uint16_t(sizeof(TextLine)));
    } else {
        // No guard of its own, but running out ends the program as the
        // guarded allocation does, with its message, not with a run-time error.
        block = vpc::HeapAllocate(uint32_t(sizeof(TextLine)));
        if (!block) {
            vpc::SetVideoMode(vpc::kModeText);
            vpc::ConsoleWriteLine(kOutOfMemoryMessage);
            vpc::Halt(0);
        }
    }
    // TextLine is an implicit-lifetime type, so the heap block already holds
    // one; only what is read before the line is filled in is set. Zeroing all
    // 88 bytes of each of tens of thousands of nodes was a tenth of the load.
    static_assert(std::is_trivially_copyable_v<TextLine> && std::is_trivially_destructible_v<TextLine>);
    auto* node = static_cast<TextLine*>(block);
    node->text.length = 0;
    node->next = nullptr;
    return node;
}

void DeleteNode(TextLine* node) {
    node->~TextLine();
    vpc::HeapFree(node, uint32_t(sizeof(TextLine)));
}

}  // namespace

void LoadArticleText(std::string_view name, const ArticleLoading& loading) {
    FreeArticleText();
    TextLine* filling = NewNode(loading.allocation);
    TextLine* previous = nullptr;
    Article.first = filling;
    Article.lineCount = 1;

    // bm14 goes through its guarded open; bm14b ends without touching the screen.
    MemberStream member;
    member.Open(name,
                loading.allocation == NodeAllocation::Guarded ? MissingMember::TextModeThenEnd : MissingMember::End,
                ReadFailure::EndsMember);
    int32_t chunk = loading.chunkSize;
    if (chunk < 1 || chunk > kMaxChunkSize) chunk = kMaxChunkSize;

    static uint8_t block[kMaxChunkSize];
    LineSplitter splitter;
    bool full = false;
    auto complete = [&](const uint8_t* bytes, int length) {
        if (full) return;
        Descramble(bytes, size_t(length), filling->text);
        LineIndex[Article.lineCount] = filling;
        if (Article.lineCount == kMaxArticleLines) {
            full = true;  // this was the last line that fits; no spare node follows
            previous = filling;
            filling = nullptr;
            return;
        }
        TextLine* next = NewNode(loading.allocation);
        filling->next = next;
        previous = filling;
        filling = next;
        ++Article.lineCount;
    };

    while (!full) {
        const int32_t got = member.Read(block, chunk);  // a failed read ends the member where it stands
        if (got <= 0) break;
        splitter.Feed(block, size_t(got), complete);
    }
    splitter.Finish(complete);
    member.Close();

    // The node being filled is the empty one after the last line.
    if (filling) {
        if (previous) {
            previous->next = nullptr;
        } else {
            Article.first = nullptr;
        }
        DeleteNode(filling);
        --Article.lineCount;
    }
}

void FreeArticleText() {
    TextLine* node = Article.first;
    while (node) {
        TextLine* next = node->next;
        DeleteNode(node);
        node = next;
    }
    Article = ArticleText{};
}

const TextLine* ArticleLine(int n) { return n >= 1 && n <= Article.lineCount ? LineIndex[n] : nullptr; }

void ArticleLines(int first, int count, const TextLine** out) {
    for (int i = 0; i < count; ++i) out[i] = ArticleLine(first + i);
}

namespace {

bool Holds(std::string_view line, const std::string& folded) {
    if (folded.size() > line.size()) return false;
    for (size_t at = 0; at + folded.size() <= line.size(); ++at) {
        size_t i = 0;
        while (i < folded.size() && cp437::SearchFold(uint8_t(line[at + i])) == uint8_t(folded[i])) ++i;
        if (i == folded.size()) return true;
    }
    return false;
}

}  // namespace

int FindArticleLine(std::string_view needle, int after) {
    const int count = Article.lineCount;
    if (needle.empty() || count <= 0) return 0;
    std::string folded(needle);
    for (char& c : folded) c = char(cp437::SearchFold(uint8_t(c)));
    if (after < 0 || after > count) after = 0;
    for (int step = 1; step <= count; ++step) {
        const int n = (after + step - 1) % count + 1;
        if (Holds(ArticleLine(n)->text.View(), folded)) return n;
    }
    return 0;
}

std::string ArticleAsText() {
    std::string text;
    for (const TextLine* line = Article.first; line; line = line->next) {
        if (line != Article.first) text += '\n';
        text += line->text.View();
    }
    return text;
}

}  // namespace archive
