/*
 * Checks the archive's directory: the scrambled names, the masked member count, the limits put on
 * each entry, and the lookup of members by name. Header, AppendRecord and Entry build archive
 * files byte by byte, so a test can break one field at a time; WriteArchive serves where a
 * well-formed file is enough. The loader tests put the file into a scratch folder and read it into
 * the global Directory, whose entries count from 1. The last two tests parse from memory instead,
 * into a directory of their own.
 */
#include <string>
#include <vector>

#include "archive/archive.h"
#include "tests/archive/test_support.h"

using namespace archive;
using testsupport::Bytes;
using testsupport::ExitCodeOf;
using testsupport::Scrambled;

namespace {

// Signature, then the count XORed with CountMask, low byte first. A count of 1 gives 0xA5C2 and is
// stored as C2 A5. The cast lets -1 through as 0xFFFF, so invalid counts can be written too.
std::vector<uint8_t> Header(int count) {
    std::vector<uint8_t> out = Bytes(ArchiveSignature);
    uint16_t stored = uint16_t(count) ^ CountMask;
    out.push_back(uint8_t(stored));
    out.push_back(uint8_t(stored >> 8));
    return out;
}

// Leaves the count in the header alone; the caller keeps the two in step, or apart on purpose.
void AppendRecord(std::vector<uint8_t>& file, const StoredEntry& entry) {
    uint8_t record[kEntrySize];
    EncodeEntry(entry, record);
    file.insert(file.end(), record, record + kEntrySize);
}

// Offset and size are stored as given, so a test can pass impossible ones. The name must fit the
// name field, since the copy does not check its length.
StoredEntry Entry(std::string_view plainName, int32_t offset, int32_t size) {
    StoredEntry entry;
    std::string stored = Scrambled(plainName);
    entry.nameLength = uint8_t(stored.size());
    std::copy(stored.begin(), stored.end(), entry.name);
    entry.offset = offset;
    entry.size = size;
    return entry;
}

TEST(ScrambleValues, EveryTextByteHasAStoredFormThatKeepsTheLineFormat) {
    for (int plain = 0; plain < 256; ++plain) {
        uint8_t stored = ScrambleTable[plain];
        EXPECT_EQ(DescrambleTable[stored], plain);
        // The round trip above makes the table one-to-one, so plain 10 and 13 share the stored
        // values 10 and 13 between them. No other character can then look like a line end in
        // stored text.
        if (plain != 10 && plain != 13) {
            EXPECT_NE(stored, 13) << plain;
            EXPECT_NE(stored, 10) << plain;
        }
    }
    // The values are part of the file format: a change makes old archives unreadable.
    EXPECT_EQ(CountMask, 0xA5C3);
    EXPECT_EQ(DescrambleTable[0x00], 0x6E);
    EXPECT_EQ(DescrambleTable[0x41], 0xFA);
    EXPECT_EQ(DescrambleTable[0xFF], 0x99);
}

TEST(Descramble, ReadsBackToFrontAndKeepsTheFirst80Characters) {
    EXPECT_EQ(Descramble(Scrambled("BEVEZETO.DAT")).View(), "BEVEZETO.DAT");
    EXPECT_EQ(Descramble("").View(), "");
    EXPECT_EQ(Descramble(std::string_view{}).View(), "");  // no bytes at all, not even a pointer
    std::string plain;
    for (int i = 0; i < 100; ++i) plain += char('0' + i % 10);
    FixedString<80> result = Descramble(Scrambled(plain));
    // The stored bytes are reversed, so the 80 characters kept come from the end of the stored
    // text, not from its start.
    EXPECT_EQ(result.View(), plain.substr(0, 80));
}

class LoadDirectoryTest : public ::testing::Test {
protected:
    testsupport::ScratchFolder folder;

    // Gives the exit code if LoadDirectory ends the program, or -1 if it returns normally.
    int Load(const std::vector<uint8_t>& file) {
        testsupport::WriteBytes("BM14.DAT", file);
        return ExitCodeOf([] { LoadDirectory(); });
    }
};

TEST_F(LoadDirectoryTest, ForeignOrBrokenArchivesEndTheProgramSilently) {
    std::vector<uint8_t> good = Header(1);
    // 38 is the 17-byte header plus one 21-byte record, so this empty member lies exactly at the
    // end of the file.
    AppendRecord(good, Entry("A.DAT", 38, 0));
    // The header promises two records but only one follows.
    std::vector<uint8_t> shortDirectory = Header(2);
    AppendRecord(shortDirectory, Entry("A.DAT", 59, 0));

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases = {
        {"empty file", {}},
        {"signature cut short", Bytes("Brindlemoor 1")},
        {"other last signature byte", Bytes("Brindlemoor 14!\xC3\xA5")},
        {"signature in lower case", Bytes("brindlemoor 14.\xC3\xA5")},
        {"no count", Bytes(ArchiveSignature)},
        {"half a count", Bytes("Brindlemoor 14.\xC3")},
        {"count 101", Header(101)},
        {"negative count", Header(-1)},
        {"count of zero bytes, unmasked", [] {
             // Zero bytes unmask to 0xA5C3, far out of range. A loader that forgot the mask would
             // read 0, which is a valid count, and accept the file.
             std::vector<uint8_t> f(kHeaderSize, 0);
             std::copy(ArchiveSignature.begin(), ArchiveSignature.end(), f.begin());
             return f;
         }()},
        {"directory shorter than count entries", shortDirectory},
    };
    for (const Case& c : cases) {
        vpc::SetVideoMode(vpc::kModeText);
        EXPECT_EQ(Load(c.file), 0) << c.what;
        EXPECT_EQ(Directory.count, 0) << c.what;
        EXPECT_EQ(testsupport::TextRow(0), std::string(80, ' ')) << c.what << ": nothing printed";
    }
    // The well-formed file shows that the helpers build what the loader accepts, so the refusals
    // above come from the faults themselves.
    EXPECT_EQ(Load(good), -1);
    EXPECT_EQ(Directory.count, 1);
}

TEST_F(LoadDirectoryTest, MissingArchiveEndsTheProgramSilently) {
    EXPECT_EQ(ExitCodeOf([] { LoadDirectory(); }), 0);
    EXPECT_EQ(vpc::BiosVideoMode(), vpc::kModeText);
}

TEST_F(LoadDirectoryTest, NamesAndLookup) {
    testsupport::WriteArchive({
        {"BEVEZETO.DAT", Bytes("one")},
        {"CIMLAP.PCX", Bytes("two")},
        {"", Bytes("nameless")},
        {"BEVEZETO.DAT", Bytes("three")},
        {"ABCDEFGH.XYZ", {}},
    });
    ASSERT_EQ(ExitCodeOf([] { LoadDirectory(); }), -1);
    ASSERT_EQ(Directory.count, 5);
    // Entry 0 is not a member; index 0 is what FindMember returns when nothing matches.
    EXPECT_EQ(Directory.entries[0].name.View(), "");
    EXPECT_EQ(Directory.entries[2].name.View(), "CIMLAP.PCX");
    // Member data starts after the header and all five records, and the 3 bytes of "one" come
    // first.
    EXPECT_EQ(Directory.entries[2].offset, kHeaderSize + 5 * kEntrySize + 3);
    EXPECT_EQ(Directory.entries[2].size, 3);
    EXPECT_EQ(Directory.entries[5].name.View(), "ABCDEFGH.XYZ");

    struct Lookup {
        const char* name;
        uint16_t index;
    };
    // Names match only whole and in the same case. The empty name finds the nameless member 3, not
    // the unused entry 0.
    for (Lookup l : {Lookup{"CIMLAP.PCX", 2}, Lookup{"cimlap.pcx", 0}, Lookup{"Cimlap.pcx", 0},
                     Lookup{"BEVEZETO.DAT", 4} /* the higher index wins */, Lookup{"", 3},
                     Lookup{"CIMLAP.PC", 0}, Lookup{"NINCS.DAT", 0}}) {
        EXPECT_EQ(FindMember(l.name), l.index) << l.name;
    }
}

TEST_F(LoadDirectoryTest, NameFieldBeyondTheNameLengthIsIgnored) {
    std::vector<uint8_t> file = Header(3);
    StoredEntry full = Entry("ABCDEFGH.IJK", 0, 0);
    StoredEntry shortName = Entry("AB.C", 0, 0);
    // Fills the unused part of the field with nonzero bytes, which would show up in the name if
    // the loader ignored nameLength.
    for (int i = shortName.nameLength; i < kNameCapacity; ++i) shortName.name[i] = uint8_t(0xA0 + i);
    StoredEntry tooLong = full;
    tooLong.nameLength = 200;  // counts as 12: nothing outside the name field is read
    AppendRecord(file, full);
    AppendRecord(file, shortName);
    AppendRecord(file, tooLong);
    ASSERT_EQ(Load(file), -1);
    EXPECT_EQ(Directory.entries[1].name.View(), "ABCDEFGH.IJK");
    EXPECT_EQ(Directory.entries[2].name.View(), "AB.C");
    EXPECT_EQ(Directory.entries[3].name.View(), "ABCDEFGH.IJK");
}

TEST_F(LoadDirectoryTest, EntriesOutsideTheFileAreLimitedToIt) {
    struct Case {
        int32_t offset, size;
        int32_t wantOffset, wantSize;
    };
    // The file is kHeaderSize + 6 records + 10 member bytes long.
    const int32_t fileSize = kHeaderSize + 6 * kEntrySize + 10;
    // With a 17-byte header and 21-byte records the file is 153 bytes long and the data starts at
    // 143. The second case starts at 147, so 6 of its 100 bytes remain. An entry that is refused
    // outright becomes offset 153 with size 0.
    const int32_t data = fileSize - 10;
    const Case cases[] = {
        {data, 10, data, 10},                   // inside
        {data + 4, 100, data + 4, 6},           // runs past the end: cut there
        {fileSize, 0, fileSize, 0},             // empty, at the very end
        {fileSize + 1, 1, fileSize, 0},         // starts past the end: empty
        {-5, 10, fileSize, 0},                  // negative offset: empty
        {data, -1, fileSize, 0},                // negative size: empty
    };
    // The 6 here, in fileSize and in the loop below must equal the number of cases, because the
    // expected offsets depend on the number of records.
    std::vector<uint8_t> file = Header(6);
    for (const Case& c : cases) AppendRecord(file, Entry("M.DAT", c.offset, c.size));
    for (int i = 0; i < 10; ++i) file.push_back(uint8_t('0' + i));
    ASSERT_EQ(int32_t(file.size()), fileSize);
    ASSERT_EQ(Load(file), -1);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(Directory.entries[i].offset, cases[i - 1].wantOffset) << "entry " << i;
        EXPECT_EQ(Directory.entries[i].size, cases[i - 1].wantSize) << "entry " << i;
    }
}

TEST_F(LoadDirectoryTest, OpenMemberPositionsTheFileAtTheMember) {
    testsupport::WriteArchive({{"A.DAT", Bytes("first")}, {"B.DAT", Bytes("second")}});
    LoadDirectory();
    int file = -1;
    uint16_t index = OpenMember(file, "B.DAT");
    ASSERT_EQ(index, 2);
    ASSERT_GE(file, 0);
    char buffer[16] = {};
    // Reading without a seek shows that OpenMember left the file at the second member; at the
    // start of the data it would give "first". The zeroed buffer ends the string, and the caller
    // closes the handle.
    EXPECT_EQ(vpc::FileRead(file, buffer, Directory.entries[index].size), 6);
    EXPECT_EQ(std::string(buffer), "second");
    vpc::FileClose(file);
}

TEST_F(LoadDirectoryTest, MissingMemberReturnsToTextModeAndEndsSilently) {
    // Covers a directory with no entries at all and one whose only name differs in case.
    for (int count : {0, 1}) {
        std::vector<bm14pack::Member> members;
        if (count) members.push_back({"A.DAT", Bytes("x")});
        testsupport::WriteArchive(members);
        LoadDirectory();
        // Starting in graphics mode makes the return to text mode visible.
        vpc::SetVideoMode(vpc::kMode320x200);
        int file = -1;
        EXPECT_EQ(ExitCodeOf([&] { OpenMember(file, "a.dat"); }), 0);
        EXPECT_EQ(vpc::BiosVideoMode(), vpc::kModeText);
        EXPECT_EQ(testsupport::TextRow(0), std::string(80, ' '));
    }
}

TEST(ParseDirectory, AgreesWithTheFileLoaderOnStatus) {
    std::vector<uint8_t> file = Header(1);
    archive::ArchiveDirectory directory;
    // The header alone promises one record that is not there.
    EXPECT_EQ(ParseDirectory(file.data(), file.size(), directory), DirectoryStatus::ShortDirectory);
    AppendRecord(file, Entry("X.PCX", 1000, 5));
    EXPECT_EQ(ParseDirectory(file.data(), file.size(), directory), DirectoryStatus::Ok);
    // Offset 1000 lies beyond the 38 bytes given, so the entry is emptied while the status stays
    // Ok.
    EXPECT_EQ(directory.entries[1].size, 0);
    // The signature is judged before the count: 3 bytes cannot hold it, while 16 hold all 15 bytes
    // of it but only half of the count.
    EXPECT_EQ(ParseDirectory(file.data(), 3, directory), DirectoryStatus::BadSignature);
    EXPECT_EQ(ParseDirectory(file.data(), 16, directory), DirectoryStatus::BadCount);
}

}  // namespace

TEST(EncodeArchive, WritesWhatTheDirectoryReadsAndCutsLongNames) {
    const std::vector<uint8_t> file =
        EncodeArchive({{"A.DAT", Bytes("first")}, {"", {}}, {"THIRTEEN.DAT1", Bytes("xy")}});
    archive::ArchiveDirectory directory;
    ASSERT_EQ(ParseDirectory(file.data(), file.size(), directory), DirectoryStatus::Ok);
    ASSERT_EQ(directory.count, 3);
    EXPECT_EQ(directory.entries[1].name.View(), "A.DAT");
    EXPECT_EQ(directory.entries[1].offset, kHeaderSize + 3 * kEntrySize);
    EXPECT_EQ(directory.entries[2].name.View(), "");
    EXPECT_EQ(directory.entries[2].size, 0);
    EXPECT_EQ(directory.entries[3].name.View(), "THIRTEEN.DAT");  // 12 characters kept
    EXPECT_EQ(std::string(file.end() - 2, file.end()), "xy");
    // Header and three records take 17 + 63 = 80 bytes, "first" fills 80 to 84 and the empty
    // member takes none, so "xy" starts at 85 in a file of 87.
    EXPECT_EQ(directory.entries[3].offset, int32_t(file.size()) - 2);
}
