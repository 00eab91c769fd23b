// bm14pack contents and export on any archive: the first byte picks a member
// of the issue, the rest is its content (an article, a picture of any
// header), then the tree, its JSON and the whole web edition are made from
// it. A member that cannot be read is left out, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/directory.h"
#include "magazine/catalogue.h"
#include "tools/bm14pack/contents.h"
#include "tools/bm14pack/edition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::vector<magazine::IssueMember> members = magazine::IssueMembers();
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("fuzz-edition-" + std::to_string(::getpid()))).string();
    const magazine::IssueMember& member = members[data[0] % members.size()];
    bm14pack::LoadedArchive archive;
    archive.bytes = archive::EncodeArchive({{member.name, {data + 1, data + size}}});
    archive.status = archive::ParseDirectory(archive.bytes.data(), archive.bytes.size(), archive.directory);
    if (archive.status != archive::DirectoryStatus::Ok) std::abort();  // EncodeArchive always makes a good one
    const bm14pack::Contents contents = bm14pack::ReadContents(archive);
    bm14pack::ContentsText(contents);
    bm14pack::ContentsJson(contents);
    std::string error;
    bm14pack::ExportEdition(archive, folder, error);
    return 0;
}
