// The directory reader on arbitrary archive bytes: never reads outside the
// input, never fills beyond the capacity, every entry inside the file.
#include <cstdint>
#include <cstdlib>

#include "archive/directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static archive::ArchiveDirectory directory;
    if (archive::ParseDirectory(data, size, directory) != archive::DirectoryStatus::Ok) return 0;
    if (directory.count < 0 || directory.count > archive::kMaxEntries) std::abort();
    for (int i = 1; i <= directory.count; ++i) {
        const archive::ArchiveEntry& entry = directory.entries[i];
        if (entry.offset < 0 || entry.size < 0 || size_t(entry.offset) + size_t(entry.size) > size) std::abort();
        if (entry.name.length > archive::kNameCapacity) std::abort();
        archive::FindMember(directory, entry.name.View());
    }
    return 0;
}
