// The article loader on arbitrary member bytes, read from a real archive file
// through the platform's file services. The first input byte picks the block
// size and the reader's allocation.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "archive/archive.h"
#include "archive/article.h"
#include "platform/machine.h"
#include "tests/support/archive_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "bm14-fuzz-article-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    std::filesystem::current_path(pattern);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int32_t chunks[] = {4096, 8096, 1, 2, 3, 5, 16, 255};
    archive::ArticleLoading loading{chunks[data[0] & 7],
                                 (data[0] & 8) ? archive::NodeAllocation::Heap : archive::NodeAllocation::Guarded};
    bm14::test::WriteArchiveFile({{"CIKK.DAT", std::vector<uint8_t>(data + 1, data + size)}});
    vpc::ResetMachine();
    archive::LoadDirectory();
    archive::LoadArticleText("CIKK.DAT", loading);
    int nodes = 0;
    for (archive::TextLine* line = archive::Article.first; line; line = line->next) {
        if (line->text.length > 80) std::abort();
        ++nodes;
    }
    if (nodes != archive::Article.lineCount) std::abort();
    archive::FreeArticleText();
    if (vpc::TheMachine().runtime.heapUsed != 0) std::abort();
    return 0;
}
