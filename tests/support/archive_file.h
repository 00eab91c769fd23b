// Archives made on the fly for the tests, fuzz targets and benchmarks, written
// by the archive's own encoder (the one bm14pack writes with).
#pragma once

#include <filesystem>
#include <vector>

#include "archive/directory.h"
#include "tests/support/files.h"

namespace bm14::test {

// BM14.DAT (or `path`) holding the members in order.
inline void WriteArchiveFile(const std::vector<archive::ArchiveMember>& members,
                             const std::filesystem::path& path = archive::ArchiveFileName) {
    WriteFile(path, archive::EncodeArchive(members));
}

}  // namespace bm14::test
