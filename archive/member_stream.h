// One way to read an archive member: opened by name with a named policy for
// a missing member and for failed reads, read from its first byte in blocks,
// with zeros for what lies past its end where a loader wants fixed sizes; or
// the same reads over bytes in memory, for fuzz targets and tests.
#pragma once

#include <cstdint>
#include <string_view>

namespace archive {

// What a member the directory lacks does to the program.
enum class MissingMember : uint8_t {
    TextModeThenEnd,  // 80x25 text mode, then exit code 0 and no message (bm14, through OpenMember)
    End,              // exit code 0, the screen untouched
    EndOnceOpen,      // the same, but only after the archive file opened (bm14b's fonts)
};

// What a failed open, seek or read does.
enum class ReadFailure : uint8_t {
    EndsMember,    // the member ends where the failure stands: reads give less
    RunTimeError,  // run-time error 2 for the open, 100 for a seek or a read that gives less
                   // than asked, 103 for the close
};

class MemberStream {
public:
    // The member `name` of Directory at its first byte; a missing one ends
    // the program as `missing` says.
    void Open(std::string_view name, MissingMember missing, ReadFailure failure);
    // `size` bytes in memory as the member.
    void OpenMemory(const uint8_t* bytes, int32_t size);
    void Close();

    int32_t Size() const { return size_; }
    int32_t Position() const { return position_; }
    int32_t Remaining() const { return size_ - position_; }

    // Up to `count` bytes from the position, fewer at the member's end (or
    // after a failed read, when failures end the member); returns how many.
    int32_t Read(uint8_t* into, int32_t count);
    // `count` bytes; those past the member's end read as 0.
    void ReadZeroFilled(uint8_t* into, int32_t count);
    // Up to `count` bytes from the position, read on past the member's end
    // into whatever follows it in the archive file, failures unchecked: bm14's
    // one read of a font file. Returns how many came.
    int32_t ReadOn(uint8_t* into, int32_t count);
    // To `position` (0..Size()) of the member.
    void Seek(int32_t position);

private:
    void Fail(int number);

    int file_ = -1;
    const uint8_t* memory_ = nullptr;
    int32_t offset_ = 0;  // of the member in the archive
    int32_t size_ = 0;
    int32_t position_ = 0;
    ReadFailure failure_ = ReadFailure::EndsMember;
};

}  // namespace archive
