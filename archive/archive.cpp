/*
 * Connects the in-memory directory code to the platform's file calls. LoadDirectory fills the
 * shared Directory that OpenMember later searches, so it has to run first. Each of the two opens
 * the archive anew; LoadDirectory closes its handle, OpenMember hands its own to the caller.
 */
#include "archive/archive.h"

#include "archive/article.h"
#include "platform/vpc.h"

namespace archive {

namespace {

// The program ends silently; the platform tells the user why.
[[noreturn]] void RejectArchive(int file) {
    // A negative handle means the open itself failed, so there is nothing to close.
    if (file >= 0) vpc::FileClose(file);
    vpc::ReportUnusableArchive();
    vpc::Halt(0);
}

}  // namespace

void LoadDirectory() {
    ResetDirectory();
    int file = vpc::FileOpenRead(ArchiveFileName);
    if (file < 0) RejectArchive(file);

    uint8_t header[kHeaderSize];
    int32_t got = vpc::FileRead(file, header, kHeaderSize);
    int16_t count = 0;
    if (got < 0 || ReadHeader(header, size_t(got), count) != DirectoryStatus::Ok) RejectArchive(file);

    static uint8_t records[kMaxEntries * kEntrySize];
    int32_t wanted = int32_t(count) * kEntrySize;
    // A count of 0 skips the read and is accepted; 3 entries need exactly 63 bytes.
    if (wanted > 0 && vpc::FileRead(file, records, wanted) != wanted) RejectArchive(file);

    int32_t fileSize = vpc::FileSize(file);
    if (fileSize < 0) RejectArchive(file);
    FillEntries(records, count, fileSize, Directory);
    vpc::FileClose(file);
}

uint16_t OpenMember(int& file, std::string_view name) {
    uint16_t index = FindMember(name);
    if (index == 0) {
        vpc::SetVideoMode(vpc::kModeText);
        vpc::Halt(0);
    }
    // The archive opened at start-up; a failed open shows as failed reads.
    file = vpc::FileOpenRead(ArchiveFileName);
    if (file >= 0) vpc::FileSeek(file, Directory.entries[index].offset);
    return index;
}

void ResetArchive() {
    ResetDirectory();
    FreeArticleText();
}

}  // namespace archive
