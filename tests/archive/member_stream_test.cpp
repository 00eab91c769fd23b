// Reading a member: block reads that stop at its end, zeros past it, the
// memory variant, and the policies for a missing member and a failed read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive/archive.h"
#include "archive/member_stream.h"
#include "tests/archive/test_support.h"

namespace archive {
namespace {

using testsupport::Bytes;
using testsupport::ExitCodeOf;

class MemberStreamTest : public ::testing::Test {
protected:
    testsupport::ScratchFolder folder;
    void SetUp() override {
        testsupport::WriteArchive({{"A.DAT", Bytes("first")}, {"B.DAT", Bytes("second")}, {"C.DAT", Bytes("third")}});
        LoadDirectory();
    }
};

// The same reads from the archive and from memory.
TEST_F(MemberStreamTest, ReadsStopAtTheMembersEndAndZerosFollowIt) {
    const std::vector<uint8_t> second = Bytes("second");
    for (bool fromMemory : {false, true}) {
        MemberStream member;
        if (fromMemory) {
            member.OpenMemory(second.data(), int32_t(second.size()));
        } else {
            member.Open("B.DAT", MissingMember::End, ReadFailure::RunTimeError);
        }
        ASSERT_EQ(member.Size(), 6);
        uint8_t buffer[9] = {};
        EXPECT_EQ(member.Read(buffer, 4), 4);
        EXPECT_EQ(member.Read(buffer + 4, 4), 2);  // never into C.DAT
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), "second");
        EXPECT_EQ(member.Read(buffer, 4), 0);
        member.Seek(3);
        std::fill(buffer, buffer + 9, 0xEE);
        member.ReadZeroFilled(buffer, 8);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), std::string("ond") + std::string(5, '\0'));
        member.Close();
    }
}

TEST_F(MemberStreamTest, MissingMemberEndsTheProgramAsItsPolicySays) {
    for (MissingMember policy : {MissingMember::TextModeThenEnd, MissingMember::End, MissingMember::EndOnceOpen}) {
        vpc::SetVideoMode(vpc::kMode320x200);
        MemberStream member;
        EXPECT_EQ(ExitCodeOf([&] { member.Open("D.DAT", policy, ReadFailure::EndsMember); }), 0);
        EXPECT_EQ(vpc::BiosVideoMode(), policy == MissingMember::TextModeThenEnd ? vpc::kModeText : vpc::kMode320x200);
    }
    // Without the archive file, EndOnceOpen fails on the open before it looks.
    std::filesystem::remove("BM14.DAT");
    MemberStream member;
    EXPECT_EQ(ExitCodeOf([&] { member.Open("D.DAT", MissingMember::End, ReadFailure::RunTimeError); }), 0);
    EXPECT_EQ(ExitCodeOf([&] { member.Open("D.DAT", MissingMember::EndOnceOpen, ReadFailure::RunTimeError); }), 2);
    EXPECT_EQ(ExitCodeOf([&] { member.Open("B.DAT", MissingMember::End, ReadFailure::RunTimeError); }), 2);
}

// ReadOn goes on into the next member; in memory nothing follows.
TEST_F(MemberStreamTest, ReadOnReadsPastTheMembersEnd) {
    MemberStream member;
    member.Open("B.DAT", MissingMember::TextModeThenEnd, ReadFailure::EndsMember);
    uint8_t buffer[9] = {};
    EXPECT_EQ(member.ReadOn(buffer, 8), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), "secondth");
    EXPECT_EQ(member.ReadOn(buffer, 8), 3);  // the archive's end
    member.Close();

    const std::vector<uint8_t> second = Bytes("second");
    member.OpenMemory(second.data(), int32_t(second.size()));
    EXPECT_EQ(member.ReadOn(buffer, 8), 6);
}

// The archive cut after start-up: the directory still promises B.DAT whole.
TEST_F(MemberStreamTest, AFailedReadEndsTheMemberOrTheProgram) {
    std::filesystem::resize_file("BM14.DAT", std::filesystem::file_size("BM14.DAT") - 8);
    MemberStream member;
    member.Open("B.DAT", MissingMember::End, ReadFailure::EndsMember);
    uint8_t buffer[8] = {};
    EXPECT_EQ(member.Read(buffer, 8), 3);
    EXPECT_EQ(member.Read(buffer, 8), 0);
    member.Close();

    member.Open("B.DAT", MissingMember::End, ReadFailure::RunTimeError);
    EXPECT_EQ(ExitCodeOf([&] { member.Read(buffer, 8); }), 100);
    member.Close();
}

}  // namespace
}  // namespace archive
