// The file-reading yardstick of the picture benchmarks: a member of the open
// archive read as the programs read it (one seek, then reads of 4,096-byte
// blocks), before a plain loop decodes it.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace bm14::test {

// `size` bytes at `offset` of `fd` into `into`; false when the file is short.
inline bool ReadInBlocks(int fd, int64_t offset, size_t size, uint8_t* into) {
    if (::lseek(fd, off_t(offset), SEEK_SET) != off_t(offset)) return false;
    for (size_t done = 0; done < size;) {
        const size_t want = size - done < 4096 ? size - done : 4096;
        const ssize_t got = ::read(fd, into + done, want);
        if (got <= 0) return false;
        done += size_t(got);
    }
    return true;
}

}  // namespace bm14::test
