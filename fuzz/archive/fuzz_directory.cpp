// The directory reader on arbitrary archive bytes: never reads outside the
// input, never fills beyond the capacity, every entry inside the file.
#include <cstdint>
#include <cstdlib>

#include "archive/directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bm14::ArchiveDirectory directory;
    if (bm14::ParseDirectory(data, size, directory) != bm14::DirectoryStatus::Ok) return 0;
    if (directory.count < 0 || directory.count > bm14::kMaxEntries) std::abort();
    for (int i = 1; i <= directory.count; ++i) {
        const bm14::ArchiveEntry& entry = directory.entries[i];
        if (entry.offset < 0 || entry.size < 0 || size_t(entry.offset) + size_t(entry.size) > size) std::abort();
        if (entry.name.length > bm14::kNameCapacity) std::abort();
        bm14::FindMember(directory, entry.name.View());
    }
    return 0;
}
