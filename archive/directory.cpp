/*
 * Turns archive bytes into a searchable directory and back, working on memory alone. ReadHeader
 * has to accept the header before its count may be used; FillEntries then decodes each record,
 * descrambles the name and limits offset and size to the file. ParseDirectory runs that sequence
 * over a whole archive, and EncodeArchive writes the same layout. FindMember searches the result,
 * by default in the shared Directory.
 */
#include "archive/directory.h"

#include <bit>
#include <cstring>

namespace archive {

ArchiveDirectory Directory;

void ResetDirectory() { Directory = ArchiveDirectory{}; }

namespace {

// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more never shifts
// into an int's sign bit. Bytes 11 01 00 00 (hex) give 273.
int32_t ReadInt32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void WriteInt32(int32_t value, uint8_t* p) {
    uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

StoredEntry DecodeEntry(const uint8_t* record) {
    StoredEntry entry;
    entry.nameLength = record[0];
    std::memcpy(entry.name, record + 1, kNameCapacity);
    // The name field takes bytes 1 to 12 whatever the length byte says, so these two positions are
    // fixed.
    entry.offset = ReadInt32(record + 13);
    entry.size = ReadInt32(record + 17);
    return entry;
}

void EncodeEntry(const StoredEntry& entry, uint8_t* record) {
    record[0] = entry.nameLength;
    std::memcpy(record + 1, entry.name, kNameCapacity);
    WriteInt32(entry.offset, record + 13);
    WriteInt32(entry.size, record + 17);
}

std::vector<uint8_t> EncodeArchive(const std::vector<ArchiveMember>& members) {
    std::vector<uint8_t> out(ArchiveSignature.begin(), ArchiveSignature.end());
    const uint16_t count = uint16_t(members.size()) ^ CountMask;
    out.push_back(uint8_t(count));
    out.push_back(uint8_t(count >> 8));
    // The first member follows the directory directly: with two members it starts at 17 + 2 * 21 =
    // 59.
    size_t offset = kHeaderSize + members.size() * kEntrySize;
    for (const ArchiveMember& member : members) {
        StoredEntry entry;
        const size_t length = member.name.size() < size_t(kNameCapacity) ? member.name.size() : kNameCapacity;
        entry.nameLength = uint8_t(length);
        // Stored back to front, each byte scrambled.
        for (size_t i = 0; i < length; ++i) entry.name[length - 1 - i] = ScrambleTable[uint8_t(member.name[i])];
        entry.offset = int32_t(offset);
        entry.size = int32_t(member.bytes.size());
        uint8_t record[kEntrySize];
        EncodeEntry(entry, record);
        out.insert(out.end(), record, record + kEntrySize);
        offset += member.bytes.size();
    }
    // Must keep the order of the loop above, which summed the offsets in that order.
    for (const ArchiveMember& member : members) out.insert(out.end(), member.bytes.begin(), member.bytes.end());
    return out;
}

DirectoryStatus ReadHeader(const uint8_t* header, size_t size, int16_t& count) {
    count = 0;
    if (size < size_t(kSignatureSize) ||
        std::memcmp(header, ArchiveSignature.data(), kSignatureSize) != 0) {
        return DirectoryStatus::BadSignature;
    }
    if (size < size_t(kHeaderSize)) return DirectoryStatus::BadCount;
    uint16_t stored = uint16_t(header[15] | header[16] << 8);
    // An unmasked value of 0x8000 or more turns negative in this cast, which is why the check
    // below also tests for less than 0.
    count = int16_t(stored ^ CountMask);
    if (count < 0 || count > kMaxEntries) {
        count = 0;
        return DirectoryStatus::BadCount;
    }
    return DirectoryStatus::Ok;
}

void FillEntries(const uint8_t* records, int16_t count, int64_t fileSize, ArchiveDirectory& directory) {
    directory.count = count;
    // Records count from 0 and entries from 1: entry 3 comes from byte 42 of the records.
    for (int i = 1; i <= count; ++i) {
        StoredEntry stored = DecodeEntry(records + size_t(i - 1) * kEntrySize);
        ArchiveEntry& entry = directory.entries[i];
        FixedString<kPlainLineCapacity> plain;
        Descramble(stored.name, stored.nameLength > kNameCapacity ? kNameCapacity : stored.nameLength, plain);
        entry.name = plain.View();
        int64_t offset = stored.offset, size = stored.size;
        if (offset < 0 || size < 0 || offset > fileSize) {
            offset = fileSize;
            size = 0;
        } else if (size > fileSize - offset) {
            // The offset is at most fileSize here, so the difference is never negative. In a file
            // of 1000 bytes, offset 900 with size 300 leaves 100.
            size = fileSize - offset;
        }
        // The narrowing relies on fileSize fitting a signed 32-bit value: ParseDirectory caps it
        // and LoadDirectory passes an int32_t.
        entry.offset = int32_t(offset);
        entry.size = int32_t(size);
    }
}

DirectoryStatus ParseDirectory(const uint8_t* file, size_t size, ArchiveDirectory& directory) {
    directory = ArchiveDirectory{};
    int16_t count = 0;
    DirectoryStatus status = ReadHeader(file, size, count);
    if (status != DirectoryStatus::Ok) return status;
    // An accepted header means size is at least 17, so this unsigned subtraction cannot wrap.
    if (size - kHeaderSize < size_t(count) * kEntrySize) return DirectoryStatus::ShortDirectory;
    // Offsets are signed 32-bit: a larger file cannot be addressed past 2 GB anyway.
    int64_t fileSize = size > 0x7FFFFFFFu ? 0x7FFFFFFF : int64_t(size);
    FillEntries(file + kHeaderSize, count, fileSize, directory);
    return DirectoryStatus::Ok;
}

void Descramble(const uint8_t* stored, size_t length, FixedString<kPlainLineCapacity>& plain) {
    size_t n = length < size_t(kPlainLineCapacity) ? length : size_t(kPlainLineCapacity);
    plain.length = uint8_t(n);
    if (n == 0) return;  // `last` below would point before the text
    // Eight plain bytes are gathered into one word before they are stored.
    const uint8_t* table = DescrambleTable.data();
    // The plain text begins at the stored end. Of 100 stored bytes, the 80 kept come from
    // stored[99] down to stored[20].
    const uint8_t* last = stored + length - 1;
    size_t i = 0;
    // Runs only while eight whole bytes fit: n = 20 takes two rounds and leaves 4 bytes to the
    // last loop.
    for (; i + 8 <= n; i += 8) {
        const uint8_t* from = last - i;
        uint64_t word = uint64_t(table[from[0]]) | uint64_t(table[from[-1]]) << 8 |
                        uint64_t(table[from[-2]]) << 16 | uint64_t(table[from[-3]]) << 24 |
                        uint64_t(table[from[-4]]) << 32 | uint64_t(table[from[-5]]) << 40 |
                        uint64_t(table[from[-6]]) << 48 | uint64_t(table[from[-7]]) << 56;
        if constexpr (std::endian::native != std::endian::little) word = __builtin_bswap64(word);
        std::memcpy(plain.chars + i, &word, 8);
    }
    for (; i < n; ++i) plain.chars[i] = char(table[last[-ptrdiff_t(i)]]);
}

FixedString<kPlainLineCapacity> Descramble(std::string_view stored) {
    FixedString<kPlainLineCapacity> plain;
    Descramble(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), plain);
    return plain;
}

uint16_t FindMember(const ArchiveDirectory& directory, std::string_view name) {
    uint16_t result = 0;
    for (int i = 1; i <= directory.count; ++i) {
        // The scan goes on after a hit, which makes the last of several equal names win: hits at 4
        // and 9 give 9.
        if (directory.entries[i].name.View() == name) result = uint16_t(i);
    }
    return result;
}

uint16_t FindMember(std::string_view name) { return FindMember(Directory, name); }

}  // namespace archive
