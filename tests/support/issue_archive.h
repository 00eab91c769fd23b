// The issue archive for the runs of the built programs, shared by the tests
// and the benchmarks, and small file helpers.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace bm14::test {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a shell command line; its exit status, or -1.
inline int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// ---------------------------------------------------------------- the archive

// The issue archive with the interface artwork. The normal build's BM14.DAT
// is used when it holds BMTHINGS.DAT; otherwise one is built once from the
// issue's manifest with the artwork member added.
inline const fs::path& IssueArchive() {
    // The folder of an archive built here goes when the test program ends.
    struct Folder {
        fs::path path = fs::temp_directory_path() / ("bm14-issue-" + std::to_string(::getpid()));
        ~Folder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    static Folder folder;
    static const fs::path archive = [] {
        const fs::path built = fs::path(BM14_BIN_DIR) / "BM14.DAT";
        const fs::path pack = fs::path(BM14_BIN_DIR) / "bm14pack";
        const fs::path dir = folder.path;
        fs::create_directories(dir);
        const fs::path listing = dir / "list.txt";
        Shell(Quote(pack) + " list " + Quote(built) + " > " + Quote(listing) + " 2>/dev/null");
        if (ReadText(listing).find("BMTHINGS.DAT") != std::string::npos) return built;

        const fs::path issue = fs::path(BM14_SOURCE_DIR) / "issue";
        for (const char* sub : {"articles", "pictures", "fonts", "artwork"}) {
            std::error_code ignored;
            fs::create_directory_symlink(issue / sub, dir / sub, ignored);
        }
        std::string manifest = ReadText(issue / "manifest.txt");
        manifest += "\nBMTHINGS.DAT artwork artwork/bmthings.txt\n";
        std::ofstream(dir / "manifest.txt") << manifest;
        const fs::path own = dir / "BM14.DAT";
        Shell("cd " + Quote(dir) + " && " + Quote(pack) + " build manifest.txt -o " + Quote(own) + " > /dev/null");
        return own;
    }();
    return archive;
}

// Builds `out` from the issue with the named article members holding these
// texts instead (UTF-8, one line per "\n"), in the scratch folder `build`.
// true when bm14pack built it.
inline bool BuildArchiveWithArticles(const fs::path& build, const fs::path& out,
                                     const std::map<std::string, std::string>& texts) {
    fs::remove_all(build);
    fs::create_directories(build);
    const fs::path issue = fs::path(BM14_SOURCE_DIR) / "issue";
    for (const char* sub : {"articles", "pictures", "fonts", "artwork"}) {
        fs::create_directory_symlink(issue / sub, build / sub);
    }
    std::istringstream manifest(ReadText(issue / "manifest.txt"));
    std::ofstream list(build / "manifest.txt");
    for (std::string line; std::getline(manifest, line);) {
        const std::string name = line.substr(0, line.find(' '));
        const auto replaced = texts.find(name);
        if (replaced == texts.end()) {
            list << line << "\n";
            continue;
        }
        std::ofstream(build / (name + ".txt"), std::ios::binary) << replaced->second;
        list << name << " text " << name << ".txt\n";
    }
    list.close();
    fs::remove(out);
    return Shell("cd " + Quote(build) + " && " + Quote(fs::path(BM14_BIN_DIR) / "bm14pack") + " build manifest.txt -o " +
                 Quote(out) + " > /dev/null") == 0;
}

}  // namespace bm14::test
