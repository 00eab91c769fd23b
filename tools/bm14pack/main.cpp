// bm14pack: builds the issue archive BM14.DAT from a manifest, and lists,
// extracts from and checks archives.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "magazine/catalogue.h"
#include "cp437/cp437.h"
#include "tools/bm14pack/pack.h"

namespace {

constexpr const char* kUsage =
    "usage: bm14pack build MANIFEST -o ARCHIVE\n"
    "       bm14pack list ARCHIVE\n"
    "       bm14pack extract ARCHIVE NAME [-o FILE] [--cp437] [--text | --raw]\n"
    "       bm14pack check ARCHIVE\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int Build(const std::vector<std::string>& args) {
    std::string manifest, output;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            output = args[++i];
        } else if (manifest.empty() && args[i][0] != '-') {
            manifest = args[i];
        } else {
            return Usage();
        }
    }
    if (manifest.empty() || output.empty()) return Usage();
    std::vector<uint8_t> archive;
    std::vector<std::string> errors;
    if (!bm14pack::BuildFromManifest(manifest, archive, errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", bm14pack::Printable(e).c_str());
        std::fprintf(stderr, "bm14pack: %zu error%s, no archive written\n", errors.size(), errors.size() == 1 ? "" : "s");
        return 1;
    }
    std::string error;
    if (!bm14pack::ReplaceFile(output, archive, error)) {
        std::fprintf(stderr, "bm14pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int List(const std::vector<std::string>& args) {
    if (args.size() != 1) return Usage();
    bm14pack::LoadedArchive archive;
    std::string error;
    if (!bm14pack::LoadArchiveFile(args[0], archive, error)) {
        std::fprintf(stderr, "%s\n", bm14pack::Printable(error).c_str());
        return 1;
    }
    std::printf("%5s  %-12s  %10s  %10s\n", "index", "name", "offset", "size");
    for (int i = 1; i <= archive.directory.count; ++i) {
        const uint8_t* record = archive.bytes.data() + bm14::kHeaderSize + size_t(i - 1) * bm14::kEntrySize;
        bm14::StoredEntry stored = bm14::DecodeEntry(record);  // the values as stored
        std::string name = cp437::ToUtf8(archive.directory.entries[i].name.View(), true);
        std::printf("%5d  %-12s  %10d  %10d\n", i, name.c_str(), stored.offset, stored.size);
    }
    return 0;
}

int Extract(const std::vector<std::string>& args) {
    std::string path, name, output;
    bool literal = false;
    int mode = 0;  // 0 by the catalogue, 1 text, 2 raw
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            output = args[++i];
        } else if (args[i] == "--cp437") {
            literal = true;
        } else if (args[i] == "--text") {
            mode = 1;
        } else if (args[i] == "--raw") {
            mode = 2;
        } else if (path.empty()) {
            path = args[i];
        } else if (name.empty()) {
            name = args[i];
        } else {
            return Usage();
        }
    }
    if (path.empty() || name.empty()) return Usage();
    bm14pack::LoadedArchive archive;
    std::string error;
    if (!bm14pack::LoadArchiveFile(path, archive, error)) {
        std::fprintf(stderr, "%s\n", bm14pack::Printable(error).c_str());
        return 1;
    }
    uint16_t index = bm14::FindMember(archive.directory, name);
    if (index == 0) {
        std::fprintf(stderr, "%s: no member %s\n", bm14pack::Printable(path).c_str(),
                     bm14pack::Quoted(name).c_str());
        return 1;
    }
    std::vector<uint8_t> member = archive.Member(index);
    bool article = mode == 1;
    if (mode == 0) {
        for (const bm14::IssueMember& m : bm14::IssueMembers()) {
            if (m.name == name && m.use == bm14::MemberUse::Article) article = true;
        }
    }
    if (article) {
        std::string text;
        for (const std::string& line : bm14pack::ArticleLines(member)) {
            text += cp437::ToUtf8(line, literal);
            text += '\n';
        }
        member.assign(text.begin(), text.end());
    }
    if (output.empty()) {
        std::fwrite(member.data(), 1, member.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!bm14pack::WriteWholeFile(output, member)) {
        std::fprintf(stderr, "%s: cannot write\n", bm14pack::Printable(output).c_str());
        return 1;
    }
    return 0;
}

int Check(const std::vector<std::string>& args) {
    if (args.size() != 1) return Usage();
    std::vector<uint8_t> bytes;
    if (!bm14pack::ReadWholeFile(args[0], bytes)) {
        std::fprintf(stderr, "%s: cannot read the archive\n", bm14pack::Printable(args[0]).c_str());
        return 1;
    }
    std::vector<std::string> problems = bm14pack::CheckArchive(bytes);
    const std::string shown = bm14pack::Printable(args[0]);
    for (const std::string& p : problems) std::printf("%s: %s\n", shown.c_str(), bm14pack::Printable(p).c_str());
    if (!problems.empty()) {
        std::printf("%s: %zu problem%s\n", shown.c_str(), problems.size(), problems.size() == 1 ? "" : "s");
        return 1;
    }
    std::printf("%s: good, every member the readers name is there\n", shown.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "build") return Build(args);
    if (command == "list") return List(args);
    if (command == "extract") return Extract(args);
    if (command == "check") return Check(args);
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return Usage();
}
