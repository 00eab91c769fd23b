/*
 * Builds, loads and checks issue archives, and does the file reading and writing for this.
 * BuildFromManifest compiles each manifest entry into a member and joins them; LoadArchiveFile
 * goes the other way and keeps the file's bytes beside the parsed directory, from which Member
 * copies single members. CheckArchive works on bare bytes and gathers findings, first about the
 * directory, then about the members the catalogue names. ReplaceFile writes through a temporary
 * file whose name is shared with a signal handler by way of two globals, so one replacement at a
 * time can be under way.
 */
#include "tools/bm14pack/pack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cp437/utf8.h"
#include "magazine/artwork_layout.h"
#include "magazine/catalogue.h"
#include "magazine/font_file.h"
#include "magazine/pcx_format.h"
#include "tools/bm14pack/kinds.h"
#include "archive/line_splitter.h"
#include "tools/bm14pack/manifest.h"
#include "tools/bm14pack/pcx.h"

namespace bm14pack {

namespace fs = std::filesystem;

// For callers that need no reason: the message is dropped, and the size limit is the default of
// ReadInputFile's declaration.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::string problem;
    return ReadInputFile(path, bytes, problem);
}

namespace {

// What kind of thing is at a path, for messages.
const char* KindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

// A write may take fewer bytes than offered, so the loop goes on from where it stopped. An
// interrupted call is repeated; a result of 0 counts as failure, since it could otherwise loop for
// ever. An empty vector succeeds without a call.
bool WriteAllBytes(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// The new file of a ReplaceFile under way, removed when a signal that would
// end the program comes before it took its name.
char gTemporary[4096];
// Tells the handler whether gTemporary holds the name of a file to remove. It is set after the
// name is copied and while the signals are held, so the handler does not meet half a name.
volatile sig_atomic_t gTemporaryMade = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Runs as a signal handler, so it keeps to unlink and raise, which may be called there; allocating
// or printing may not.
void RemoveTemporaryAndEnd(int signal) {
    if (gTemporaryMade) ::unlink(gTemporary);
    ::raise(signal);  // the handler was reset: the signal now ends the program
}

// While alive, the ending signals remove gTemporary first; those the program
// ignores stay ignored. Between Hold and Release they wait, so that the file
// and gTemporaryMade change together.
class TemporaryFileGuard {
public:
    TemporaryFileGuard() {
        sigemptyset(&ending_);
        for (int signal : kEndingSignals) sigaddset(&ending_, signal);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
            struct sigaction action = {};
            action.sa_handler = RemoveTemporaryAndEnd;
            // SA_RESETHAND restores the default action before the handler runs, and SA_NODEFER
            // leaves the signal unblocked meanwhile. Together they let the raise in the handler
            // end the program at once, with the status of a program ended by that signal.
            action.sa_flags = SA_RESETHAND | SA_NODEFER;
            sigemptyset(&action.sa_mask);
            ::sigaction(kEndingSignals[i], nullptr, &previous_[i]);
            // Only a signal with the default action gets the handler. SIGHUP under nohup, which is
            // ignored, stays ignored, and a handler set elsewhere stays in place.
            if (previous_[i].sa_handler == SIG_DFL) ::sigaction(kEndingSignals[i], &action, nullptr);
        }
    }
    // Clears the flag before the old actions come back, with the signals held throughout. A signal
    // that arrives meanwhile is delivered at Release and meets the restored action.
    ~TemporaryFileGuard() {
        Hold();
        gTemporaryMade = 0;
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
        Release();
    }
    // There is one place for the saved mask, so Hold and Release go in pairs and must not be
    // nested. A second Hold would save the blocked mask, and Release would then leave the signals
    // blocked.
    void Hold() { ::sigprocmask(SIG_BLOCK, &ending_, &saved_); }
    void Release() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

private:
    sigset_t ending_, saved_;
    struct sigaction previous_[std::size(kEndingSignals)];
};

}  // namespace

// On failure `problem` holds a phrase to be put after the file's name, such as "is a directory,
// not a regular file", and `bytes` is empty. The limit applies to the size reported at first and
// again to what is really read.
bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& problem, int64_t limit) {
    bytes.clear();
    // Not blocking: a FIFO opens at once and is then refused by its type.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        problem = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    struct stat info;
    // Asks about the open descriptor and not the path, so the file whose type and size are checked
    // is the one read, even when the name is given to another file in between.
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok) {
        problem = std::string("cannot be read (") + std::strerror(errno) + ")";
    } else if (!S_ISREG(info.st_mode)) {
        problem = std::string("is ") + KindOfFile(info.st_mode) + ", not a regular file";
        ok = false;
    } else if (info.st_size > limit) {
        problem = "is " + std::to_string(info.st_size) + " bytes, more than " +
                  (limit == kMaxArchiveBytes ? "an archive can hold (" + std::to_string(limit) + ")"
                                             : "the most it may be (" + std::to_string(limit) + ")");
        ok = false;
    }
    if (ok) {
        // The reported size is only the first guess. For a file of 10 bytes the first read fills
        // the buffer, which then grows by 65536; the next read returns 0, and the buffer is cut
        // back to 10. A file that shrank ends the loop earlier in the same way.
        bytes.resize(size_t(info.st_size));
        size_t done = 0;
        for (;;) {
            if (done == bytes.size()) {
                // A file that grew since: read on, up to the limit.
                if (int64_t(done) >= limit) break;
                bytes.resize(std::min<size_t>(size_t(limit), done + 65536));
            }
            ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem = std::string("cannot be read (") + std::strerror(errno) + ")";
                ok = false;
                break;
            }
            if (n == 0) break;
            done += size_t(n);
        }
        bytes.resize(done);
        // With exactly `limit` bytes read, the loop cannot tell whether the file ends there.
        // Reading one more byte decides: a file of just the limit passes, one byte more is
        // refused.
        if (ok && int64_t(done) >= limit) {
            char extra;
            if (::read(fd, &extra, 1) > 0) {
                problem = "is more than " + std::to_string(limit) + " bytes";
                ok = false;
            }
        }
    }
    ::close(fd);
    // The bytes read before an error are dropped, so a caller does not mistake them for a whole
    // file.
    if (!ok) bytes.clear();
    return ok;
}

// Writes the bytes to a new file beside the target and renames it over the target. Until the
// rename the old file stays whole, so a full disk or a signal does not leave a half-written one
// under that name. On failure the new file is removed and `error` says why, with the path already
// made printable.
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::string target = path;
    struct stat info;
    bool exists = ::lstat(target.c_str(), &info) == 0;
    if (exists && S_ISLNK(info.st_mode) && info.st_uid != ::geteuid()) {
        // Planted where this program writes (a shared folder): who follows
        // it writes where its owner chose.
        error = Printable(path) + ": a symbolic link of another user; not replaced";
        return false;
    }
    if (exists && S_ISLNK(info.st_mode)) {
        // The file the link names is the one replaced.
        char* resolved = ::realpath(path.c_str(), nullptr);
        // The stat call also overwrites `info` with the data of the file the link leads to. The
        // permissions copied further down are therefore those of that file, not of the link.
        if (!resolved || ::stat(resolved, &info) != 0 || !S_ISREG(info.st_mode)) {
            std::free(resolved);
            error = Printable(path) + ": a symbolic link that does not lead to a regular file; not replaced";
            return false;
        }
        target = resolved;
        std::free(resolved);
    } else if (exists && !S_ISREG(info.st_mode)) {
        error = Printable(path) + " is " + KindOfFile(info.st_mode) + ", not a regular file; not replaced";
        return false;
    }

    const fs::path where = fs::path(target).parent_path();
    // The new file has to be in the target's own folder, as rename does not work across file
    // systems. A bare file name has an empty parent, which becomes ".". For "out/BM14.DAT" the
    // pattern is "out/.BM14.DAT.XXXXXX", and mkostemp fills in the last six characters.
    const std::string directory = where.empty() ? "." : where.string();
    std::string temporary = (fs::path(directory) / ("." + fs::path(target).filename().string() + ".XXXXXX")).string();
    TemporaryFileGuard guard;
    // Held before the file is made, so that no ending signal can come between its creation and the
    // note of its name.
    guard.Hold();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        // Kept before Release, whose system call may change errno.
        const int saved = errno;
        guard.Release();
        error = Printable(path) + ": cannot create a new file beside it (" + std::strerror(saved) + ")";
        return false;
    }
    // The copy includes the terminating zero, so a name of 4095 characters is the longest that
    // fits into 4096 bytes.
    if (temporary.size() < sizeof gTemporary) {
        std::memcpy(gTemporary, temporary.c_str(), temporary.size() + 1);
        gTemporaryMade = 1;
    }
    guard.Release();
    // mkostemp makes the file readable by its owner alone, so the permissions are set by hand. A
    // replaced file passes on its own; a new one gets 0666 less the umask, so 022 gives 0644.
    mode_t mode = 0666;
    if (exists) {
        mode = info.st_mode & 07777;
    } else {
        // The umask can be read only by setting another, so it is put back at once.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    // The data have to be on the disk before the rename. Otherwise a crash could leave the
    // target's name on a file whose content was not yet written. The chain stops at the first
    // failure, and errno is saved before another call can change it.
    bool ok = ::fchmod(fd, mode) == 0 && WriteAllBytes(fd, bytes) && ::fsync(fd) == 0;
    int saved = errno;
    // Closing can bring up a late write error. Its errno counts only when nothing failed before,
    // so the first cause is the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    guard.Hold();
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    // After the rename the temporary name no longer belongs to this call. When something failed,
    // the flag stays set, so a signal before the unlink below still removes the file.
    if (ok) gTemporaryMade = 0;
    guard.Release();
    if (!ok) {
        ::unlink(temporary.c_str());
        error = Printable(path) + ": cannot write the new file (" + std::strerror(saved) + ")";
        return false;
    }
    // Syncing the folder makes the new name itself last through a crash. A failure here does not
    // change the result, because the target has already been replaced.
    int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::string Quoted(std::string_view text) { return "\"" + Printable(text) + "\""; }

// Undoes AppendScrambledLine: splits the stored bytes at the line ends first, then decodes each
// line. Finish hands over what is left when the last line has no line end.
std::vector<std::string> ArticleLines(const std::vector<uint8_t>& member) {
    std::vector<std::string> lines;
    archive::LineSplitter splitter;
    auto complete = [&](const uint8_t* bytes, int length) {
        std::string plain(size_t(length), '\0');
        // Reads the stored line from its end. With three bytes, plain[0] comes from bytes[2] and
        // plain[2] from bytes[0].
        for (int i = 0; i < length; ++i) plain[size_t(i)] = char(archive::DescrambleTable[bytes[length - 1 - i]]);
        lines.push_back(std::move(plain));
    };
    splitter.Feed(member.data(), member.size(), complete);
    splitter.Finish(complete);
    return lines;
}

// Gathers errors from the manifest and from the sources before it gives up, so one run shows them
// together. `archive` is assigned only when there were none.
bool BuildFromManifest(const std::string& manifestPath, std::vector<uint8_t>& archive,
                       std::vector<std::string>& errors, std::vector<std::string>* sources) {
    size_t errorsBefore = errors.size();
    std::vector<uint8_t> text;
    std::string problem;
    if (!ReadInputFile(manifestPath, text, problem)) {
        errors.push_back(manifestPath + ":1:1: the manifest " + problem);
        return false;
    }
    std::vector<ManifestEntry> entries;
    // The result is not tested here: the entries that parsed are still compiled so that their
    // errors show too, and the count at the end stops the build.
    ParseManifest(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), manifestPath, entries,
                  errors);
    fs::path folder = fs::path(manifestPath).parent_path();

    std::vector<Member> members;
    size_t total = archive::kHeaderSize;
    for (const ManifestEntry& entry : entries) {
        std::string where = manifestPath + ":" + std::to_string(entry.line) + ":" + std::to_string(entry.sourceColumn);
        // Sources are relative to the manifest's folder, not the current one. For "issue/list.txt"
        // the source "../art/A.PNG" becomes "art/A.PNG"; an absolute source replaces the folder.
        std::string source = (folder / entry.source).lexically_normal().string();
        // Noted before the checks, so the list also names sources that are missing or fail to
        // compile.
        if (sources) sources->push_back(source);
        struct stat info;
        // Checked before the compiler runs, so that a missing or unsuitable source is reported at
        // its own column in the manifest.
        if (::stat(source.c_str(), &info) != 0) {
            errors.push_back(where + ": source " + Quoted(entry.source) + " of " + entry.name + " does not exist");
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            errors.push_back(where + ": source " + Quoted(entry.source) + " of " + entry.name + " is " +
                             KindOfFile(info.st_mode) + ", not a file");
            continue;
        }
        if (info.st_size > kMaxMemberBytes) {
            errors.push_back(where + ": source " + Quoted(entry.source) + " of " + entry.name + " is " +
                             std::to_string(info.st_size) + " bytes, more than an archive can hold");
            continue;
        }
        Member member{entry.name, {}};
        std::string error;
        // FindKind cannot return null here, as ParseManifest keeps no entry with an unknown kind.
        if (!FindKind(entry.kind)->compile(source, member.bytes, error)) {
            // True when the message starts with the source's path and a colon. Such an error, say
            // "art/A.TXT:3:5: ...", already points into the source and only gets the member's name
            // added; others get the manifest position in front.
            if (error.rfind(source + ":", 0) == 0) {
                errors.push_back(Printable(error) + " (member " + entry.name + ")");
            } else {
                errors.push_back(where + ": " + entry.name + " (" + entry.kind + " from " + Printable(entry.source) + "): " + Printable(error));
            }
            continue;
        }
        // Each member costs its directory record as well as its bytes; the header was counted at
        // the start.
        total += archive::kEntrySize + member.bytes.size();
        members.push_back(std::move(member));
    }
    // The limit is the largest signed 32-bit number, 2147483647; a total of exactly that still
    // passes.
    if (total > 0x7FFFFFFFu) errors.push_back(manifestPath + ":1:1: the archive would exceed 2 GB");
    if (errors.size() != errorsBefore) return false;
    archive = WriteArchive(members);
    return true;
}

// Gives a copy of the member's bytes. Index 0, which FindMember returns for an unknown name, and
// an index above the count give an empty vector, so a caller that must tell this from an empty
// member checks the index first.
std::vector<uint8_t> LoadedArchive::Member(uint16_t index) const {
    if (index == 0 || index > directory.count) return {};
    const archive::ArchiveEntry& entry = directory.entries[index];
    return std::vector<uint8_t>(bytes.begin() + entry.offset, bytes.begin() + entry.offset + entry.size);
}

// The entries hold offsets into `bytes`, so the two belong together and neither may be changed
// alone. After a bad directory the bytes stay loaded, but the archive must not be used. The path
// in `error` is unfiltered, so callers pass it through Printable before a terminal sees it.
bool LoadArchiveFile(const std::string& path, LoadedArchive& archive, std::string& error) {
    std::string problem;
    if (!ReadInputFile(path, archive.bytes, problem)) {
        error = path + " " + problem;
        return false;
    }
    archive.status = archive::ParseDirectory(archive.bytes.data(), archive.bytes.size(), archive.directory);
    if (archive.status != archive::DirectoryStatus::Ok) {
        error = path + ": " + DescribeStatus(archive.status);
        return false;
    }
    return true;
}

std::string DescribeStatus(archive::DirectoryStatus status) {
    switch (status) {
        case archive::DirectoryStatus::Ok: return "a good archive";
        case archive::DirectoryStatus::BadSignature: return "not an issue archive (the signature \"Brindlemoor 14.\" is missing)";
        case archive::DirectoryStatus::BadCount: return "the entry count is missing or outside 0..100";
        case archive::DirectoryStatus::ShortDirectory: return "the file ends inside the directory";
    }
    // Reached only by a value outside the enumeration; the switch has no default so that compilers
    // can point out a missing case.
    return "?";
}

namespace {

// Adds what is wrong with one picture member to `problems`. A fault that makes later tests
// meaningless, such as a short header or broken pixel data, ends the check; others let it go on.
// `record` picks the article picture to compare with, and 0 or less skips that comparison.
void CheckPicture(const std::string& name, const std::vector<uint8_t>& member, magazine::MemberUse use, int record,
                  std::vector<std::string>& problems) {
    auto problem = [&](const std::string& what) { problems.push_back(name + ": " + what); };
    PcxPicture header;
    if (!ReadPcxHeader(member, header)) {
        problem("a PCX picture needs a 128-byte header, the member has " + std::to_string(member.size()) + " bytes");
        return;
    }
    if (use == magazine::MemberUse::InlinePicture) {
        if (header.bytesPerLine < 1 || header.bytesPerLine > kInlineMaxWidth) {
            problem("rows of " + std::to_string(header.bytesPerLine) + " bytes; a picture beside the text is 1 to " +
                    std::to_string(kInlineMaxWidth) + " wide");
            return;
        }
        PcxPicture picture;
        DecodePcx(member, header.bytesPerLine, picture);
        // Rounds up to whole strips of 16 rows: 32 rows make 2 strips, 33 make 3.
        int strips = (header.height + 15) / 16;
        if (record > 0 && strips != magazine::IssueArticlePictures[record].lines) {
            problem(std::to_string(header.height) + " rows make " + std::to_string(strips) + " strips; the viewer draws " +
                    std::to_string(magazine::IssueArticlePictures[record].lines));
        }
        if (!picture.complete) {
            problem("the pixel data end before the last row");
            return;
        }
        // Behind the pixel data the palette takes one leading byte and three for each colour,
        // hence the 1 + 3 * kInlineColours.
        if (member.size() < picture.pixelEnd + 1 + 3 * size_t(kInlineColours)) {
            problem("no palette of " + std::to_string(kInlineColours) + " colours after the pixel data");
        }
        // Stops at the first colour out of range, so a picture gives one such message and not one
        // for each pixel.
        for (uint8_t p : picture.pixels) {
            if (p >= kInlineColours) {
                problem("uses colour " + std::to_string(p) + "; a picture beside the text has colours 0.." +
                        std::to_string(kInlineColours - 1));
                break;
            }
        }
        return;
    }
    int maxWidth = use == magazine::MemberUse::SmallPicture ? magazine::kSmallPictureWidth : kPictureMaxWidth;
    int maxHeight = use == magazine::MemberUse::SmallPicture ? magazine::kSmallPictureHeight : kPictureMaxHeight;
    if (header.width > maxWidth || header.height > maxHeight) {
        problem("picture is " + std::to_string(header.width) + "x" + std::to_string(header.height) + ", at most " +
                std::to_string(maxWidth) + "x" + std::to_string(maxHeight) + " can be shown");
        return;
    }
    PcxPicture picture;
    // Rows are decoded at an even number of bytes: a width of 319 is read as 320, and 320 stays as
    // it is.
    DecodePcx(member, header.width + (header.width & 1), picture);
    if (!picture.complete) {
        problem("the pixel data end before the last row");
    } else if (member.size() < picture.pixelEnd + size_t(magazine::kPcxPaletteBytes)) {
        problem("no " + std::to_string(magazine::kPcxPaletteBytes) + "-byte palette after the pixel data");
    }
}

}  // namespace

// Works in two passes: the directory's own numbers, then each member the catalogue names. A bad
// header or a directory cut short ends the check with that single finding, because the records
// after it could not be read.
std::vector<std::string> CheckArchive(const std::vector<uint8_t>& file) {
    std::vector<std::string> problems;
    int16_t count = 0;
    archive::DirectoryStatus status = archive::ReadHeader(file.data(), file.size(), count);
    if (status == archive::DirectoryStatus::Ok && file.size() - archive::kHeaderSize < size_t(count) * archive::kEntrySize) {
        status = archive::DirectoryStatus::ShortDirectory;
    }
    if (status != archive::DirectoryStatus::Ok) {
        problems.push_back(DescribeStatus(status));
        return problems;
    }
    archive::ArchiveDirectory directory;
    archive::ParseDirectory(file.data(), file.size(), directory);
    // Decodes each record anew, so that the numbers tested and reported are those stored in the
    // file.
    for (int i = 1; i <= count; ++i) {
        archive::StoredEntry stored = archive::DecodeEntry(file.data() + archive::kHeaderSize + size_t(i - 1) * archive::kEntrySize);
        std::string label = "entry " + std::to_string(i) + " (" + std::string(directory.entries[i].name.View()) + ")";
        if (stored.nameLength > archive::kNameCapacity) {
            problems.push_back(label + ": name length " + std::to_string(stored.nameLength) + " above 12");
        }
        // Added in 64 bits, since two large 32-bit values would overflow: 2000000000 + 2000000000
        // does not fit into a signed 32-bit number. An empty member placed exactly at the end of
        // the file passes.
        if (stored.offset < 0 || stored.size < 0 || int64_t(stored.offset) + stored.size > int64_t(file.size())) {
            problems.push_back(label + ": offset " + std::to_string(stored.offset) + " and size " +
                               std::to_string(stored.size) + " do not lie inside the file of " +
                               std::to_string(file.size()) + " bytes");
        }
    }

    for (const magazine::IssueMember& needed : magazine::IssueMembers()) {
        uint16_t index = archive::FindMember(directory, needed.name);
        if (index == 0) {
            // Indexed by the value of MemberUse, so the texts must keep the order of that
            // enumeration, and a new use needs its text here.
            static const char* const kUse[] = {"article", "picture", "start-up picture of bm14b", "article picture",
                                               "font", "artwork"};
            problems.push_back(needed.name + ": missing (" + kUse[int(needed.use)] + ")");
            continue;
        }
        const archive::ArchiveEntry& entry = directory.entries[index];
        std::vector<uint8_t> member(file.begin() + entry.offset, file.begin() + entry.offset + entry.size);
        switch (needed.use) {
            case magazine::MemberUse::Article: {
                std::vector<std::string> lines = ArticleLines(member);
                for (size_t n = 0; n < lines.size(); ++n) {
                    if (lines[n].size() > size_t(kArticleLineLimit)) {
                        problems.push_back(needed.name + ": line " + std::to_string(n + 1) + " is longer than " +
                                           std::to_string(kArticleLineLimit) + " characters");
                        // One message per article is enough; the first line that is too long ends
                        // the search.
                        break;
                    }
                }
                break;
            }
            case magazine::MemberUse::Font:
                // A font must have exactly this size, while the artwork below may be longer than
                // its minimum.
                if (member.size() != size_t(magazine::kFontBytes)) {
                    problems.push_back(needed.name + ": a font is " + std::to_string(magazine::kFontBytes) + " bytes, this one " + std::to_string(member.size()));
                }
                break;
            case magazine::MemberUse::Artwork:
                if (member.size() < size_t(magazine::kArtworkBytes)) {
                    problems.push_back(needed.name + ": the artwork needs at least " + std::to_string(magazine::kArtworkBytes) +
                                       " bytes, this one has " +
                                       std::to_string(member.size()));
                }
                break;
            // The uses without a case above are pictures, and CheckPicture tells them apart by
            // `use`. A new kind of member that is no picture needs its own case, or it is checked
            // as one.
            default: CheckPicture(needed.name, member, needed.use, needed.picture, problems); break;
        }
    }
    return problems;
}

}  // namespace bm14pack
