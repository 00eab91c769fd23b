// The fuzz targets' way in: a private current directory and a BM14.DAT with
// one member written there, on a fresh machine.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "platform/machine.h"
#include "tests/support/archive_file.h"

namespace bm14::fuzz {

// The platform's files live in the current directory: each input runs in a
// scratch directory of its own and returns to where the fuzzer was started,
// so that relative corpus paths keep working.
class ScratchDirectory {
public:
    ScratchDirectory() {
        static std::string scratch;
        if (scratch.empty()) {
            // In memory where the host has it: saves reach the disk with
            // fsync, which would otherwise take most of each input's time.
            char shared[] = "/dev/shm/bm14-fuzz-XXXXXX";
            char temporary[] = "/tmp/bm14-fuzz-XXXXXX";
            if (::mkdtemp(shared)) {
                scratch = shared;
            } else if (::mkdtemp(temporary)) {
                scratch = temporary;
            } else {
                std::abort();
            }
            // Memory is not cleaned up by the host's next boot or tmp reaper.
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(scratch, ignored);
            });
        }
        home_ = ::open(".", O_RDONLY | O_DIRECTORY);
        if (home_ < 0 || ::chdir(scratch.c_str()) != 0) std::abort();
    }
    ~ScratchDirectory() {
        if (::fchdir(home_) != 0) std::abort();
        ::close(home_);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

private:
    int home_ = -1;
};

inline void WriteWholeFile(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// BM14.DAT holding `data` as the one member `name`, its directory loaded.
inline void ArchiveWithMember(const std::string& name, const uint8_t* data, size_t size) {
    test::WriteArchiveFile({{name, std::vector<uint8_t>(data, data + size)}});
    archive::LoadDirectory();
}

}  // namespace bm14::fuzz
