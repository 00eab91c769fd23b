// The issue's full-screen pictures (640x400 and 320x200 PCX members of the
// built BM14.DAT), for the picture benchmarks; the article pictures, of
// other sizes, are left out.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "archive/directory.h"
#include "magazine/pcx_format.h"
#include "tests/support/files.h"

namespace bm14::test {

struct IssuePicture {
    std::string member;
    Bytes pcx;
    int width = 0, height = 0;
};

inline std::vector<IssuePicture> IssuePictures() {
    std::vector<IssuePicture> pictures;
    const Bytes issue = ReadFile(std::string(BM14_BIN_DIR) + "/BM14.DAT");
    archive::ArchiveDirectory directory;
    if (archive::ParseDirectory(issue.data(), issue.size(), directory) != archive::DirectoryStatus::Ok) std::abort();
    for (int i = 1; i <= directory.count; ++i) {
        const archive::ArchiveEntry& e = directory.entries[i];
        const std::string name(e.name.View());
        if (name.size() < 5 || name.substr(name.size() - 4) != ".PCX" || e.size < 128) continue;
        Bytes pcx(issue.begin() + e.offset, issue.begin() + e.offset + e.size);
        const magazine::PcxHeader header = magazine::ReadPcxHeader(pcx.data(), pcx.size());
        const int width = int(header.xmax) + 1, height = int(header.ymax) + 1;
        if (!((width == 640 && height == 400) || (width == 320 && height == 200))) continue;
        pictures.push_back({name, std::move(pcx), width, height});
    }
    return pictures;
}

}  // namespace bm14::test
