// bm14pack: builds the issue archive BM14.DAT from a manifest, and lists,
// extracts from and checks archives.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "magazine/catalogue.h"
#include "cp437/cp437.h"
#include "tools/bm14pack/command_line.h"
#include "tools/bm14pack/contents.h"
#include "tools/bm14pack/edition.h"
#include "tools/bm14pack/pack.h"
#include "tools/bm14pack/version.h"

namespace {

// Shared by two ways out: Usage prints it to standard error after a wrong command line, and --help
// prints it to standard output with kHelp after it. A new command needs its line here as well as
// in kHelp.
constexpr const char* kUsage =
    "Usage: bm14pack build MANIFEST -o ARCHIVE\n"
    "  or:  bm14pack list ARCHIVE\n"
    "  or:  bm14pack extract ARCHIVE NAME [-o FILE] [--cp437] [--text | --raw]\n"
    "  or:  bm14pack check ARCHIVE\n"
    "  or:  bm14pack contents ARCHIVE [--json]\n"
    "  or:  bm14pack export ARCHIVE FOLDER\n";

// Follows kUsage directly in the --help output, so it does not repeat the usage lines. The exit
// statuses promised at its end are the numbers the command functions below return, and main hands
// them on unchanged.
constexpr const char* kHelp =
    "Builds the issue archive BM14.DAT of Brindlemoor 14 from a manifest, and\n"
    "lists, extracts from and checks archives.\n"
    "\n"
    "Commands:\n"
    "  build MANIFEST -o ARCHIVE  build the archive from MANIFEST (its sources are\n"
    "                             named relative to its folder); on an error\n"
    "                             nothing is written\n"
    "  list ARCHIVE               list the members: index, name, offset and size\n"
    "                             as stored\n"
    "  extract ARCHIVE NAME       write member NAME to standard output, or to FILE\n"
    "                             with -o; an article comes out as UTF-8 text\n"
    "                             (on a terminal its control characters shown as\n"
    "                             U+00XX), other members as their bytes (which go\n"
    "                             to a terminal only with -o)\n"
    "  check ARCHIVE              check the archive's structure and that every\n"
    "                             member the readers name is there\n"
    "  contents ARCHIVE           print the issue's table of contents as a tree:\n"
    "                             menus, items, kinds, titles, authors, members\n"
    "                             (with an article's lines), pictures; --json\n"
    "                             prints it as JSON\n"
    "  export ARCHIVE FOLDER      write the issue as a static web site into\n"
    "                             FOLDER: a page per article and picture, an\n"
    "                             index, a search page\n"
    "\n"
    "Options:\n"
    "  -o FILE                    the file to write\n"
    "  --text                     extract: read the member as an article\n"
    "                             (unscrambled lines) even when the catalogue\n"
    "                             does not name it as one\n"
    "  --raw                      extract: the member's bytes as stored, even for\n"
    "                             an article\n"
    "  --cp437                    extract: write an article's letters as code page\n"
    "                             437 reads them (o with circumflex stays that)\n"
    "                             instead of the Hungarian reading (o with double\n"
    "                             acute)\n"
    "  --json                     contents: as JSON\n"
    "  -h, --help                 show this help and exit\n"
    "  -V, --version              show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0                          done\n"
    "  1                          the archive or a source is wrong, or cannot be\n"
    "                             read or written\n"
    "  2                          a wrong command line\n";

// Says what was wrong, then how the commands are written. The problem quotes
// the command line, so its control bytes are shown, not sent to the terminal.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "bm14pack: %s\n%s(bm14pack --help explains them)\n", bm14pack::Printable(problem).c_str(),
                 kUsage);
    // Status 2 keeps a wrong command line apart from status 1, which stands for a bad archive or
    // source.
    return 2;
}

// Builds the whole archive in memory first and touches the output only through ReplaceFile. Any
// error in the manifest or a source therefore leaves an existing archive as it was.
int Build(const bm14pack::CommandLine& line) {
    std::vector<uint8_t> archive;
    std::vector<std::string> errors;
    if (!bm14pack::BuildFromManifest(line.manifest, archive, errors)) {
        // These messages begin with their own file position, such as "issue.txt:4:12:", so no
        // program name goes in front, and an editor can jump to the place.
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", bm14pack::Printable(e).c_str());
        std::fprintf(stderr, "bm14pack: %zu error%s, no archive written\n", errors.size(), errors.size() == 1 ? "" : "s");
        return 1;
    }
    std::string error;
    if (!bm14pack::ReplaceFile(line.output, archive, error)) {
        // Printed as it comes: ReplaceFile has already passed the path in its message through
        // Printable. The messages of LoadArchiveFile hold the bare path, so the other commands
        // filter those here.
        std::fprintf(stderr, "bm14pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Goes through the directory records in archive order. The archive has to load first, so one with
// a bad signature, count or directory gives an error and no partial list.
int List(const bm14pack::CommandLine& line) {
    bm14pack::LoadedArchive archive;
    std::string error;
    if (!bm14pack::LoadArchiveFile(line.archive, archive, error)) {
        std::fprintf(stderr, "%s\n", bm14pack::Printable(error).c_str());
        return 1;
    }
    std::printf("%5s  %-12s  %10s  %10s\n", "index", "name", "offset", "size");
    // Members are numbered from 1, while the records lie from 0 behind the header. Entry 3 is read
    // at kHeaderSize + 2 * kEntrySize.
    for (int i = 1; i <= archive.directory.count; ++i) {
        const uint8_t* record = archive.bytes.data() + archive::kHeaderSize + size_t(i - 1) * archive::kEntrySize;
        archive::StoredEntry stored = archive::DecodeEntry(record);  // the values as stored
        // ToUtf8 passes control bytes through; a name may hold any byte.
        std::string name = bm14pack::Printable(cp437::ToUtf8(archive.directory.entries[i].name.View(), true));
        std::printf("%5d  %-12s  %10d  %10d\n", i, name.c_str(), stored.offset, stored.size);
    }
    return 0;
}

// Finds the member, decides whether it is read as an article, turns an article into text, then
// sends the result to standard output or to the file of -o. Every refusal comes before the first
// output byte.
int Extract(const bm14pack::CommandLine& line) {
    bm14pack::LoadedArchive archive;
    std::string error;
    if (!bm14pack::LoadArchiveFile(line.archive, archive, error)) {
        std::fprintf(stderr, "%s\n", bm14pack::Printable(error).c_str());
        return 1;
    }
    const std::string& name = line.member;
    uint16_t index = archive::FindMember(archive.directory, name);
    // Index 0 is the answer for a name that is not there; real members start at 1.
    if (index == 0) {
        std::fprintf(stderr, "%s: no member %s\n", bm14pack::Printable(line.archive).c_str(),
                     bm14pack::Quoted(name).c_str());
        return 1;
    }
    std::vector<uint8_t> member = archive.Member(index);
    // Three readings meet here: Text forces the article reading, ByCatalogue asks the issue's
    // member list below, and with the remaining one the flag stays false, so the stored bytes go
    // out unchanged.
    bool article = line.reading == bm14pack::Reading::Text;
    if (line.reading == bm14pack::Reading::ByCatalogue) {
        for (const magazine::IssueMember& m : magazine::IssueMembers()) {
            if (m.name == name && m.use == magazine::MemberUse::Article) article = true;
        }
    }
    // True only without -o and with a terminal behind standard output. A pipe or a file gets the
    // exact text, control characters included.
    const bool toTerminal = line.output.empty() && ::isatty(STDOUT_FILENO);
    if (article) {
        std::string text;
        // ArticleLines gives each line unscrambled and without its line end. The loop adds a
        // single '\n', so the CR LF of the stored member becomes LF in the extracted text.
        for (const std::string& articleLine : bm14pack::ArticleLines(member)) {
            // An archive made elsewhere may hold any byte in a line; ToUtf8
            // passes control bytes through, and a terminal would obey them.
            const std::string utf8 = cp437::ToUtf8(articleLine, line.literal);
            text += toTerminal ? bm14pack::Printable(utf8) : utf8;
            text += '\n';
        }
        // The text takes the place of the stored bytes, so articles and other members share the
        // output code below.
        member.assign(text.begin(), text.end());
    }
    if (line.output.empty()) {
        if (!article && toTerminal) {
            std::fprintf(stderr, "bm14pack: %s is not text; -o FILE names where it goes\n",
                         bm14pack::Quoted(name).c_str());
            // Status 2, as for a wrong command line: the archive is good, and the same call with
            // -o would work.
            return 2;
        }
        std::fwrite(member.data(), 1, member.size(), stdout);
        // Output may still sit in the buffer after fwrite, so a full disk can show only when it is
        // flushed. The exit status depends on that flush.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!bm14pack::ReplaceFile(line.output, member, error)) {
        std::fprintf(stderr, "bm14pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Reads the bare bytes instead of calling LoadArchiveFile, because CheckArchive has to see a
// damaged directory itself to report it as a finding. A file that cannot be read goes to standard
// error, while findings and the verdict go to standard output.
int Check(const bm14pack::CommandLine& line) {
    std::vector<uint8_t> bytes;
    std::string problem;
    const std::string shown = bm14pack::Printable(line.archive);
    if (!bm14pack::ReadInputFile(line.archive, bytes, problem)) {
        std::fprintf(stderr, "%s %s\n", shown.c_str(), problem.c_str());
        return 1;
    }
    std::vector<std::string> problems = bm14pack::CheckArchive(bytes);
    for (const std::string& p : problems) std::printf("%s: %s\n", shown.c_str(), bm14pack::Printable(p).c_str());
    if (!problems.empty()) {
        // The count comes last, after one line per problem. A single problem reads "1 problem",
        // two read "2 problems".
        std::printf("%s: %zu problem%s\n", shown.c_str(), problems.size(), problems.size() == 1 ? "" : "s");
        return 1;
    }
    std::printf("%s: good, every member the readers name is there\n", shown.c_str());
    return 0;
}

// Both forms are made from the same Contents value, so the tree and the JSON describe the same
// reading of the archive. The text is complete in memory before its first byte is written.
int ShowContents(const bm14pack::CommandLine& line) {
    bm14pack::LoadedArchive archive;
    std::string error;
    if (!bm14pack::LoadArchiveFile(line.archive, archive, error)) {
        std::fprintf(stderr, "%s\n", bm14pack::Printable(error).c_str());
        return 1;
    }
    const bm14pack::Contents contents = bm14pack::ReadContents(archive);
    const std::string text = line.json ? bm14pack::ContentsJson(contents) : bm14pack::ContentsText(contents);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The archive is loaded before ExportEdition gets the folder, so a file that is no good archive
// ends the command with the folder untouched.
int Export(const bm14pack::CommandLine& line) {
    bm14pack::LoadedArchive archive;
    std::string error;
    if (!bm14pack::LoadArchiveFile(line.archive, archive, error)) {
        std::fprintf(stderr, "%s\n", bm14pack::Printable(error).c_str());
        return 1;
    }
    if (!bm14pack::ExportEdition(archive, line.directory, error)) {
        std::fprintf(stderr, "bm14pack: %s\n", bm14pack::Printable(error).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// Parses the words after the program name into one CommandLine, which each command function takes
// as its only input. The function's return value becomes the exit status.
int main(int argc, char** argv) {
    bm14pack::CommandLine line;
    std::string problem;
    if (!bm14pack::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), line, problem)) {
        return Usage(problem);
    }
    // Without a default case, compilers that check switches over enumerations can point out a
    // Command value that has no case. The return after the switch covers a value outside the
    // enumeration.
    switch (line.command) {
        case bm14pack::Command::Build: return Build(line);
        case bm14pack::Command::List: return List(line);
        case bm14pack::Command::Extract: return Extract(line);
        case bm14pack::Command::Check: return Check(line);
        case bm14pack::Command::Contents: return ShowContents(line);
        case bm14pack::Command::Export: return Export(line);
        case bm14pack::Command::Help:
            // Uses fputs and not puts, since both texts bring their own final line break.
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        case bm14pack::Command::Version:
            std::printf("bm14pack (Brindlemoor 14) %s\n", bm14pack::kVersion);
            // An empty revision string starts with its terminating zero, so the test fails and the
            // line is left out.
            if (*bm14pack::kRevision) std::printf("Built from revision %s.\n", bm14pack::kRevision);
            return 0;
    }
    return 2;
}
