// The issue archive BM14.DAT: its layout, its directory in memory, the
// unscrambling of names and lines, and member lookup. This part touches no
// file; archive.h loads the directory through the platform's file services.
//
// Layout (little-endian): 15 signature bytes "Brindlemoor 14.", a 16-bit
// entry count XOR CountMask, then count entries of 21 bytes (name length,
// 12 scrambled name bytes, 32-bit offset, 32-bit size), members anywhere after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/fixed_string.h"
#include "archive/scramble.h"

namespace archive {

inline constexpr std::string_view ArchiveFileName = "BM14.DAT";
inline constexpr std::string_view ArchiveSignature = "Brindlemoor 14.";
inline constexpr int kSignatureSize = 15;
inline constexpr int kHeaderSize = 17;   // signature and count
inline constexpr int kEntrySize = 21;    // one stored ArchiveEntry
inline constexpr int kMaxEntries = 100;  // capacity of ArchiveDirectory
inline constexpr int kNameCapacity = 12;
inline constexpr int kPlainLineCapacity = 80;  // what Descramble returns at most

struct ArchiveEntry {
    FixedString<kNameCapacity> name;  // unscrambled
    int32_t offset = 0;  // absolute file position of the member's first byte
    int32_t size = 0;    // member length; offset and size always lie inside the file
};

// Entries 1..count are valid; entry 0 is never filled (index 0 means "none").
struct ArchiveDirectory {
    ArchiveEntry entries[kMaxEntries + 1];
    int16_t count = 0;
};

// The one directory of the running program, filled by LoadDirectory.
extern ArchiveDirectory Directory;
void ResetDirectory();

// An entry as stored in the file, before any unscrambling or limiting.
struct StoredEntry {
    uint8_t nameLength = 0;
    uint8_t name[kNameCapacity] = {};
    int32_t offset = 0;
    int32_t size = 0;
};
StoredEntry DecodeEntry(const uint8_t* record);  // record: kEntrySize bytes
void EncodeEntry(const StoredEntry& entry, uint8_t* record);

// A member to be written: its plain name and its bytes.
struct ArchiveMember {
    std::string name;
    std::vector<uint8_t> bytes;
};
// The archive file of these members in the order given: header, directory,
// then the members one after another. Names keep their first 12 characters.
// The one writer of the layout: the builder's and the tests'.
std::vector<uint8_t> EncodeArchive(const std::vector<ArchiveMember>& members);

enum class DirectoryStatus {
    Ok,
    BadSignature,    // shorter than the signature, or any byte differs
    BadCount,        // no count field, or a count below 0 or above 100
    ShortDirectory,  // the file ends before count entries
};

// Checks the signature and unmasks the count. header holds `size` bytes.
DirectoryStatus ReadHeader(const uint8_t* header, size_t size, int16_t& count);

// Fills entries 1..count of `directory` from count stored records, unscrambling
// the names. A name length above 12 counts as 12 (only the name field is read).
// An entry that does not lie inside a file of fileSize bytes is limited to it:
// a negative offset or size, or an offset past the end, gives an empty member
// at the end of the file; a member running past the end is cut there.
void FillEntries(const uint8_t* records, int16_t count, int64_t fileSize, ArchiveDirectory& directory);

// The whole check and fill on an archive held in memory (the builder's and the
// fuzzer's way in; LoadDirectory does the same through file reads).
DirectoryStatus ParseDirectory(const uint8_t* file, size_t size, ArchiveDirectory& directory);

// The plain text of a stored text: stored back to front, each byte through
// DescrambleTable; at most 80 characters survive (the plain text's first 80).
void Descramble(const uint8_t* stored, size_t length, FixedString<kPlainLineCapacity>& plain);
FixedString<kPlainLineCapacity> Descramble(std::string_view stored);

// The index (1..count) of the last entry whose name equals `name` exactly
// (case-sensitive), or 0.
uint16_t FindMember(const ArchiveDirectory& directory, std::string_view name);
uint16_t FindMember(std::string_view name);  // in Directory

}  // namespace archive
