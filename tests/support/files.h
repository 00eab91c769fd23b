// Whole files as bytes, and a scratch directory to run in.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bm14::test {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A new empty directory /tmp/<prefix>-XXXXXX; an empty path when none can
// be made. The caller removes it.
inline std::filesystem::path NewScratchPath(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

// A new scratch directory made the current one; Leave goes back to the
// directory it was entered from and removes it.
struct ScratchDirectory {
    std::filesystem::path previous, path;

    bool Enter(const std::string& prefix) {
        previous = std::filesystem::current_path();
        path = NewScratchPath(prefix);
        if (path.empty()) return false;
        std::filesystem::current_path(path);
        return true;
    }
    void Leave() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }
};

}  // namespace bm14::test
